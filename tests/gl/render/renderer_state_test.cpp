// What the renderer hands the pipeline state for draws, clears and queries.
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include "gl/core/query_pool.h"
#include "gl/render/renderer.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace renderer_state_test {

namespace GL = Qel::GL;
using QelTest::Pixel;
using QelTest::Target;

namespace {

// Each test gets a fresh renderer. Base members are built first, so the global resources already
// exist when this renderer is constructed.
class RendererState: public QelTest::RendererTest {
protected:
  GL::Renderer renderer;
};

TEST_F(RendererState, ClearingAfterDrawsWithoutDepthAndColourWritesStillClearsBoth) {
  Target target(2, 2, true);
  auto program = QelTest::flat_program(1, 1, 1);
  auto quad = QelTest::fullscreen_quad();
  // The depth test compares with LESS but writes no depth, and the blend's write mask is zero, so
  // the draw changes neither attachment. The clear afterwards must still reach both.
  GL::DepthTest no_depth_writes(GL::LESS, false);
  GL::Blend no_colour_writes;
  no_colour_writes.enabled = true;
  no_colour_writes.write_mask = GL::ColorWriteMask(0);

  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  renderer.push_state();
  renderer.set_shader_program(program.get());
  renderer.set_depth_test(&no_depth_writes);
  renderer.set_blend(&no_colour_writes);
  quad->draw(renderer);
  // The pop drops the masking depth test and blend from the renderer's state. The clear that
  // follows must not be held back by whatever masks the draw applied.
  renderer.pop_state();
  // The colour clears to 0.2, 0.4 and 0.6, which read back as 51, 102 and 153 (0.2 × 255 = 51).
  // The second value carries depth 0.25, read back at (1, 1).
  const GL::ClearValue values[] = {GL::ClearValue(GL::Color(0.2f, 0.4f, 0.6f, 1.0f)), GL::ClearValue(0.25f, 0)};
  renderer.clear(values);
  renderer.end();

  for (const Pixel &p: target.read_color())
    EXPECT_EQ(p, (Pixel{51, 102, 153, 255}));
  EXPECT_EQ(target.read_depth(1, 1), 0.25f);
}

TEST_F(RendererState, ClearingWithoutValuesClearsNothing) {
  Target target(2, 2);
  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  const GL::ClearValue grey(GL::Color(0.2f, 0.2f, 0.2f, 1.0f));
  // One value clears colour to grey 51. The null clear after it must leave that grey and keep the
  // bound framebuffer, which the next check confirms.
  renderer.clear(&grey);
  renderer.clear(nullptr);
  EXPECT_EQ(renderer.get_pipeline_state().get_framebuffer(), &target.framebuffer);
  renderer.end();
  EXPECT_EQ(target.read_color()[0], (Pixel{51, 51, 51, 255}));
}

TEST_F(RendererState, OnlyAPatchesBatchSetsThePatchSize) {
  Target target(2, 2);
  auto flat = QelTest::flat_program(1, 1, 1);
  auto tessellated = QelTest::program_from(
      "#version 450\n"
      "#pragma QEL stage(vertex)\n"
      "layout(location = 0) in vec2 position;\n"
      "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n"
      "#pragma QEL stage(tess_control)\n"
      "layout(vertices = 4) out;\n"
      "void main() {\n"
      "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
      "  gl_TessLevelOuter[0] = 1.0; gl_TessLevelOuter[1] = 1.0;\n"
      "  gl_TessLevelOuter[2] = 1.0; gl_TessLevelOuter[3] = 1.0;\n"
      "  gl_TessLevelInner[0] = 1.0; gl_TessLevelInner[1] = 1.0;\n"
      "}\n"
      "#pragma QEL stage(tess_eval)\n"
      "layout(quads) in;\n"
      "void main() {\n"
      "  vec4 bottom = mix(gl_in[1].gl_Position, gl_in[3].gl_Position, gl_TessCoord.x);\n"
      "  vec4 top = mix(gl_in[0].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);\n"
      "  gl_Position = mix(bottom, top, gl_TessCoord.y);\n"
      "}\n"
      "#pragma QEL stage(fragment)\n"
      "out vec4 color;\n"
      "void main() { color = vec4(0.0, 0.0, 1.0, 1.0); }\n");
  auto triangles = QelTest::mesh_from("vertices VERTEX2 { vertex -1 -1; vertex 1 -1; vertex -1 1; };\n"
                                      "batch TRIANGLES { indices 0 1 2; };\n");
  // The corners run top-left, bottom-left, top-right, bottom-right. The tessellation stage mixes
  // gl_in[1] and [3] as the bottom edge and [0] and [2] as the top, so the patch covers the whole
  // target.
  auto patches = QelTest::mesh_from("vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
                                    "batch PATCHES { patch_size 4; indices 0 1 2 3; };\n");

  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  renderer.set_shader_program(flat.get());
  triangles->draw(renderer);
  // A triangle batch leaves the patch size at zero. Only the PATCHES batch sets it, to its
  // patch_size of 4.
  EXPECT_EQ(renderer.get_pipeline_state().get_patch_size(), 0);
  renderer.set_shader_program(tessellated.get());
  patches->draw(renderer);
  EXPECT_EQ(renderer.get_pipeline_state().get_patch_size(), 4);
  renderer.end();
  // Every pixel is blue because the patch covers the target and overdraws the white triangle.
  for (const Pixel &p: target.read_color())
    EXPECT_EQ(p, (Pixel{0, 0, 255, 255}));
}

TEST_F(RendererState, AQueryPastThePoolIsRefused) {
  // The pool holds three queries, so index 5 is past its end and activating it throws out_of_range
  // from begin_query.
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 3);
  renderer.begin();
  QelTest::expect_exception<std::out_of_range>([&] { GL::QueryPool::Activate active(renderer, pool, 5); },
                                               "OpenGLCommands::begin_query");
  renderer.end();
}

TEST_F(RendererState, AnActiveQuerySeesWhetherItsDrawsPassTheDepthTest) {
  Target target(4, 4, true);
  auto quad = QelTest::fullscreen_quad();
  // Shaders write depths from 0 to 1.
  auto nearer = QelTest::flat_program(1, 0, 0, 0.5f);
  auto farther = QelTest::flat_program(0, 1, 0, 0.75f);
  auto nearest = QelTest::flat_program(0, 0, 1, 0.25f);
  // LESS with depth writes on. After the clear to 1.0, the 0.5 quad passes and writes 0.5. The
  // 0.75 quad then fails everywhere, and the 0.25 quad passes everywhere.
  const GL::DepthTest less(GL::LESS, true);
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 2);

  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  const GL::ClearValue values[] = {GL::ClearValue(GL::Color(0, 0, 0, 1)), GL::ClearValue(1.0f, 0)};
  renderer.clear(values);
  renderer.set_depth_test(&less);
  renderer.set_shader_program(nearer.get());
  quad->draw(renderer);
  {
    // Query 0 counts only the farther quad's samples. Its scope closes the query before query 1
    // opens.
    GL::QueryPool::Activate hidden(renderer, pool, 0);
    renderer.set_shader_program(farther.get());
    quad->draw(renderer);
  }
  {
    GL::QueryPool::Activate visible(renderer, pool, 1);
    renderer.set_shader_program(nearest.get());
    quad->draw(renderer);
  }
  renderer.end();
  // No samples of the hidden draw passed, some of the visible one did, and the nearest, blue, quad
  // is what remains.
  EXPECT_EQ(pool.get_result(0), 0u);
  EXPECT_NE(pool.get_result(1), 0u);
  EXPECT_EQ(target.read_color()[0], (Pixel{0, 0, 255, 255}));
}

}  // namespace

}  // namespace renderer_state_test
}  // namespace
