// The GL calls of steady frames of each post-processor, counted in a trace of a rerun under
// apitrace: the colour curve draws once, bloom three times, ambient occlusion twice, and
// after the first frame none of them creates anything.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "gl/effects/ambient_occlusion.h"
#include "gl/effects/bloom.h"
#include "gl/effects/color_curve.h"
#include "gl/render/camera.h"
#include "tests/gl/effects/post_processor_helpers.h"
#include "tests/gl/support/gl_paths.h"

namespace {
namespace post_processor_calls_test {

namespace GL = Qel::GL;

namespace {

using Calls = std::vector<std::string>;

// The traced test does nothing in a normal run. Only the rerun started by PostProcessorCalls
// draws.
class PostProcessorTraced: public QelTest::PostProcessorTest {
protected:
  void SetUp() override {
    QelTest::PostProcessorTest::SetUp();
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in PostProcessorCalls under apitrace";
  }
};

// Each post-processor renders two frames into the same target. Every frame is preceded by a trace
// marker "<name> first" or "<name> second", so the steady second frame can be picked out of the
// trace. The final "done" marker follows the last frame.
TEST_F(PostProcessorTraced, Frames) {
  const auto color = QelTest::float_picture(32, 32, std::vector<float>(32 * 32 * 4, 0.5f));
  const auto depth = QelTest::depth_picture(32, 32, std::vector<float>(32 * 32, 0.5f));
  const auto target = QelTest::rgba8_target(32, 32);
  GL::Camera camera;
  GL::ColorCurve curve;
  GL::Bloom bloom(16, 16);
  GL::AmbientOcclusion occlusion(32, 32);
  GL::Renderer renderer;
  const std::pair<const char *, GL::PostProcessor *> kinds[] = {
    {"colorcurve", &curve}, {"bloom", &bloom}, {"ambient_occlusion", &occlusion}};
  for (const auto &[name, post]: kinds)
    for (const char *frame: {"first", "second"}) {
      QelTest::mark_trace((std::string(name) + " " + frame).c_str());
      renderer.begin();
      renderer.set_framebuffer(&target->get_framebuffer());
      renderer.set_camera(&camera);
      post->render(renderer, *color, *depth);
      renderer.end();
    }
  QelTest::mark_trace("done");
}

struct CallsCase {
  const char *kind;
  int draws;
};
const CallsCase calls_cases[] = {{"colorcurve", 1}, {"bloom", 3}, {"ambient_occlusion", 2}};

// Runs Frames under tracing with the first GL path and takes the calls after each kind's "second"
// marker. That frame must draw the expected number of times, never clear, and neither create,
// allocate storage for nor delete any object.
TEST(PostProcessorCalls, ASteadyFrameDrawsOncePerPassAndCreatesNothing) {
  const Calls calls = QelTest::trace_tests("PostProcessorTraced.Frames", QelTest::gl_paths[0]);
  for (const CallsCase &c: calls_cases) {
    SCOPED_TRACE(c.kind);
    const Calls frame = QelTest::calls_after(calls, std::string(c.kind) + " second");
    EXPECT_EQ(QelTest::count_calls(frame, "glDraw"), c.draws);
    EXPECT_EQ(QelTest::count_calls(frame, "glClear"), 0);
    for (const char *call: {"glCreate", "glGen", "glTexStorage", "glTextureStorage", "glBufferData",
                            "glNamedBufferData", "glNamedBufferStorage", "glDelete"})
      EXPECT_EQ(QelTest::count_calls(frame, call), 0) << call;
  }
}

}  // namespace

}  // namespace post_processor_calls_test
}  // namespace
