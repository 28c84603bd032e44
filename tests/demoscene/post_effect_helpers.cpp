/*
 * Builds test pictures as RGBA8 textures, runs one post-processing pass into an off-screen target,
 * reads textures back as bytes and compares them with a Python reference picture. The fixture
 * releases the framework's built-in resources instance in its destructor, so that instance's
 * programs go while the context still lives. Results, patterns and reference pictures all use the
 * Pixel layout: four bytes per texel, row by row from the bottom, index y * w + x. Because of
 * this, worst_difference can compare any two of them component by component. stored_floats and
 * stored_int read uniform values back out of a ProgramData store.
 */
#include "tests/demoscene/post_effect_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "demoscene/resources.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/frame_format.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "tests/demoscene/reference_helpers.h"

namespace GL = Qel::GL;

namespace QelTest {

PostEffectTest::PostEffectTest() { gl_device(); }

// The built-in instance's programs go while the context lives.
PostEffectTest::~PostEffectTest() { Qel::DemoScene::Resources::release_instance(); }

// Each channel is a different linear function of x and y modulo 256, so neighbouring pixels differ
// in every channel, and a shift, flip or channel swap shows. For example, (0,0) gives {20, 50, 90,
// 10} and (1,0) gives {57, 63, 97, 15}.
std::vector<Pixel> pattern_pixels(unsigned w, unsigned h) {
  std::vector<Pixel> pixels;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x)
      pixels.push_back({static_cast<std::uint8_t>((x * 37 + y * 11 + 20) % 256),
                        static_cast<std::uint8_t>((x * 13 + y * 29 + 50) % 256),
                        static_cast<std::uint8_t>((x * 7 + y * 3 + 90) % 256),
                        static_cast<std::uint8_t>((x * 5 + y * 17 + 10) % 256)});
  return pixels;
}

// One level of RGBA8 storage at w×h is filled from pixels. The vector must hold at least w*h
// entries, read row by row from the first.
std::unique_ptr<GL::Texture2D> byte_picture(unsigned w, unsigned h, const std::vector<Pixel> &pixels) {
  auto texture = std::make_unique<GL::Texture2D>();
  texture->storage(GL::RGBA8, w, h, 1);
  texture->image(0, pixels.data());
  return texture;
}

std::vector<Pixel> run_pass(GL::PostProcessor &pass, const GL::Texture2D &color) {
  GL::RenderTarget target(color.get_width(), color.get_height(), GL::FrameFormat(GL::COLOR_ATTACHMENT));
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&target.get_framebuffer());
  // The colour (1, 0, 1, 0) reads back as {255, 0, 255, 0}, so any texel the pass leaves unwritten
  // stands out against expected pictures.
  const GL::ClearValue uncovered(GL::Color(1.0f, 0.0f, 1.0f, 0.0f));
  renderer.clear(&uncovered);
  // The pass must leave the renderer as it found it: same object key and framebuffer, no program
  // and no bound textures. These are EXPECTs, so a leak is reported and the pixels are still
  // returned.
  const std::uint64_t key = renderer.get_state().object_key;
  pass.render(renderer, color, GL::Resources::get_global().get<GL::Texture2D>("_placeholder.png"));
  const GL::Renderer::State &after = renderer.get_state();
  EXPECT_EQ(after.object_key, key);
  EXPECT_EQ(after.framebuffer, &target.get_framebuffer());
  EXPECT_EQ(after.shader_program, nullptr);
  EXPECT_EQ(after.texture_count, 0u);
  // The frame is ended before the target is read back.
  renderer.end();
  return read_pixels(target.get_target_texture(0u));
}

std::vector<Pixel> read_pixels(const GL::Texture2D &texture) {
  // The size is multiplied in size_t rather than unsigned. The byte size given to GL is four times
  // the pixel count.
  std::vector<Pixel> pixels(std::size_t{texture.get_width()} * texture.get_height());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL::glGetTextureImage(texture.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                        pixels.data());
  return pixels;
}

std::vector<std::uint8_t> read_red_bytes(const GL::Texture &texture, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // An alignment of 1 matters here with one byte per texel: a width of 3 would otherwise pad every
  // row to 4 bytes. The caller's count must cover the whole level, all layers; if it is smaller,
  // GL writes nothing and records an error.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL::glGetTextureImage(texture.get_id(), 0, GL_RED, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes.size()),
                        bytes.data());
  return bytes;
}

std::vector<Pixel> reference_picture(const std::vector<std::string> &args) {
  std::string out = demo_reference_output("post_effects_reference.py", args);
  // Only the first line of the script's output is decoded; with no newline, find gives npos and
  // substr takes everything. Bytes past a multiple of four are dropped, and an empty output gives
  // an empty picture.
  const std::vector<std::uint8_t> bytes = hex_bytes(out.substr(0, out.find('\n')));
  std::vector<Pixel> pixels(bytes.size() / 4);
  std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
  return pixels;
}

int worst_difference(const std::vector<Pixel> &got, const std::vector<Pixel> &want) {
  // A size mismatch fails the test but the common prefix is still compared. Components are
  // promoted to int before subtracting, so 250 against 3 gives 247. Two empty pictures give 0.
  EXPECT_EQ(got.size(), want.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    for (int c = 0; c < 4; ++c)
      worst = std::max(worst, std::abs(got[i][c] - want[i][c]));
  return worst;
}

std::vector<float> stored_floats(const GL::ProgramData &data, const char *name) {
  const GL::ProgramData::TaggedUniform *record = data.find_uniform(name);
  if (!record)
    return {};
  // The record's byte size sets the count, so an 8-byte vec2 gives two floats. A missing uniform
  // gives an empty vector, which tests compare against their expected values.
  std::vector<float> values(record->data_size / sizeof(float));
  std::memcpy(values.data(), data.get_data(*record), values.size() * sizeof(float));
  return values;
}

int stored_int(const GL::ProgramData &data, const char *name) {
  const GL::ProgramData::TaggedUniform *record = data.find_uniform(name);
  // Anything but exactly four bytes counts as not held, so a float vec2 also yields -1.
  if (!record || record->data_size != sizeof(std::int32_t))
    return -1;
  std::int32_t value = 0;
  std::memcpy(&value, data.get_data(*record), sizeof value);
  return value;
}

}  // namespace QelTest
