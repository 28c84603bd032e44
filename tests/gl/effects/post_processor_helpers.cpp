/*
 * Gives effect tests pictures to feed in, targets to draw into, and ways to run and read back a
 * post-processor frame or a single full-screen pass. run wraps one post-processor frame between a
 * clear to an unexpected colour and checks that the renderer's state is restored afterwards. It
 * then reads the target through read_bytes. draw_pass draws one quad with the given program and
 * textures into a float texture and returns its values. The remaining helpers compare pixel
 * arrays, read stored uniform values back out of ProgramData, and capture a Python reference
 * script's output.
 */
#include "tests/gl/effects/post_processor_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/frame_format.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/sampler.h"
#include "gl/resources/resources.h"
#include "gl/render/camera.h"
#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

namespace GL = Qel::GL;

namespace QelTest {

// A single-level RGBA16F texture, uploaded from floats; rgba must hold w * h * 4 values.
std::unique_ptr<GL::Texture2D> float_picture(unsigned w, unsigned h, const std::vector<float> &rgba) {
  auto texture = std::make_unique<GL::Texture2D>();
  texture->storage(GL::RGBA16F, w, h, 1);
  GL::glTextureSubImage2D(texture->get_id(), 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
                          GL_FLOAT, rgba.data());
  return texture;
}

// A single-level RGBA8 texture, with pixels uploaded to level 0 as four bytes each.
std::unique_ptr<GL::Texture2D> byte_picture(unsigned w, unsigned h, const std::vector<Pixel> &pixels) {
  auto texture = std::make_unique<GL::Texture2D>();
  texture->storage(GL::RGBA8, w, h, 1);
  texture->image(0, pixels.data());
  return texture;
}

std::unique_ptr<GL::Texture2D> depth_picture(unsigned w, unsigned h, const std::vector<float> &depths) {
  auto texture = std::make_unique<GL::Texture2D>();
  texture->storage(GL::DEPTH_COMPONENT32F, w, h, 1);
  GL::glTextureSubImage2D(texture->get_id(), 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                          GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  return texture;
}

std::unique_ptr<GL::RenderTarget> rgba8_target(unsigned w, unsigned h) {
  return std::make_unique<GL::RenderTarget>(w, h, GL::FrameFormat(GL::COLOR_ATTACHMENT));
}

// The object key is taken before the post-processor renders. Afterwards the key, framebuffer and
// camera must be unchanged, and no program, texture or shader data may remain set.
std::vector<Pixel> run(GL::PostProcessor &post, const GL::Texture2D &color, const GL::Texture2D &depth,
                       GL::RenderTarget &target, const GL::Camera *camera) {
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&target.get_framebuffer());
  renderer.set_camera(camera);
  // A colour no test expects, so that a pixel left out shows.
  const GL::ClearValue uncovered(GL::Color(1.0f, 0.0f, 1.0f, 0.0f));
  // The target is cleared before the post-processor runs, so any pixel it leaves unwritten keeps
  // the clear colour.
  renderer.clear(&uncovered);
  const std::uint64_t key = renderer.get_state().object_key;
  post.render(renderer, color, depth);
  const GL::Renderer::State &after = renderer.get_state();
  EXPECT_EQ(after.object_key, key);
  EXPECT_EQ(after.framebuffer, &target.get_framebuffer());
  EXPECT_EQ(after.camera, camera);
  EXPECT_EQ(after.shader_program, nullptr);
  EXPECT_EQ(after.texture_count, 0u);
  EXPECT_EQ(after.shader_data_count, 0u);
  renderer.end();
  const std::vector<std::uint8_t> bytes =
      read_bytes(target.get_target_texture(0), target.get_width() * target.get_height(), 4);
  // A Pixel is four bytes, so the byte count divided by 4 gives the pixel count, and memcpy fills
  // the array directly.
  std::vector<Pixel> pixels(bytes.size() / 4);
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  return pixels;
}

std::vector<float> draw_pass(const GL::Program &program, const GL::ProgramData &data, const PassTextures &textures,
                             unsigned w, unsigned h, unsigned components) {
  GL::Resources &resources = GL::Resources::get_global();
  GL::Texture2D texture;
  // A components value of 2 selects RG32F; any other value selects RGBA32F.
  const GL::PixelFormat format = components == 2 ? GL::RG32F : GL::RGBA32F;
  texture.storage(format, w, h, 1);
  const GL::FrameAttachment attachment = GL::make_typed_attachment(GL::COLOR_ATTACHMENT, format);
  GL::Framebuffer framebuffer(attachment);
  framebuffer.attach(attachment, texture, 0);
  const GL::Sampler &sampler = resources.get<GL::Sampler>("_nearest_clamp.samp");
  {
    GL::Renderer renderer;
    renderer.begin();
    renderer.set_framebuffer(&framebuffer);
    renderer.set_shader_program(&program, &data);
    for (const auto &[name, input]: textures)
      renderer.set_texture(name.c_str(), input, &sampler);
    resources.get<GL::Mesh>("_fullscreen_quad.mesh").draw(renderer);
    renderer.end();
  }
  // w is widened to size_t before multiplying, so w * h * components is computed in size_t.
  std::vector<float> values(std::size_t{w} * h * components);
  GL::glGetTextureImage(texture.get_id(), 0, components == 2 ? GL_RG : GL_RGBA, GL_FLOAT,
                        static_cast<GLsizei>(values.size() * sizeof(float)), values.data());
  return values;
}

// Takes the largest absolute difference over every component of every pixel. The loop runs over
// got.size(), so want must be at least as long. Identical or empty pictures give 0.
int worst_difference(const std::vector<Pixel> &got, const std::vector<Pixel> &want) {
  int worst = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int c = 0; c < 4; ++c)
      worst = std::max(worst, std::abs(got[i][c] - want[i][c]));
  return worst;
}

std::vector<std::uint8_t> read_bytes(const GL::Texture &texture, unsigned count, unsigned components) {
  // Indexed by components - 1: 1 gives GL_RED and 4 gives GL_RGBA, so components must be 1 to 4.
  static const GLenum formats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
  std::vector<std::uint8_t> bytes(std::size_t{count} * components);
  // A pack alignment of 1 stops rows whose byte width is not a multiple of 4 from being padded,
  // which matches the tightly sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL::glGetTextureImage(texture.get_id(), 0, formats[components - 1], GL_UNSIGNED_BYTE,
                        static_cast<GLsizei>(bytes.size()), bytes.data());
  return bytes;
}

std::vector<float> stored_floats(const GL::ProgramData &data, const char *name) {
  const GL::ProgramData::TaggedUniform *record = data.find_uniform(name);
  if (!record)
    return {};
  // The value count is the stored byte size over sizeof(float): a 64-byte mat4 gives 16 floats.
  std::vector<float> values(record->data_size / sizeof(float));
  std::memcpy(values.data(), data.get_data(*record), values.size() * sizeof(float));
  return values;
}

int stored_int(const GL::ProgramData &data, const char *name) {
  const GL::ProgramData::TaggedUniform *record = data.find_uniform(name);
  // A record of any size other than four bytes also gives -1, as for an array.
  if (!record || record->data_size != sizeof(std::int32_t))
    return -1;
  std::int32_t value = 0;
  std::memcpy(&value, data.get_data(*record), sizeof value);
  return value;
}

// Runs /usr/bin/python3 on the script in the source tree's tests/gl/effects folder, followed by
// the arguments. A nonzero exit adds a test failure with stderr, but stdout is still returned.
std::string reference_output(const std::string &script, const std::vector<std::string> &args) {
  ProgramRun reference;
  reference.program = "/usr/bin/python3";
  reference.args = {"python3", QelTest::source_dir() + "/tests/gl/effects/" + script};
  reference.args.insert(reference.args.end(), args.begin(), args.end());
  const ProgramResult result = run_program(reference);
  if (result.exit_code != 0)
    ADD_FAILURE() << script << " failed: " << result.err;
  return result.out;
}

}  // namespace QelTest
