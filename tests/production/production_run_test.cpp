// The production played to its end the way `make run` plays it: tools/run-production starts
// the capture harness (the launcher with the production, logging its frames) in the build's
// run directory. One whole run serves several checks: it reaches the timeline's last end
// beat and exits with 0, raises no GL error, and shows each section as its reviewed
// reference frame (tests/production/golden, made by tools/make-golden-frames).
#include "gl/core/frame_format.h"
#include "gl/render/offscreen_view.h"
#include "production/halvorin.h"
#include "production/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/production/frame_helpers.h"
#include "tests/production/screen_sample_helpers.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace production_run_test {


namespace {

const std::string golden_dir = QelTest::source_dir() + "/tests/production/golden";
// What the later sections' shaders may add to the caches: a leak of 1 KB a frame would
// exceed it.
constexpr long long later_shaders_allowance = 1 << 20;

// The last beat at which a scheduled action of the production's timeline ends.
float last_end_beat() {
  char here[PATH_MAX];
  EXPECT_NE(getcwd(here, sizeof(here)), nullptr);
  EXPECT_EQ(chdir((QelTest::binary_dir() + "/run").c_str()), 0);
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


// The reference frames' beats up to the named section's (all of them for "").
std::vector<std::string> beats_up_to(const std::string &last) {
  std::vector<std::string> beats;
  for (const auto &[name, beat] : QelTest::read_sections(golden_dir + "/sections.txt")) {
    beats.push_back(beat);
    if (name == last)
      break;
  }
  return beats;
}

std::string joined(const std::vector<std::string> &beats) {
  std::string text;
  for (const std::string &beat : beats)
    text += beat + " ";
  return text;
}

struct ShowRun {
  QelTest::ProgramResult result;
  double seconds = 0;
  std::vector<float> beats;
  std::vector<std::string> captured;
  unsigned gl_errors = 1;
  bool ended = false;
  // At the start and at the end, as the harness counts them.
  unsigned gl_names[2] = {0, 0};
  std::size_t heap_bytes[2] = {0, 0};
};

// The harness through tools/run-production from BUILD/run, with the reference frames' size
// and rate (tools/make-golden-frames takes the same), capturing the frames at `beats` into
// `captures`; with `stop` it ends after the last of them.
ShowRun play(const std::string &build, const std::string &captures, const std::string &beats, bool stop,
             const std::string &screen_samples = "") {
  QelTest::ProgramRun run;
  run.program = QelTest::source_dir() + "/tools/run-production";
  // A coarse rate keeps the sanitizer build's run short; the steps are exact all the same.
  run.args = {run.program, "-p", QelTest::test_program("capture_app"), build, "--windowed=640x360",
              "--fps", "10", "--no-vsync"};
  run.env = QelTest::environment_with({{"QEL_CAPTURE_LOG", captures + "/frames"},
                                       {"QEL_CAPTURE_DIR", captures},
                                       {"QEL_CAPTURE_BEATS", beats},
                                       {"QEL_CAPTURE_STOP", stop ? "1" : ""},
                                       {"QEL_CAPTURE_SCREEN", screen_samples},
                                       {"ALSOFT_DRIVERS", "null"},
                                       {"MESA_SHADER_CACHE_DISABLE", "true"}});
  ShowRun show;
  const auto started = std::chrono::steady_clock::now();
  show.result = QelTest::run_program(run);
  show.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::istringstream log(QelTest::read_bytes(captures + "/frames"));
  for (std::string word; log >> word;) {
    if (word == "frame") {
      float beat = 0;
      log >> beat;
      show.beats.push_back(beat);
    } else if (word == "capture") {
      std::string beat;
      log >> beat;
      show.captured.push_back(beat);
    } else if (word == "gl_names")
      log >> show.gl_names[0] >> show.gl_names[1];
    else if (word == "heap_bytes")
      log >> show.heap_bytes[0] >> show.heap_bytes[1];
    else if (word == "gl_errors")
      log >> show.gl_errors;
    else if (word == "end")
      show.ended = true;
  }
  return show;
}

class ProductionRun : public QelTest::GLTest {
protected:
  // The whole show capturing every section's frame, and a second run up to the sphere's.
  static void SetUpTestSuite() {
    whole_dir = std::make_unique<QelTest::ScratchDir>();
    whole = std::make_unique<ShowRun>(
        play(QelTest::binary_dir(), whole_dir->str(), joined(beats_up_to("")), false, *whole_dir / "screen"));
    second_dir = std::make_unique<QelTest::ScratchDir>();
    second = std::make_unique<ShowRun>(play(QelTest::binary_dir(), second_dir->str(), joined(beats_up_to("sphere")), true));
  }
  static void TearDownTestSuite() {
    whole.reset();
    whole_dir.reset();
    second.reset();
    second_dir.reset();
  }

  static QelTest::Frame whole_frame(const std::string &beat) { return QelTest::read_ppm(*whole_dir / ("beat-" + beat + ".ppm")); }

  static std::unique_ptr<QelTest::ScratchDir> whole_dir, second_dir;
  static std::unique_ptr<ShowRun> whole, second;
};

std::unique_ptr<QelTest::ScratchDir> ProductionRun::whole_dir;
std::unique_ptr<QelTest::ScratchDir> ProductionRun::second_dir;
std::unique_ptr<ShowRun> ProductionRun::whole;
std::unique_ptr<ShowRun> ProductionRun::second;

TEST_F(ProductionRun, MakeRunsPathPlaysTheShowToItsEnd) {
  const float last = last_end_beat();
  ASSERT_GT(last, 100.0f);
  RecordProperty("wall_seconds", std::to_string(whole->seconds));
  EXPECT_EQ(whole->result.exit_code, 0) << whole->result.err;
  EXPECT_EQ(whole->result.err.find("ERROR: AddressSanitizer"), std::string::npos) << whole->result.err;
  ASSERT_FALSE(whole->beats.empty());
  EXPECT_TRUE(whole->ended);
  EXPECT_EQ(whole->gl_errors, 0u);
  EXPECT_GE(whole->beats.back(), last);
  EXPECT_TRUE(std::is_sorted(whole->beats.begin(), whole->beats.end()));
  std::printf("played %zu frames to beat %g (last end %g) in %.1f s\n", whole->beats.size(), whole->beats.back(), last,
              whole->seconds);
}

// The leak checker's stand-in: once the demo and the collections are gone, every GL
// object they made is deleted, and the heap they leave is what the first frames' caches
// hold (the driver's and the shader compiler's, about 19 MB under the sanitizers): the
// whole show leaves no more than a run up to the sphere, but for what the later sections'
// shaders add.
TEST_F(ProductionRun, LeavesNoGLObjectAndNoGrowingHeapBehind) {
  ASSERT_TRUE(whole->ended);
  ASSERT_TRUE(second->ended);
  EXPECT_EQ(whole->gl_names[1], whole->gl_names[0]);
  EXPECT_EQ(second->gl_names[1], second->gl_names[0]);
  const auto left = [](const ShowRun &run) {
    return static_cast<long long>(run.heap_bytes[1]) - static_cast<long long>(run.heap_bytes[0]);
  };
  EXPECT_LT(left(*whole) - left(*second), later_shaders_allowance);
  std::printf("GL names %u then %u; heap %zu then %zu bytes, %lld more than after a run to the sphere\n",
              whole->gl_names[0], whole->gl_names[1], whole->heap_bytes[0], whole->heap_bytes[1],
              left(*whole) - left(*second));
}

// Within 2/255 on 99.9 % of the pixels and nowhere beyond 16/255. A failure leaves the
// frame and a difference image in tests/golden-failures of the build.
TEST_F(ProductionRun, EachSectionLooksAsItsReviewedFrame) {
  const auto sections = QelTest::read_sections(golden_dir + "/sections.txt");
  ASSERT_EQ(sections.size(), 7u);
  ASSERT_EQ(whole->captured.size(), sections.size());
  const std::string failures = QelTest::binary_dir() + "/tests/golden-failures";
  for (const auto &[name, beat] : sections) {
    const QelTest::Frame frame = whole_frame(beat);
    const QelTest::Frame reference = QelTest::read_image(golden_dir + "/" + name + ".png");
    ASSERT_EQ(frame.width, reference.width) << name;
    ASSERT_EQ(frame.height, reference.height) << name;
    const QelTest::FrameDistance distance = QelTest::frame_distance(frame, reference, 2);
    const bool matches = distance.share_within >= 0.999 && distance.largest <= 16;
    EXPECT_TRUE(matches) << name << " at beat " << beat << ": " << 100 * distance.share_within
                         << " % of pixels within 2/255, largest difference " << distance.largest << "; see "
                         << failures;
    if (!matches) {
      mkdir(failures.c_str(), 0755);
      QelTest::write_ppm(failures + "/" + name + ".ppm", frame);
      QelTest::write_ppm(failures + "/" + name + "-difference.ppm", QelTest::difference_image(frame, reference));
    }
  }
}

// From a directory that holds only "hvr.qdp", no "data", the frames are the data's.
TEST_F(ProductionRun, ThePackAloneShowsTheSameFrames) {
  QelTest::ScratchDir build;
  QelTest::make_directory(build / "run");
  QelTest::make_symbolic_link(QelTest::binary_dir() + "/run/hvr.qdp", build / "run/hvr.qdp");
  const std::vector<std::string> beats = beats_up_to("title");
  const ShowRun pack = play(build.str(), build.str(), joined(beats), true);
  EXPECT_EQ(pack.result.exit_code, 0) << pack.result.err;
  ASSERT_EQ(pack.captured, beats);
  for (const std::string &beat : beats)
    EXPECT_TRUE(QelTest::read_ppm(build / ("beat-" + beat + ".ppm")) == whole_frame(beat)) << "beat " << beat;
}

// The fixed rate makes a run repeat itself: the same beats give the same pixels.
TEST_F(ProductionRun, ASecondRunShowsTheSameFramesBitForBit) {
  const std::vector<std::string> beats = beats_up_to("sphere");
  EXPECT_EQ(second->result.exit_code, 0) << second->result.err;
  ASSERT_EQ(second->captured, beats);
  for (const std::string &beat : beats)
    EXPECT_TRUE(QelTest::read_ppm(*second_dir / ("beat-" + beat + ".ppm")) == whole_frame(beat)) << "beat " << beat;
}

// What a viewer of the whole show sees of the character screen: the harness's samples of
// every frame, with the first frame at or after a beat.
struct ScreenRecord {
  std::vector<QelTest::ScreenSamples> frames;
  const std::vector<float> &beats;

  const QelTest::ScreenSamples &at(float beat) const {
    const auto found = std::lower_bound(beats.begin(), beats.end(), beat);
    return frames[std::min<std::size_t>(found - beats.begin(), frames.size() - 1)];
  }
};

// A section and what it must show, averaged over its frames at whole beats: coverage, the
// share of the cells' area that differs from the paper, and motion, the share that
// differs from the frame one beat later. Each threshold lies below what the show measured
// (in the comment), and above what the sections showed when their effects moved mostly
// blank cells.
struct SectionLook {
  const char *name;
  float start, end;
  double coverage, motion;
};
const SectionLook section_looks[] = {
    {"title", 0, 32, 0.15, 0.01},         // measured 0.242, 0.045
    {"bars", 32, 104, 0.35, 0.15},        // 0.500, 0.321; with blank cells 0.059, 0.048
    {"sphere", 104, 176, 0.30, 0.08},     // 0.547, 0.174; 0.034, 0.026
    {"vortex", 176, 248, 0.15, 0.10},     // 0.235, 0.224; 0.064, 0.007
    {"greetings", 248, 312, 0.12, 0.04},  // 0.159, 0.079; 0.035, 0.048
    {"pictures", 312, 352, 0.35, 0.03},   // 0.508, 0.055
    {"ending", 352, 368, 0.05, 0.02},     // 0.107, 0.045
};
// Where the title picture stands whole, before the bars' picture turns in.
constexpr float title_standing[] = {24, 28};

TEST_F(ProductionRun, EverySectionFillsTheScreenAndKeepsItMoving) {
  ASSERT_TRUE(whole->ended);
  const ScreenRecord record{QelTest::read_screen_samples(*whole_dir / "screen"), whole->beats};
  ASSERT_EQ(record.frames.size(), whole->beats.size());
  std::map<std::string, double> measured;
  for (const SectionLook &section : section_looks) {
    double covered = 0, moved = 0;
    unsigned beats = 0;
    for (float beat = section.start; beat + 1 <= section.end; ++beat, ++beats) {
      covered += QelTest::coverage(record.at(beat));
      moved += QelTest::change(record.at(beat), record.at(beat + 1));
    }
    covered /= beats;
    moved /= beats;
    measured[section.name] = covered;
    std::printf("%-10s coverage %.3f motion %.3f\n", section.name, covered, moved);
    EXPECT_GE(covered, section.coverage) << section.name;
    EXPECT_GE(moved, section.motion) << section.name;
  }
  // The two effects that gather cells into shapes show at least as much as the title
  // picture (0.067).
  double title = 0;
  for (float beat = title_standing[0]; beat < title_standing[1]; ++beat)
    title += QelTest::coverage(record.at(beat)) / (title_standing[1] - title_standing[0]);
  EXPECT_GE(measured["vortex"], title);
  EXPECT_GE(measured["greetings"], title);
}

// The sphere bends the flat screen into its ball (104-120) and back (152-164), then holds
// the flat screen until the cascade at 168. While it shrinks and grows no cell stands past
// the picture's edge, as a surface scrolled by part of a cell does where it wraps; once it
// is flat again every cell stands where it stood when the sphere began: the picture's own
// layout, which the cascade's reset keeps. (In its flight between, the pulse carries the
// ball's rim past the room its radius leaves it to bounce in.)
constexpr float sphere_start = 104;
const float sphere_shrinking_and_growing[][2] = {{104, 120}, {152, 168}};
const float sphere_flat[] = {164, 168};

TEST_F(ProductionRun, TheSphereStaysInsideThePictureAndPutsEveryCellBack) {
  ASSERT_TRUE(whole->ended);
  const ScreenRecord record{QelTest::read_screen_samples(*whole_dir / "screen"), whole->beats};
  ASSERT_EQ(record.frames.size(), whole->beats.size());
  const QelTest::ScreenSamples &start = record.at(sphere_start);
  double overhang = 0, moved = 0;
  float overhang_at = 0, moved_at = 0;
  for (std::size_t i = 0; i < record.frames.size(); ++i) {
    const float beat = whole->beats[i];
    const bool bending = std::any_of(std::begin(sphere_shrinking_and_growing), std::end(sphere_shrinking_and_growing),
                                     [&](const float(&span)[2]) { return beat >= span[0] && beat < span[1]; });
    if (bending && QelTest::overhang(record.frames[i]) > overhang) {
      overhang = QelTest::overhang(record.frames[i]);
      overhang_at = beat;
    }
    if (beat >= sphere_flat[0] && beat < sphere_flat[1] && QelTest::change(start, record.frames[i]) > moved) {
      moved = QelTest::change(start, record.frames[i]);
      moved_at = beat;
    }
  }
  EXPECT_EQ(overhang, 0.0) << "beat " << overhang_at << ": " << 100 * overhang
                           << " % of the border's first cell around the cells covered";
  EXPECT_EQ(moved, 0.0) << "beat " << moved_at << ": " << 100 * moved << " % of the cells' area differs from beat "
                        << sphere_start;
  std::printf("sphere shrinking and growing: largest overhang %.4f at beat %g; flat: largest change %.4f at beat %g\n",
              overhang, overhang_at, moved, moved_at);
}

// Sections hand over through cascades, fades and effects, so no frame brings or takes
// away much of what the one before showed: the bars' fastest frame brings 0.11 of the
// cells' area, the sunset's bottom half that once turned up at once 0.38. The ending's
// waves, which blank the end text in five steps, are the cut the timeline means.
const float intended_cuts[][2] = {{360, 362.5f}};
constexpr double largest_jump = 0.15;

TEST_F(ProductionRun, NoFrameJumpsFromTheOneBefore) {
  ASSERT_TRUE(whole->ended);
  const std::vector<QelTest::ScreenSamples> samples = QelTest::read_screen_samples(*whole_dir / "screen");
  ASSERT_EQ(samples.size(), whole->beats.size());
  QelTest::ColorNumbering numbering;
  std::vector<QelTest::ScreenColors> colors;
  for (const QelTest::ScreenSamples &frame : samples)
    colors.push_back(numbering.colors_of(frame));
  double largest = 0;
  float largest_at = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const float beat = whole->beats[i];
    const bool meant = std::any_of(std::begin(intended_cuts), std::end(intended_cuts),
                                   [&](const float(&cut)[2]) { return beat >= cut[0] && beat <= cut[1]; });
    const double step = QelTest::jump(colors[i - 1], colors[i]);
    if (!meant && step > largest) {
      largest = step;
      largest_at = beat;
    }
    EXPECT_TRUE(meant || step <= largest_jump) << "beat " << beat << ": " << 100 * step << " % of the cells' area";
  }
  std::printf("largest change from one frame to the next: %.3f at beat %g\n", largest, largest_at);
}

}  // namespace

}  // namespace production_run_test
}  // namespace
