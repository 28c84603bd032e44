// The GL calls of a steady frame of a sequence, counted in a trace of a rerun under
// apitrace: one clear, the step's draw and one full-screen draw per post-processor,
// nothing created.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "gl/render/render_target.h"
#include "gl/render/sequence.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/render/sequence_helpers.h"
#include "tests/gl/support/gl_paths.h"

namespace {
namespace sequence_calls_test {

namespace GL = Qel::GL;

namespace {

using Calls = std::vector<std::string>;

class SequenceTraced: public QelTest::RendererTest {
protected:
  void SetUp() override {
    QelTest::RendererTest::SetUp();
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in SequenceCalls under apitrace";
  }
};

TEST_F(SequenceTraced, Frames) {
  const GL::FrameFormat format = (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT);
  GL::RenderTarget output(16, 16, format);
  auto triangle = QelTest::mesh_from("vertices VERTEX2 { vertex -1 -1; vertex 1 -1; vertex -1 1; };\n"
                                     "batch TRIANGLES { indices 0 1 2; };\n");
  auto white = QelTest::flat_program(1, 1, 1);
  QelTest::MeshRenderable content(*triangle, *white);
  QelTest::InvertingPostProcessor first, second;
  GL::Sequence sequence(16, 16, format);
  sequence.set_clear_colors({GL::Color(0, 0, 0, 1)});
  sequence.add_step(GL::Tag(), &content);
  sequence.add_postprocessor(first);
  sequence.add_postprocessor(second);
  GL::Renderer renderer;
  for (const char *frame: {"first frame", "second frame"}) {
    QelTest::mark_trace(frame);
    renderer.begin();
    renderer.set_framebuffer(&output.get_framebuffer());
    sequence.render(renderer, GL::Tag());
    renderer.end();
  }
  QelTest::mark_trace("done");
}

TEST(SequenceCalls, ASteadyFrameClearsOnceDrawsThriceAndCreatesNothing) {
  const Calls calls = QelTest::trace_tests("SequenceTraced.Frames", QelTest::gl_paths[0]);
  const Calls frame = QelTest::calls_after(calls, "second frame");
  // One clear of the target's colour and depth.
  EXPECT_EQ(QelTest::count_calls(frame, "glClear"), 2);
  EXPECT_EQ(QelTest::count_calls(frame, "glDraw"), 3);
  EXPECT_EQ(QelTest::count_calls(frame, "glDrawElements("), 3);
  for (const char *call: {"glCreate", "glGen", "glTexStorage", "glTextureStorage", "glDelete"})
    EXPECT_EQ(QelTest::count_calls(frame, call), 0) << call;
}

}  // namespace

}  // namespace sequence_calls_test
}  // namespace
