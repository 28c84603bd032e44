/*
 * Tests the demo launcher in three ways: parse_size on accepted and rejected window sizes, the
 * countdown's rounding, and whole runs of launcher_app. Full runs go through launcher_driver.py
 * under an X server of their own. The driver prints "exit", "size" and "error" lines, then the
 * program's standard error after a "stderr:" line, and launch parses these into a LaunchResult.
 * The application also writes a log of timed events to dir, which read_log sums up after the run.
 * A test changes the environment with set_env before calling launch, because launch hands env over
 * as it stands.
 */
#include <gtest/gtest.h>

#include "demoscene/launcher.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <unistd.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace launcher_test {


namespace {

using Qel::DemoScene::LauncherBase;

// One text for parse_size, with the width and height it must give or the exact message it must
// throw.
struct SizeCase {
  const char *text;
  unsigned width;
  unsigned height;
  const char *error;  // what a rejected text throws; nullptr when accepted
};

// The message parse_size throws for text that is not digits x digits, and also for a side of zero,
// as the table below shows.
const char *const malformed = "Options::parse_size";

// Accepted texts include leading zeros and 4294967295, the largest 32-bit value. Rejected ones
// cover a third part, a lone number, an upper-case X, a missing side, spaces and signs.
// "4294967296x1x2" gets the malformed message, not the conversion one, so the shape is checked
// before any number is converted.
const SizeCase size_cases[] = {
    {"1024x768", 1024, 768, nullptr},
    {"1x1", 1, 1, nullptr},
    {"007x0010", 7, 10, nullptr},
    {"4294967295x1", 4294967295u, 1, nullptr},
    {"1x4294967295", 1, 4294967295u, nullptr},
    {"800x600x2", 0, 0, malformed},
    {"800", 0, 0, malformed},
    {"1024X768", 0, 0, malformed},
    {"x768", 0, 0, malformed},
    {" 1024x768", 0, 0, malformed},
    {"1024x768 ", 0, 0, malformed},
    {"-1x768", 0, 0, malformed},
    {"+1x768", 0, 0, malformed},
    {"4294967296x1x2", 0, 0, malformed},
    // Digits x digits, but a number past 32 bits: the conversion's own message.
    {"4294967296x1", 0, 0, "conversion of '4294967296' to 32-bit integer"},
    {"1x4294967296", 0, 0, "conversion of '4294967296' to 32-bit integer"},
    {"99999999999999999999x1", 0, 0, "conversion of '99999999999999999999' to 32-bit integer"},
    // The X server refuses a window without area.
    {"0x600", 0, 0, malformed},
    {"600x0", 0, 0, malformed},
    {"0x0", 0, 0, malformed},
};

// Each case starts from a fresh WindowOptions. A rejected text must leave the default 640 x 480
// untouched, so parse_size must not write either side before the whole text has passed.
TEST(LauncherOptions, ParseSizeTakesDigitsXDigits) {
  for (const SizeCase &c : size_cases) {
    Qel::Graphics::WindowOptions opts;
    if (!c.error) {
      LauncherBase::Options::parse_size(c.text, opts);
      EXPECT_EQ(opts.width, c.width) << c.text;
      EXPECT_EQ(opts.height, c.height) << c.text;
    } else {
      // If parse_size returns, ADD_FAILURE records it and the loop goes on. Any std::exception
      // thrown has its message compared exactly.
      try {
        LauncherBase::Options::parse_size(c.text, opts);
        ADD_FAILURE() << c.text << " was accepted";
      } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), c.error) << c.text;
      }
      EXPECT_EQ(opts.width, 640u) << c.text;
      EXPECT_EQ(opts.height, 480u) << c.text;
    }
  }
}

// A second is 1000000 units of Duration, and the count rounds up. For example, 4000001 is just
// past four seconds and shows 5, 4000000 shows 4, and a single unit left still shows 1.
TEST(LauncherOptions, TheCountdownShowsTheRemainingSecondsRoundedUp) {
  const std::pair<Qel::Time::Duration, int> cases[] = {
      {5000000, 5}, {4000001, 5}, {4000000, 4}, {3999999, 4}, {1000000, 1}, {1, 1},
  };
  for (auto [remaining, shown] : cases)
    EXPECT_EQ(LauncherBase::countdown_seconds(remaining), shown) << remaining;
}

// Test drivers poll the server with clients that come and go while the program under test
// starts: its connection must not meet the reset a server makes when its last client leaves.
TEST(OwnXServer, TakesAClientRightAfterTheLastOneLeft) {
  // The script opens and closes the default display 2000 times through libX11 and prints how many
  // attempts were refused. The test expects "0".
  const char *opens =
      "import ctypes\n"
      "x = ctypes.cdll.LoadLibrary('libX11.so.6')\n"
      "x.XOpenDisplay.restype = ctypes.c_void_p\n"
      "x.XCloseDisplay.argtypes = [ctypes.c_void_p]\n"
      "refused = 0\n"
      "for _ in range(2000):\n"
      "    display = x.XOpenDisplay(None)\n"
      "    if display:\n"
      "        x.XCloseDisplay(display)\n"
      "    else:\n"
      "        refused += 1\n"
      "print(refused)\n";
  const QelTest::ProgramResult result =
      QelTest::run_program(QelTest::on_own_x_server("640x480x24", {"python3", "-c", opens}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "0\n") << "connections refused";
}

// What launch reads from the driver. exit_code stays -1 when no "exit" line came, sizes holds one
// pair per "size" step, error is the driver's own error line, and err is the program's standard
// error.
struct LaunchResult {
  int exit_code = -1;
  std::vector<std::pair<unsigned, unsigned>> sizes;
  std::string error;
  std::string err;
};

// One logged frame: when it happened and the demo's beat after it.
struct Frame {
  long long time;
  float beat;
};

// Runs the test application through the driver script under an X server of its own, so that
// the desktop has the size the launcher's rules need, with the steps of the driver.
class LauncherRun : public testing::Test {
protected:
  QelTest::ScratchDir dir;
  // The environment handed to every program the fixture runs. SetUp fills it and set_env edits it.
  std::vector<std::string> env;

  void SetUp() override {
    // "data" with the launch screen's font and technique.
    QelTest::shell_output("python3 '" + QelTest::source_dir() + "/tests/fixtures/make-ui-font.py' '" + dir.str() + "'");
    // No sound card on a build machine: OpenAL's null output, unless a test chooses another.
    // Mesa's shader cache would write into the home directory from a thread of its own.
    env = QelTest::environment_with(
        {{"QEL_TEST_LOG", dir / "log"}, {"ALSOFT_DRIVERS", "null"}, {"MESA_SHADER_CACHE_DISABLE", "true"}});
  }

  // Drops every earlier "name=" entry before adding the new one, so a variable appears once.
  void set_env(const std::string &name, const std::string &value) {
    std::erase_if(env, [&](const std::string &e) { return e.starts_with(name + "="); });
    env.push_back(name + "=" + value);
  }

  // steps is the driver's comma-separated list, such as "window,size,frames:1,size,key:Escape".
  // args follow "--" and go to the application. The screen gets depth 24 added, as in
  // "1920x1080x24". The driver must exit 0 and report no error, whatever the application itself
  // returned.
  LaunchResult launch(const std::string &screen, const std::string &steps, const std::vector<std::string> &args) {
    std::vector<std::string> command = {"python3", QelTest::source_dir() + "/tests/demoscene/launcher_driver.py",
                                        QelTest::test_program("launcher_app"), dir.str(), steps, "--"};
    command.insert(command.end(), args.begin(), args.end());
    QelTest::ProgramRun program = QelTest::on_own_x_server(screen + "x24", command);
    program.env = env;
    const QelTest::ProgramResult result = QelTest::run_program(program);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    LaunchResult run;
    std::istringstream out(result.out);
    std::string line;
    while (std::getline(out, line)) {
      // The application's exit code as the driver reports it; "exit 0" gives 0 via substr(5).
      if (line.starts_with("exit "))
        run.exit_code = std::stoi(line.substr(5));
      else if (line.starts_with("size ")) {
        std::istringstream size(line.substr(5));
        unsigned width = 0, height = 0;
        size >> width >> height;
        run.sizes.emplace_back(width, height);
      } else if (line.starts_with("error "))
        run.error = line.substr(6);
      else if (line == "stderr:") {
        std::ostringstream rest;
        rest << out.rdbuf();
        run.err = rest.str();
      }
    }
    EXPECT_EQ(run.error, "") << run.err;
    return run;
  }

  // The application's log: its start, the demo's creation, the launcher's ticks before it
  // (and when the last of them began) and every frame.
  struct Log {
    long long start = 0;
    std::vector<long long> demos;
    // Only ticks logged before the first "demo" event are counted; the later ones are skipped.
    int ticks_before_demo = 0;
    long long last_tick_before_demo = 0;
    std::vector<Frame> frames;
  };

  Log read_log() const {
    Log log;
    std::istringstream in(QelTest::read_bytes(dir / "log"));
    std::string event;
    long long time = 0;
    float beat = 0;
    // Every log line holds an event name, a time and a beat. Any event other than start, demo or
    // tick counts as a frame.
    while (in >> event >> time >> beat) {
      if (event == "start")
        log.start = time;
      else if (event == "demo")
        log.demos.push_back(time);
      else if (event == "tick") {
        if (log.demos.empty()) {
          ++log.ticks_before_demo;
          log.last_tick_before_demo = time;
        }
      }
      else
        log.frames.push_back({time, beat});
    }
    return log;
  }
};

// Standard error without a sanitizer's report.
void expect_clean(const LaunchResult &run) {
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  // A GL error report in standard error fails the run as well.
  EXPECT_EQ(run.err.find("GL error"), std::string::npos) << run.err;
}

// A command line, the exit code it must give, and the text its standard error must start with.
struct CommandLineCase {
  std::vector<std::string> args;
  int exit_code;
  std::string err_start;
};

// Errors the option parser reports itself exit with 1, and many are followed by a usage text. A
// bad size escapes as an uncaught exception: the run exits with 124 and prints the exception's
// type and message, so lexical_error and invalid_argument stay apart.
const CommandLineCase command_line_cases[] = {
    {{"-f", "-w"}, 1, "--fullscreen and --windowed are exclusive\n\n"},
    {{"-w", "-f"}, 1, "--fullscreen and --windowed are exclusive\n\n"},
    {{"--windowed=800x600x2"}, 124, "An uncaught exception occurred.\n  type:   std::invalid_argument\n  what(): Options::parse_size\n"},
    {{"--windowed=800"}, 124, "An uncaught exception occurred.\n  type:   std::invalid_argument\n  what(): Options::parse_size\n"},
    {{"--windowed=1024X768"}, 124, "An uncaught exception occurred.\n  type:   std::invalid_argument\n  what(): Options::parse_size\n"},
    {{"--windowed=0x600"}, 124, "An uncaught exception occurred.\n  type:   std::invalid_argument\n  what(): Options::parse_size\n"},
    {{"--windowed=4294967296x1"}, 124, "An uncaught exception occurred.\n  type:   Qel::lexical_error\n  what(): conversion of '4294967296' to 32-bit integer\n"},
    {{"--windowed=1x4294967296"}, 124, "An uncaught exception occurred.\n  type:   Qel::lexical_error\n  what(): conversion of '4294967296' to 32-bit integer\n"},
    {{"--fullscreen=4294967296x1"}, 124, "An uncaught exception occurred.\n  type:   Qel::lexical_error\n  what(): conversion of '4294967296' to 32-bit integer\n"},
    {{"--windowed=4294967296x1x2"}, 124, "An uncaught exception occurred.\n  type:   std::invalid_argument\n  what(): Options::parse_size\n"},
    {{"--help"}, 1, "Help for "},
    {{"--fps", "abc"}, 1, "Invalid argument for --fps (conversion of 'abc' to "},
    {{"--fps", "-5"}, 1, "Invalid argument for --fps (out of range)\nUsage: "},
    {{"--fps", "nan"}, 1, "Invalid argument for --fps (conversion of 'nan' to "},
    {{"--fps", "inf"}, 1, "Invalid argument for --fps (conversion of 'inf' to "},
    {{"--fps", "1e-30"}, 1, "Invalid argument for --fps (out of range)\nUsage: "},
    {{"--fps", "2000000"}, 1, "Invalid argument for --fps (out of range)\nUsage: "},
    {{"--fps"}, 1, "--fps requires an argument\nUsage: "},
    {{"--colour"}, 1, "Unknown option --colour\nUsage: "},
};

// Each ends before the display is opened, so none needs an X server.
TEST_F(LauncherRun, BadCommandLinesEndWithTheirErrorsWithoutADisplay) {
  // With DISPLAY removed, a run that reached the display would fail differently, so matching codes
  // and messages show that each case ended earlier. Each run starts directly in dir, without the
  // driver or an X server.
  std::erase_if(env, [](const std::string &e) { return e.starts_with("DISPLAY="); });
  for (const CommandLineCase &c : command_line_cases) {
    std::vector<std::string> args = {QelTest::test_program("launcher_app")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const QelTest::ProgramResult result = QelTest::run_program({args[0], args, env, dir.str()});
    EXPECT_EQ(result.exit_code, c.exit_code) << args[1] << "\n" << result.err;
    EXPECT_TRUE(result.err.starts_with(c.err_start)) << args[1] << "\n" << result.err;
  }
}

// The help text goes to standard error, and each phrase must appear in it somewhere.
TEST_F(LauncherRun, HelpNamesEveryOption) {
  const QelTest::ProgramResult result = QelTest::run_program(
      {QelTest::test_program("launcher_app"), {"launcher_app", "--help"}, env, dir.str()});
  for (const char *help : {"Start in fullscreen mode", "Start in windowed mode without delay", "Disable music playback",
                           "Run at NUM fps", "Disable vertical sync", "--fullscreen[=SIZE]", "--fps=NUM"})
    EXPECT_NE(result.err.find(help), std::string::npos) << help << "\n" << result.err;
}

// On a 1920x1080 desktop the launcher opens a 1280x720 window, counts down, then fills the screen.
// The demo is made at least five seconds (5000000) after the start, after at least one launcher
// tick. The first frame comes at least a second after the last tick before the demo.
TEST_F(LauncherRun, TheCountdownGoesFullScreenAndSettlesForASecond) {
  const LaunchResult run = launch("1920x1080", "window,size,frames:1,size,key:Escape", {});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.sizes.size(), 2u);
  EXPECT_EQ(run.sizes[0], std::make_pair(1280u, 720u));
  EXPECT_EQ(run.sizes[1], std::make_pair(1920u, 1080u));
  const Log log = read_log();
  ASSERT_EQ(log.demos.size(), 1u);
  ASSERT_FALSE(log.frames.empty());
  EXPECT_GE(log.demos[0] - log.start, 5000000);
  EXPECT_GT(log.ticks_before_demo, 0);
  // The second counts from the switch to full screen, within that tick and just before the
  // demo is made.
  EXPECT_GE(log.frames[0].time - log.last_tick_before_demo, 1000000);
  expect_clean(run);
}

// A desktop larger than Full HD gets a 1920x1080 window. Escape during the countdown exits with 0,
// and no demo is ever made.
TEST_F(LauncherRun, ALargerDesktopGetsAFullHdWindowAndEscDuringTheCountdownEndsAtOnce) {
  const LaunchResult run = launch("2560x1440", "window,size,key:Escape", {});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.sizes.size(), 1u);
  EXPECT_EQ(run.sizes[0], std::make_pair(1920u, 1080u));
  EXPECT_TRUE(read_log().demos.empty());
  expect_clean(run);
}

// The first Return ends the countdown early: the demo is made within five seconds and the window
// stays 1280x720. The second Return changes nothing, since only one size is ever reported. Frames
// start within a second of the demo, so staying windowed skips the settling second.
TEST_F(LauncherRun, EnterDuringTheCountdownStaysInTheWindowAndLaterDoesNothing) {
  const LaunchResult run = launch("1920x1080", "window,key:Return,frames:2,key:Return,frames:4,size,key:Escape", {});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.sizes.size(), 1u);
  EXPECT_EQ(run.sizes[0], std::make_pair(1280u, 720u));
  const Log log = read_log();
  ASSERT_EQ(log.demos.size(), 1u);
  EXPECT_LT(log.demos[0] - log.start, 5000000);
  ASSERT_FALSE(log.frames.empty());
  EXPECT_LT(log.frames[0].time - log.demos[0], 1000000);
  expect_clean(run);
}

// QEL_TEST_BEATS is 1 and the steps press no key, so the exit must come from the timeline itself,
// after the last frame reached beat 1. --windowed skips the countdown: no ticks come before the
// demo.
TEST_F(LauncherRun, WindowedStartsAtOnceAndTheTimelinesEndExits) {
  set_env("QEL_TEST_BEATS", "1");
  const LaunchResult run = launch("1920x1080", "window,size", {"--windowed"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.sizes.size(), 1u);
  EXPECT_EQ(run.sizes[0], std::make_pair(1280u, 720u));
  const Log log = read_log();
  ASSERT_EQ(log.demos.size(), 1u);
  EXPECT_EQ(log.ticks_before_demo, 0);
  ASSERT_FALSE(log.frames.empty());
  EXPECT_LT(log.frames[0].time - log.demos[0], 1000000);
  EXPECT_GE(log.frames.back().beat, 1.0f);
  expect_clean(run);
}

// The given size is taken exactly. The "close" step's request alone ends the run with 0.
TEST_F(LauncherRun, AWindowedSizeIsTakenAndTheWindowManagersCloseRequestExits) {
  const LaunchResult run = launch("1920x1080", "window,frames:1,size,close", {"--windowed=1024x768"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.sizes.size(), 1u);
  EXPECT_EQ(run.sizes[0], std::make_pair(1024u, 768u));
  expect_clean(run);
}

// The "mode" step switches the desktop's monitor to 1280x720 before the window appears. A
// full-screen start still waits at least a second between the demo's creation and its first frame.
TEST_F(LauncherRun, AFullScreenSizeSwitchesTheDesktopsMonitorToIt) {
  const LaunchResult run = launch("1920x1080", "mode:1280x720,window,frames:1,size,key:Escape", {"--fullscreen=1280x720"});
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.sizes.size(), 1u);
  EXPECT_EQ(run.sizes[0], std::make_pair(1280u, 720u));
  const Log log = read_log();
  ASSERT_FALSE(log.frames.empty());
  EXPECT_GE(log.frames[0].time - log.demos.at(0), 1000000);
  expect_clean(run);
}

// OpenAL's wave driver writes its output file only when the program opens sound output. Each round
// points alsoft.conf at a differently named file, so the file from the music round cannot answer
// for the silent one.
TEST_F(LauncherRun, MusicOpensTheSoundOutputUnlessSwitchedOff) {
  set_env("QEL_TEST_BEATS", "0.5");
  set_env("ALSOFT_DRIVERS", "wave");
  for (bool music : {true, false}) {
    const std::string wave = dir / (music ? "music.wav" : "silence.wav");
    QelTest::write_bytes(dir / "alsoft.conf", "[wave]\nfile = " + wave + "\n");
    set_env("ALSOFT_CONF", dir / "alsoft.conf");
    std::vector<std::string> args = {"--windowed"};
    if (!music)
      args.push_back("--no-music");
    const LaunchResult run = launch("1280x1024", "", args);
    EXPECT_EQ(run.exit_code, 0) << music;
    EXPECT_EQ(access(wave.c_str(), F_OK) == 0, music) << wave;
    expect_clean(run);
  }
}

// The demo's clock after each frame, from the log's beats at 120 beats per minute.
std::vector<long long> beat_times(const std::vector<Frame> &frames) {
  std::vector<long long> times;
  for (const Frame &f : frames)
    times.push_back(std::llround(f.beat * 500000.0));
  return times;
}

// At --fps 60 each frame advances the demo by 16666 (1000000 / 60, rounded down); the 2 of slack
// covers the beat's float rounding. Each frame's wall-clock gap may fall short of that by up to
// 1000, but the whole run must take at least the time it stands for.
TEST_F(LauncherRun, AFixedRateStepsEveryFrameByOneIntervalAndWaitsForIt) {
  set_env("QEL_TEST_BEATS", "0.5");
  const LaunchResult run = launch("1280x1024", "", {"--windowed", "--fps", "60"});
  EXPECT_EQ(run.exit_code, 0);
  const Log log = read_log();
  ASSERT_GE(log.frames.size(), 15u);
  const std::vector<long long> times = beat_times(log.frames);
  EXPECT_EQ(times[0], 0);
  for (std::size_t i = 1; i < log.frames.size(); ++i) {
    EXPECT_NEAR(times[i] - times[i - 1], 16666, 2) << i;
    EXPECT_GE(log.frames[i].time - log.frames[i - 1].time, 16666 - 1000) << i;
  }
  EXPECT_GE(log.frames.back().time - log.frames.front().time, 16666LL * (log.frames.size() - 1));
  expect_clean(run);
}

// The demo steps as at a fixed rate but does not wait. QEL_TEST_BEATS 2 is one second at 120 beats
// per minute, enough for 60 frames.
TEST_F(LauncherRun, WithoutVsyncAFixedRateDoesNotWait) {
  set_env("QEL_TEST_BEATS", "2");
  const LaunchResult run = launch("1280x1024", "", {"--windowed", "--fps", "60", "--no-vsync"});
  EXPECT_EQ(run.exit_code, 0);
  const Log log = read_log();
  ASSERT_GE(log.frames.size(), 60u);
  const std::vector<long long> times = beat_times(log.frames);
  for (std::size_t i = 1; i < log.frames.size(); ++i)
    EXPECT_NEAR(times[i] - times[i - 1], 16666, 2) << i;
  // Sixty steps of the demo took less wall-clock time than they stand for.
  EXPECT_LT(log.frames.back().time - log.frames.front().time, 16666LL * (log.frames.size() - 1));
  expect_clean(run);
}

// With a rate of 0 the demo's time between the first and last frames must match the wall-clock
// time between them to within 20000 microseconds.
TEST_F(LauncherRun, ARateOfZeroRunsInRealTime) {
  set_env("QEL_TEST_BEATS", "0.5");
  const LaunchResult run = launch("1280x1024", "", {"--windowed", "--fps", "0"});
  EXPECT_EQ(run.exit_code, 0);
  const Log log = read_log();
  ASSERT_GE(log.frames.size(), 2u);
  const std::vector<long long> times = beat_times(log.frames);
  // The demo's time follows the wall clock, which the log reads a little after the demo.
  const long long wall = log.frames.back().time - log.frames.front().time;
  EXPECT_NEAR(times.back() - times.front(), wall, 20000);
  expect_clean(run);
}

}  // namespace

}  // namespace launcher_test
}  // namespace
