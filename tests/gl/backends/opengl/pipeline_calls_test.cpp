// The GL calls that applied states send, counted in a trace of a rerun under apitrace:
// only what changed since the state was last applied, everything for another state.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "gl/backends/opengl/commands.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "tests/gl/backends/opengl/draw_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/module_program.h"
#include "tests/gl/support/raw_draw.h"

namespace {
namespace pipeline_calls_test {

namespace GL = Qel::GL;

namespace {

using Calls = std::vector<std::string>;

class PipelineTraced: public QelTest::DrawTest {
protected:
  void SetUp() override {
    // The device first: the tear-down applies no state to it.
    QelTest::DrawTest::SetUp();
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in PipelineCalls under apitrace";
  }
  void TearDown() override {
    commands.use_pipeline(nullptr);
    QelTest::DrawTest::TearDown();
  }

  GL::OpenGLCommands commands;
};

// Two states that differ in nothing but their identity, each with every group set.
TEST_F(PipelineTraced, Draws) {
  QelTest::Target target(8, 8);
  QelTest::TriangleSetup triangle;
  QelTest::TintedTriangle program(1, 1, 1);
  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 1, 1, 1);
  GL::Sampler sampler;
  GL::PipelineState first, second;
  for (GL::PipelineState *state: {&first, &second}) {
    state->set_framebuffer(&target.framebuffer);
    state->set_vertex_setup(&triangle.setup);
    state->set_shader_program(program.program.get());
    state->set_uniform_block(-1, &program.defaults);
    state->set_texture(0, &texture, &sampler);
  }

  QelTest::mark_trace("without state");
  commands.use_pipeline(nullptr);
  QelTest::mark_trace("first draw");
  commands.use_pipeline(&first);
  commands.draw(triangle.batch);
  QelTest::mark_trace("second draw");
  commands.draw(triangle.batch);
  QelTest::mark_trace("alternating");
  commands.use_pipeline(&second);
  commands.draw(triangle.batch);
  commands.use_pipeline(&first);
  commands.draw(triangle.batch);
  QelTest::mark_trace("end");
  commands.use_pipeline(nullptr);
  QelTest::mark_trace("end again");
  commands.use_pipeline(nullptr);
  QelTest::mark_trace("done");
}

std::string clipping_program(unsigned highest) {
  return "#version 330\n#pragma QEL stage(vertex)\n"
         "void main() { gl_Position = vec4(0.0); gl_ClipDistance[" + std::to_string(highest) + "] = 1.0; }\n"
         "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
}

TEST_F(PipelineTraced, ClipDistances) {
  auto four = QelTest::program_from(clipping_program(3));
  auto other_four = QelTest::program_from(clipping_program(3));
  auto two = QelTest::program_from(clipping_program(1));
  // The compiler's program mode does not count the distances a stage writes yet; the
  // counts of the sources stand in for it.
  const_cast<GL::ProgramReflection &>(four->get_reflection()).n_clip_distances = 4;
  const_cast<GL::ProgramReflection &>(other_four->get_reflection()).n_clip_distances = 4;
  const_cast<GL::ProgramReflection &>(two->get_reflection()).n_clip_distances = 2;
  GL::PipelineState state;
  state.set_shader_program(four.get());
  state.apply();
  QelTest::mark_trace("same count");
  state.set_shader_program(other_four.get());
  state.apply();
  QelTest::mark_trace("fewer");
  state.set_shader_program(two.get());
  state.apply();
  QelTest::mark_trace("done");
}

// Every group of one state: the calls each apply of a fresh state makes once.
const char *const every_group[] = {
  "glBindFramebuffer(", "glViewport(", "glUseProgram(", "glUniform4fv(", "glBindTextureUnit(", "glBindSampler(",
  "glBindVertexArray(", "glFrontFace(", "glDepthMask(", "glDisable(cap = GL_STENCIL_TEST)",
  "glDisable(cap = GL_BLEND)", "glDisable(cap = GL_SAMPLE_ALPHA_TO_COVERAGE)", "glDrawElements(",
};

TEST(PipelineCalls, OnlyWhatChangedReachesGL) {
  Calls calls = QelTest::trace_tests("PipelineTraced.Draws", QelTest::gl_paths[0]);
  EXPECT_EQ(QelTest::calls_after(calls, "without state"), Calls{});
  const Calls first = QelTest::calls_after(calls, "first draw");
  for (const char *call: every_group)
    EXPECT_EQ(QelTest::count_calls(first, call), 1) << call;

  const Calls second = QelTest::calls_after(calls, "second draw");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].find("glDrawElements("), std::string::npos) << second[0];

  const Calls alternating = QelTest::calls_after(calls, "alternating");
  for (const char *call: every_group)
    EXPECT_EQ(QelTest::count_calls(alternating, call), 2) << call;

  EXPECT_NE(QelTest::calls_after(calls, "end"), Calls{});
  EXPECT_EQ(QelTest::calls_after(calls, "end again"), Calls{});
}

TEST(PipelineCalls, ClipDistancesChangeOnlyWithTheirCount) {
  Calls calls = QelTest::trace_tests("PipelineTraced.ClipDistances", QelTest::gl_paths[0]);
  const Calls same = QelTest::calls_after(calls, "same count");
  EXPECT_EQ(QelTest::count_calls(same, "GL_CLIP_DISTANCE"), 0);
  EXPECT_EQ(QelTest::count_calls(same, "glUseProgram("), 1);
  const Calls fewer = QelTest::calls_after(calls, "fewer");
  EXPECT_EQ(QelTest::count_calls(fewer, "GL_CLIP_DISTANCE"), 4);
  for (const char *call: {"glEnable(cap = GL_CLIP_DISTANCE0)", "glEnable(cap = GL_CLIP_DISTANCE1)",
                          "glDisable(cap = GL_CLIP_DISTANCE2)", "glDisable(cap = GL_CLIP_DISTANCE3)"})
    EXPECT_EQ(QelTest::count_calls(fewer, call), 1) << call;
}

TEST(PipelineCalls, WithoutPrimitiveRestartTheTriangleStillDraws) {
  // Renderers named AMD or Radeon lose primitive restart; Mesa reports the name it is
  // given. The triangle test checks its pixel in both runs.
  const char *const test = "PipelineApply.ATriangleDrawnThroughTheStateHasItsColour";
  const Calls llvmpipe = QelTest::trace_tests(test, QelTest::gl_paths[0]);
  EXPECT_EQ(QelTest::count_calls(llvmpipe, "glPrimitiveRestartIndex("), 1);
  const QelTest::GLPath amd{"amd", "", "force_gl_renderer=AMD Radeon Pro W6800"};
  const Calls radeon = QelTest::trace_tests(test, amd);
  EXPECT_EQ(QelTest::count_calls(radeon, "GL_PRIMITIVE_RESTART"), 0);
  EXPECT_EQ(QelTest::count_calls(radeon, "glPrimitiveRestartIndex("), 0);
  EXPECT_GT(QelTest::count_calls(radeon, "glDrawElements("), 0);
}

}  // namespace

}  // namespace pipeline_calls_test
}  // namespace
