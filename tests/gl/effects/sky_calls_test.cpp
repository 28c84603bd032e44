// The sky's own passes counted in a trace of a rerun under apitrace: the transmittance
// lookup drawn once per sky and again after new parameters, the panorama once per frame
// however often the frame sets the sky up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/effects/sky.h"
#include "gl/materials/directional_light.h"
#include "gl/render/renderer.h"
#include "tests/gl/effects/sky_helpers.h"
#include "tests/gl/support/gl_paths.h"

namespace {
namespace sky_calls_test {

namespace GL = Qel::GL;

namespace {

using Calls = std::vector<std::string>;

class SkyTraced : public QelTest::SkyTest {
protected:
  void SetUp() override {
    QelTest::SkyTest::SetUp();
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in SkyCalls under apitrace";
  }
};

TEST_F(SkyTraced, Frames) {
  QelTest::NotingContent content;
  GL::DirectionalLight sun;
  GL::Sky first(content, sun);
  GL::Sky second(content, sun);
  GL::Renderer renderer;
  // The first sky's first frame, before the marks, draws its lookup.
  renderer.begin();
  first.setup_frame(renderer);
  first.finish_frame();
  renderer.end();

  QelTest::mark_trace("two skies, one set up twice");
  renderer.begin();
  first.setup_frame(renderer);
  first.setup_frame(renderer);
  second.setup_frame(renderer);
  first.finish_frame();
  second.finish_frame();
  renderer.end();

  QelTest::mark_trace("next frame");
  renderer.begin();
  first.setup_frame(renderer);
  second.setup_frame(renderer);
  first.finish_frame();
  second.finish_frame();
  renderer.end();

  QelTest::mark_trace("new parameters");
  GL::Sky::Parameters thin = GL::Sky::Parameters::earth_like();
  thin.atmosphere_thickness = 50000;
  first.set_parameters(thin);
  renderer.begin();
  first.setup_frame(renderer);
  first.finish_frame();
  renderer.end();
  QelTest::mark_trace("done");
}

int draws_after(const Calls &calls, const std::string &marker) {
  return QelTest::count_calls(QelTest::calls_after(calls, marker), "glDraw");
}

TEST(SkyCalls, DrawTheLookupOncePerSkyAndThePanoramaOncePerFrame) {
  const Calls calls = QelTest::trace_tests("SkyTraced.Frames", QelTest::gl_paths[0]);
  // The first sky's panorama; the second's lookup and panorama.
  EXPECT_EQ(draws_after(calls, "two skies, one set up twice"), 3);
  EXPECT_EQ(draws_after(calls, "next frame"), 2);
  EXPECT_EQ(draws_after(calls, "new parameters"), 2);
}

}  // namespace

}  // namespace sky_calls_test
}  // namespace
