// The run directory the build assembles: its "data" and its pack "hvr.qdp" hold the same
// production, and the music made there follows its plan.
#include "demoscene/resources.h"
#include "gl/core/frame_format.h"
#include "gl/materials/technique.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/offscreen_view.h"
#include "io/base.h"
#include "production/halvorin.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

namespace {
namespace halvorin_run_test {

namespace GL = Qel::GL;

namespace {

const std::string run_dir = QelTest::binary_dir() + "/run";

// Works from a directory for the life of the object.
struct WorkingDirectory {
  std::string saved;
  explicit WorkingDirectory(const std::string &dir) {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof(here)) || chdir(dir.c_str()) != 0)
      throw std::runtime_error("cannot work from " + dir);
    saved = here;
  }
  ~WorkingDirectory() { EXPECT_EQ(chdir(saved.c_str()), 0); }
};

class HalvorinRun : public QelTest::GLTest {
protected:
  static void SetUpTestSuite() { QelTest::gl_device(); }

  // Every name the production loads, the pictures, letters and music, and the demo itself.
  void check_collection(Qel::DemoScene::Resources &resources) {
    if (!resources.get_item_type<GL::Camera>("screen.camera"))
      resources.add_type<GL::Camera>().suffix(".camera");
    EXPECT_NO_THROW(resources.get<GL::Font>("petscii.font"));
    EXPECT_NO_THROW(resources.get<GL::Technique>("text.tech"));
    for (const char *name : {"halvorin.demo", "halvorin.frames", "greets_letters.txt", "halvorin.ogg", "halvorin.mp3"}) {
      std::unique_ptr<Qel::IO::Seekable> file(resources.open_raw(name));
      EXPECT_NE(file, nullptr) << name;
    }
    GL::OffscreenView view(64, 36, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT));
    Halvorin demo(view, resources);
    EXPECT_EQ(demo.get_sequencer().get_music(), "halvorin.ogg");
    demo.get_sequencer().tick(1000);
    EXPECT_NO_THROW(view.render());
  }
};

TEST_F(HalvorinRun, TheDataDirectoryHoldsTheProductionAndItsMusic) {
  WorkingDirectory here(run_dir);
  Qel::DemoScene::Resources resources("hvr.qdp");
  resources.add_data_directory("exported");
  check_collection(resources);
}

TEST_F(HalvorinRun, ThePackHoldsTheSame) {
  QelTest::ScratchDir scratch;
  WorkingDirectory here(scratch.str());
  Qel::DemoScene::Resources resources(run_dir + "/hvr.qdp");
  check_collection(resources);
}

QelTest::ProgramResult check_music(const std::string &file) {
  QelTest::ProgramRun run;
  run.program = "/usr/bin/python3";
  run.args = {"python3", QelTest::source_dir() + "/tests/production/music_reference.py", run_dir + "/data/exported/" + file,
              QelTest::source_dir() + "/tools/music-bars.txt", "92", "125"};
  return QelTest::run_program(run);
}

TEST_F(HalvorinRun, TheMusicPlaysItsTableAndClicksOnTheBeats) {
  const QelTest::ProgramResult checked = check_music("halvorin.ogg");
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "ok\n");
}

// Without the encoder's tag the decoding starts by the encoder's delay late, at every beat
// alike.
TEST_F(HalvorinRun, TheMp3DecodesToTheSameTableAndBeats) {
  const QelTest::ProgramResult checked = check_music("halvorin.mp3");
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_TRUE(checked.out.starts_with("ok")) << checked.out;
  std::printf("halvorin.mp3: %s", checked.out.c_str());
}

}  // namespace

}  // namespace halvorin_run_test
}  // namespace
