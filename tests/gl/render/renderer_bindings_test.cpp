// Textures, images and buffer blocks bound through the renderer's shared lists, read back
// from what the draws and dispatches produced.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/buffer.h"
#include "gl/render/renderer.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace renderer_bindings_test {

namespace GL = Qel::GL;
using QelTest::Pixel;
using QelTest::Target;

namespace {

const Pixel red = {255, 0, 0, 255};
const Pixel green = {0, 255, 0, 255};
// What a unit without texture samples.
const Pixel no_texture = {0, 0, 0, 255};

// The sampler name declared by the sampling program; every texture test binds under it.
const GL::Tag tex("tex");

// A texture that reports that it is still loading.
class LoadingTexture: public GL::Texture2D {
public:
  // Reporting not loaded makes the renderer bind the resource registered as the placeholder in its
  // place; the test never gives this texture storage.
  bool is_loaded() const override { return false; }
};

class RendererBindings: public QelTest::RendererTest {
protected:
  // The renderer is begun before the framebuffer and program are set, and TearDown ends it before
  // the base fixture tears down.
  RendererBindings() {
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
    renderer.set_shader_program(sampling.get());
  }
  void TearDown() override {
    renderer.end();
    QelTest::RendererTest::TearDown();
  }

  // The colour the quad drew.
  Pixel draw() {
    quad->draw(renderer);
    // The target is 1 by 1, so pixel 0 is the whole picture.
    return target.read_color()[0];
  }

  GL::Renderer renderer;
  Target target{1, 1};
  std::unique_ptr<GL::Mesh> quad = QelTest::fullscreen_quad();
  std::unique_ptr<GL::Program> sampling =
      QelTest::quad_program("color = texture(tex, vec2(0.5));", "uniform sampler2D tex;\n");
  std::unique_ptr<GL::Texture2D> a = QelTest::one_color_texture(red);
  std::unique_ptr<GL::Texture2D> b = QelTest::one_color_texture(green);
};

TEST_F(RendererBindings, APushedBindingHidesTheEarlierOneUntilPopped) {
  renderer.set_texture(tex, a.get());
  renderer.push_state();
  renderer.set_texture(tex, b.get());
  EXPECT_EQ(draw(), green);
  // replaced_by 1 marks entry 0 as hidden by entry 1, the pushed binding; after the pop, one entry
  // remains and -1 marks it as in force.
  EXPECT_EQ(renderer.get_texture_bindings()[0].replaced_by, 1);
  renderer.pop_state();
  EXPECT_EQ(draw(), red);
  EXPECT_EQ(renderer.get_texture_bindings().size(), 1u);
  EXPECT_EQ(renderer.get_texture_bindings()[0].replaced_by, -1);
}

TEST_F(RendererBindings, TheSameBindingInSuccessivePushedStatesReusesItsEntry) {
  // Each round pushes and binds the same tag and texture again, and the list must stay at one
  // entry whose unit the earlier draw already found.
  for (int i = 0; i < 3; ++i) {
    renderer.push_state();
    renderer.set_texture(tex, a.get());
    const auto &bindings = renderer.get_texture_bindings();
    ASSERT_EQ(bindings.size(), 1u);
    // A new entry would not know its unit before the draw.
    if (i > 0) {
      EXPECT_GE(bindings[0].binding, 0);
    }
    EXPECT_EQ(draw(), red);
    renderer.pop_state();
  }
}

TEST_F(RendererBindings, ATextureStillLoadingDrawsAsThePlaceholder) {
  LoadingTexture loading;
  GL::Sampler nearest;
  nearest.set_filter(GL::NEAREST);
  const GL::Texture *placeholder = &resources.get<GL::Texture>("_placeholder.png");

  // With an explicit sampler, the placeholder is bound with that sampler; without one, the binding
  // falls back to the registered linear clamp sampler.
  renderer.set_texture(tex, &loading, &nearest);
  EXPECT_EQ(draw(), QelTest::placeholder_color);
  EXPECT_EQ(renderer.get_texture_bindings().back().texture, placeholder);
  EXPECT_EQ(renderer.get_texture_bindings().back().sampler, &nearest);

  renderer.set_texture(tex, &loading);
  EXPECT_EQ(renderer.get_texture_bindings().back().texture, placeholder);
  EXPECT_EQ(renderer.get_texture_bindings().back().sampler, &resources.get<GL::Sampler>("_linear_clamp.samp"));
}

TEST_F(RendererBindings, ATagTheProgramLacksIsSkippedAndLookedUpAgain) {
  // flat_program(0, 0, 1) declares no tex, so the binding's unit stays -1 and the draw shows the
  // program's blue.
  auto lacking = QelTest::flat_program(0, 0, 1);
  renderer.set_shader_program(lacking.get());
  renderer.set_texture(tex, a.get());
  EXPECT_EQ(draw(), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(renderer.get_texture_bindings()[0].binding, -1);
  EXPECT_EQ(draw(), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(renderer.get_texture_bindings()[0].binding, -1);
  // The miss is not kept, since switching back to the sampling program finds a unit for the same
  // entry.
  renderer.set_shader_program(sampling.get());
  EXPECT_EQ(draw(), red);
  EXPECT_GE(renderer.get_texture_bindings()[0].binding, 0);
}

TEST_F(RendererBindings, ANullTextureUnbindsTheTagsUnit) {
  renderer.set_texture(tex, a.get());
  EXPECT_EQ(draw(), red);
  // A null texture also clears the sampler, and the draw samples an empty unit, giving no_texture;
  // a later texture reuses the tag.
  renderer.set_texture(tex, nullptr);
  EXPECT_EQ(renderer.get_texture_bindings().back().sampler, nullptr);
  EXPECT_EQ(draw(), no_texture);
  renderer.set_texture(tex, b.get());
  EXPECT_EQ(draw(), green);
}

TEST_F(RendererBindings, ARawBufferServesAsAUniformBlock) {
  auto tinted = QelTest::quad_program("color = tint;", "layout(std140) uniform CharacterData { vec4 tint; };\n");
  GL::Buffer buffer;
  // The std140 block holds one vec4, so 16 bytes cover it.
  buffer.storage(16, GL::DYNAMIC);
  const float blue[4] = {0, 0, 1, 1};
  renderer.write_buffer(buffer, 0, sizeof blue, blue);
  renderer.set_shader_program(tinted.get());
  renderer.set_uniform_block("CharacterData", buffer);
  EXPECT_EQ(draw(), (Pixel{0, 0, 255, 255}));
  const float half_green = 0.6f;
  // Four bytes at offset 4 replace only the green component, which leaves red 0, blue 1 and alpha
  // 1.
  renderer.write_buffer(buffer, 4, sizeof half_green, &half_green);
  // 0.6 of 255.
  EXPECT_EQ(draw(), (Pixel{0, 153, 255, 255}));
}

class RendererCompute: public QelTest::RendererTest {
protected:
  GL::Renderer renderer;
};

TEST_F(RendererCompute, ADispatchWritesItsStorageBlockAndImage) {
  // Four invocations of size one each write values[i] = 3i + 1, which gives 1, 4, 7 and 10, and
  // paint pixel i green across the 4 by 1 picture.
  auto program = QelTest::program_from(
      "#version 450\n"
      "#pragma QEL stage(compute)\n"
      "layout(local_size_x = 1) in;\n"
      "layout(std430) buffer Results { uint values[4]; };\n"
      "layout(rgba8) uniform image2D picture;\n"
      "void main() {\n"
      "  uint i = gl_GlobalInvocationID.x;\n"
      "  values[i] = i * 3u + 1u;\n"
      "  imageStore(picture, ivec2(int(i), 0), vec4(0.0, 1.0, 0.0, 1.0));\n"
      "}\n");
  GL::Buffer results;
  results.storage(16, GL::DYNAMIC);
  Target picture(4, 1);
  renderer.begin();
  renderer.set_shader_program(program.get());
  renderer.set_storage_block("Results", &results);
  renderer.set_storage_texture("picture", &picture.color);
  renderer.dispatch(4, 1, 1);
  renderer.end();
  // The dispatch's buffer and image writes must be made visible before they are read back through
  // GL; all barrier bits cover both.
  GL::glMemoryBarrier(GL_ALL_BARRIER_BITS);

  std::uint32_t values[4] = {};
  GL::glGetNamedBufferSubData(results.get_id(), 0, sizeof values, values);
  EXPECT_EQ(std::vector<std::uint32_t>(values, values + 4), (std::vector<std::uint32_t>{1, 4, 7, 10}));
  for (const Pixel &p: picture.read_color())
    EXPECT_EQ(p, green);
}

}  // namespace

}  // namespace renderer_bindings_test
}  // namespace
