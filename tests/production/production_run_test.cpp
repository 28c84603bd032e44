// The production played to its end the way `make run` plays it: tools/run-production starts
// the capture harness (the launcher with the production, logging its frames) in the build's
// run directory, and the show must reach the timeline's last end beat and exit with 0.
#include "build_paths.h"
#include "gl/core/frame_format.h"
#include "gl/render/offscreen_view.h"
#include "production/halvorin.h"
#include "production/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <sstream>
#include <string>
#include <vector>


namespace {

// The last beat at which a scheduled action of the production's timeline ends.
float last_end_beat() {
  char here[PATH_MAX];
  EXPECT_NE(getcwd(here, sizeof(here)), nullptr);
  EXPECT_EQ(chdir(QEL_BINARY_DIR "/run"), 0);
  float last = 0;
  {
    Resources resources;
    Qel::GL::OffscreenView view(64, 36, (Qel::GL::FrameFormat(Qel::GL::COLOR_ATTACHMENT), Qel::GL::DEPTH_ATTACHMENT));
    Halvorin demo(view, resources);
    for (const auto &scheduled : demo.get_sequencer().get_schedule())
      last = std::max(last, scheduled.end_beat);
  }
  EXPECT_EQ(chdir(here), 0);
  return last;
}

class ProductionRun : public QelTest::GLTest {};

TEST_F(ProductionRun, MakeRunsPathPlaysTheShowToItsEnd) {
  const float last = last_end_beat();
  ASSERT_GT(last, 100.0f);
  QelTest::ScratchDir dir;
  QelTest::ProgramRun run;
  run.program = QEL_SOURCE_DIR "/tools/run-production";
  // A coarse rate keeps the sanitizer build's run short; the steps are exact all the same.
  run.args = {run.program, "-p", QelTest::test_program("capture_app"), QEL_BINARY_DIR, "--windowed=640x360",
              "--fps", "10", "--no-vsync"};
  // Under the load of the whole suite the leak checker's tracer crashes reading Mesa's
  // threads as the show ends ("LeakSanitizer has encountered a fatal error"), as in the GL
  // test programs (tests/gl/support/mesa_environment.cpp); the other checks stay.
  run.env = QelTest::environment_with({{"QEL_CAPTURE_LOG", dir / "frames"},
                                       {"ALSOFT_DRIVERS", "null"},
                                       {"MESA_SHADER_CACHE_DISABLE", "true"},
                                       {"ASAN_OPTIONS", "detect_leaks=0"}});
  const auto started = std::chrono::steady_clock::now();
  const QelTest::ProgramResult result = QelTest::run_program(run);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("wall_seconds", std::to_string(seconds));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("ERROR: AddressSanitizer"), std::string::npos) << result.err;

  std::istringstream log(QelTest::read_bytes(dir / "frames"));
  std::vector<float> beats;
  std::string word;
  unsigned gl_errors = 1;
  bool ended = false;
  while (log >> word) {
    if (word == "frame") {
      float beat = 0;
      log >> beat;
      beats.push_back(beat);
    } else if (word == "gl_errors")
      log >> gl_errors;
    else if (word == "end")
      ended = true;
  }
  ASSERT_FALSE(beats.empty());
  EXPECT_TRUE(ended);
  EXPECT_EQ(gl_errors, 0u);
  EXPECT_GE(beats.back(), last);
  EXPECT_TRUE(std::is_sorted(beats.begin(), beats.end()));
  std::printf("played %zu frames to beat %g (last end %g) in %.1f s\n", beats.size(), beats.back(), last, seconds);
}

}  // namespace
