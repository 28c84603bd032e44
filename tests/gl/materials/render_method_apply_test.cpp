// What a render method hands the renderer.
#include "gl/materials/render_method.h"
#include "gl/render/renderer.h"
#include "tests/gl/materials/technique_helpers.h"
#include "tests/gl/support/gl_test.h"

#include <gtest/gtest.h>

namespace {
namespace render_method_apply_test {

using namespace Qel::GL;
using QelTest::load_method;

namespace {

class RenderMethodApplyTest : public QelTest::GLTest {
protected:
  // The resources make textures and samplers, which need the device first.
  bool device_made = (QelTest::gl_device(), true);
  QelTest::TechniqueResources res;
};

TEST_F(RenderMethodApplyTest, HandsTexturesProgramSetsCullingAndBlendToTheRenderer) {
  RenderMethod method;
  load_method(method, &res.resources,
              "texture \"detail_tex\" { texture \"b.tex\"; sampler \"t.samp\"; };"
              "shader \"tint.glsl.shader\"; material \"textured.mat\";"
              "uniforms { uniform \"tint\" 1.0 1.0 1.0 1.0; }; face_cull CULL_BACK; blend SRC_ALPHA ONE;");
  Renderer renderer;
  renderer.begin();
  renderer.push_state();
  method.apply(renderer);
  const Renderer::State &state = renderer.get_state();
  ASSERT_EQ(state.texture_count, 2u);
  const auto &textures = renderer.get_texture_bindings();
  EXPECT_EQ(textures[0].tag, Tag("detail_tex"));
  EXPECT_EQ(textures[0].texture, res.texture("b.tex"));
  EXPECT_EQ(textures[0].sampler, res.sampler("t.samp"));
  EXPECT_EQ(textures[1].tag, Tag("color_tex"));
  EXPECT_EQ(textures[1].texture, res.texture("a.tex"));
  EXPECT_EQ(state.shader_program, res.program("tint.glsl.shader"));
  // The method's set, then the material's.
  EXPECT_EQ(state.shader_data_count, 2u);
  EXPECT_EQ(state.face_cull, CULL_BACK);
  EXPECT_EQ(state.blend, &method.get_blend());
  renderer.pop_state();

  // Without a set of its own or a material, the program comes alone.
  renderer.push_state();
  RenderMethod bare;
  bare.set_shader_program(res.program("tint.glsl.shader"));
  bare.apply(renderer);
  EXPECT_EQ(renderer.get_state().shader_data_count, 0u);
  EXPECT_EQ(renderer.get_state().texture_count, 0u);
  EXPECT_EQ(renderer.get_state().face_cull, NO_CULL);
  renderer.pop_state();
  renderer.end();
}

}  // namespace

}  // namespace render_method_apply_test
}  // namespace
