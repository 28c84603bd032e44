// The GL calls of the renderer's draws, counted in a trace of a rerun under apitrace: a
// draw sends only what changed since the one before.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "gl/render/renderer.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace renderer_calls_test {

namespace GL = Qel::GL;

namespace {

using Calls = std::vector<std::string>;
using QelTest::Target;

// Each moving draw sends three calls, so the moving section expects 300.
const int moving_draws = 100;

class RendererTraced: public QelTest::RendererTest {
protected:
  void SetUp() override {
    QelTest::RendererTest::SetUp();
    // This body runs only inside the rerun made by RendererCalls; a plain run skips it.
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in RendererCalls under apitrace";
  }
};

TEST_F(RendererTraced, Draws) {
  Target target(4, 4);
  auto quad = QelTest::fullscreen_quad();
  auto program = QelTest::program_from("#version 450\n"
                                       "#pragma QEL stage(vertex)\n"
                                       "layout(location = 0) in vec2 position;\n"
                                       "uniform mat4 world_obj_matrix;\n"
                                       "uniform mat3 world_obj_normal_matrix;\n"
                                       "out vec3 normal;\n"
                                       "void main() {\n"
                                       "  gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0);\n"
                                       "  normal = world_obj_normal_matrix * vec3(0.0, 0.0, 1.0);\n"
                                       "}\n"
                                       "#pragma QEL stage(fragment)\n"
                                       "layout(std140) uniform Material { vec4 tint; };\n"
                                       "uniform sampler2D tex;\n"
                                       "in vec3 normal;\n"
                                       "out vec4 color;\n"
                                       "void main() { color = tint * texture(tex, normal.xy); }\n");
  auto texture = QelTest::one_color_texture({255, 255, 255, 255});
  GL::ProgramData material;
  material.uniform("tint", GL::Color(1, 1, 1, 1));
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  renderer.set_texture("tex", texture.get());
  // All state is set before the first marker, so the first draw carries every state change.
  renderer.set_shader_program(program.get(), &material);

  QelTest::mark_trace("first draw");
  quad->draw(renderer);
  QelTest::mark_trace("unchanged");
  quad->draw(renderer);
  QelTest::mark_trace("moving");
  for (int i = 0; i < moving_draws; ++i) {
    // Only the matrix changes between these draws, and it differs each time because i does.
    renderer.set_matrix(GL::Matrix::translation({0.001f * static_cast<float>(i), 0, 0}));
    quad->draw(renderer);
  }
  QelTest::mark_trace("done");
  renderer.end();
}

TEST(RendererCalls, ADrawSendsOnlyWhatChanged) {
  // Reruns the traced test with the first entry of gl_paths and returns its call lines.
  const Calls calls = QelTest::trace_tests("RendererTraced.Draws", QelTest::gl_paths[0]);
  const Calls first = QelTest::calls_after(calls, "first draw");
  // The first draw sends each piece of state once: program, texture unit, sampler, material block
  // range, object matrix and the draw.
  for (const char *call: {"glUseProgram(", "glBindTextureUnit(", "glBindSampler(", "glBindBufferRange(",
                          "glUniformMatrix4fv(", "glDrawElements("})
    EXPECT_EQ(QelTest::count_calls(first, call), 1) << call;

  const Calls unchanged = QelTest::calls_after(calls, "unchanged");
  // Nothing changed, so the draw call alone is sent.
  ASSERT_EQ(unchanged.size(), 1u);
  EXPECT_NE(unchanged[0].find("glDrawElements("), std::string::npos) << unchanged[0];

  // Per draw the two matrices and the draw itself.
  const Calls moving = QelTest::calls_after(calls, "moving");
  // The mat4 object matrix and the mat3 normal matrix are both resent whenever the matrix changes.
  EXPECT_EQ(moving.size(), 3u * moving_draws);
  EXPECT_EQ(QelTest::count_calls(moving, "glUniformMatrix4fv("), moving_draws);
  EXPECT_EQ(QelTest::count_calls(moving, "glUniformMatrix3fv("), moving_draws);
  EXPECT_EQ(QelTest::count_calls(moving, "glDrawElements("), moving_draws);
}

}  // namespace

}  // namespace renderer_calls_test
}  // namespace
