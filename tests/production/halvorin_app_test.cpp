// The program "halvorin" from its command line to its end: what it reads at start-up, its
// name, and how it ends, run over copies of the run directory's data with short timelines.
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace halvorin_app_test {


namespace {

const std::string program = QelTest::binary_dir() + "/halvorin";

class HalvorinApp : public ::testing::Test {
protected:
  QelTest::ScratchDir dir;
  // No sound card on a build machine; Mesa's shader cache would write into the home.
  std::vector<std::string> env =
      QelTest::environment_with({{"ALSOFT_DRIVERS", "null"}, {"MESA_SHADER_CACHE_DISABLE", "true"}});

  // The run directory's data with the timeline given.
  void copy_data(const std::string &timeline) {
    QelTest::shell_output("cp -r '" + QelTest::binary_dir() + "/run/data' '" + dir.str() + "/data'");
    QelTest::write_bytes(dir / "data/halvorin.demo", timeline);
  }

  QelTest::ProgramResult run(const std::vector<std::string> &args, const std::string &path = program) {
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    return QelTest::run_program({path, argv, env, dir.str()});
  }

  // Plays a show of 200 s, longer than the driver waits for the program's end, through the
  // driver's steps, so that only they can end it in time. The program is a file of the
  // given name, which the window takes (the suite's tests share one X server).
  QelTest::ProgramResult drive(const std::string &name, const std::string &steps) {
    copy_data("segment 0 400 { flip_cascade { screen \"main_stage.screen\"; }; };\n");
    // A file of its own: the start-up command is recorded with links resolved.
    QelTest::shell_output("ln '" + program + "' '" + dir / name + "' 2>/dev/null || cp '" + program + "' '" +
                          dir / name + "'");
    QelTest::ProgramRun driver;
    driver.program = "/usr/bin/python3";
    driver.args = {"python3", QelTest::source_dir() + "/tests/demoscene/launcher_driver.py", dir / name, dir.str(), steps,
                   "--", "--windowed"};
    driver.env = env;
    return QelTest::run_program(driver);
  }
};

TEST_F(HalvorinApp, HelpAndUsageErrorsNeedNoDisplay) {
  std::erase_if(env, [](const std::string &e) { return e.starts_with("DISPLAY="); });
  struct Case {
    std::vector<std::string> args;
    const char *err_start;
  };
  const Case cases[] = {
      {{"--help"}, "Help for "},
      {{"--fullscreen", "--windowed"}, "--fullscreen and --windowed are exclusive\n"},
      {{"--colour"}, "Unknown option --colour\nUsage: "},
  };
  for (const Case &c : cases) {
    const QelTest::ProgramResult result = run(c.args);
    EXPECT_EQ(result.exit_code, 1) << c.args[0] << "\n" << result.err;
    EXPECT_TRUE(result.err.starts_with(c.err_start)) << c.args[0] << "\n" << result.err;
  }
}

TEST_F(HalvorinApp, ATimelineWithoutActionsEndsAtOnce) {
  copy_data("bpm 120;\n");
  // With "data" a pack beside it is never opened, whatever it holds.
  QelTest::write_bytes(dir / "hvr.qdp", "not a pack");
  const QelTest::ProgramResult result = run({"--windowed"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("ERROR: AddressSanitizer"), std::string::npos) << result.err;
}

TEST_F(HalvorinApp, TheExportedDirectoryIsSearchedAndRequired) {
  copy_data("bpm 120;\n");
  QelTest::shell_output("mv '" + dir.str() + "/data/halvorin.demo' '" + dir.str() + "/data/exported/'");
  QelTest::ProgramResult result = run({"--windowed"});
  EXPECT_EQ(result.exit_code, 0) << result.err;

  QelTest::shell_output("rm -r '" + dir.str() + "/data/exported'");
  result = run({"--windowed"});
  EXPECT_EQ(result.exit_code, 124);
  EXPECT_NE(result.err.find("An uncaught exception occurred."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("opendir"), std::string::npos) << result.err;
}

TEST_F(HalvorinApp, WithoutDataOrPackItEndsWithTheFileError) {
  const QelTest::ProgramResult result = run({"--windowed"});
  EXPECT_EQ(result.exit_code, 124);
  EXPECT_TRUE(result.err.starts_with("An uncaught exception occurred.\n")) << result.err;
  EXPECT_NE(result.err.find("hvr.qdp"), std::string::npos) << result.err;
}

TEST_F(HalvorinApp, TheWindowIsNamedAfterTheProgramsFile) {
  const QelTest::ProgramResult result = drive("demo", "window,close");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The driver found the window by the name "demo" and closed it.
  EXPECT_TRUE(result.out.starts_with("exit 0\n")) << result.out;
  EXPECT_EQ(result.out.find("error "), std::string::npos) << result.out;
}

TEST_F(HalvorinApp, EscEndsTheShow) {
  const QelTest::ProgramResult result = drive("halvorin-esc", "window,key:Escape");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("exit 0\n")) << result.out;
  EXPECT_EQ(result.out.find("error "), std::string::npos) << result.out;
}

TEST_F(HalvorinApp, AShortShowPlaysToItsEnd) {
  copy_data("segment 0 2 { flip_cascade { screen \"main_stage.screen\"; }; };\n"
            "instant 0 { use_stage { stage \"main_stage\"; view \"window\"; }; };\n");
  const QelTest::ProgramResult result = run({"--windowed", "--fps", "60"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("ERROR: AddressSanitizer"), std::string::npos) << result.err;
}

}  // namespace

}  // namespace halvorin_app_test
}  // namespace
