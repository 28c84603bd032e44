// The application frame runs once per process, so most cases run small programs from
// tests/core/programs and look at their exit code and output streams.
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/application.h"
#include "core/except.h"
#include "tests/support/subprocess.h"

namespace {
namespace application_test {

using QelTest::ProgramResult;
using QelTest::ProgramRun;
using QelTest::run_program;
using QelTest::test_program;

namespace {

const std::string report_head = "An uncaught exception occurred.\n";

ProgramResult run_frame(const std::vector<std::string> &args) {
  std::vector<std::string> argv{test_program("app_frame")};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program({test_program("app_frame"), argv, {}, {}});
}

// What app_frame's "info" scenario prints, one value per line after its key.
struct Info {
  std::string argv0, name, config, data, library;
};

Info parse_info(const std::string &out) {
  Info info;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end == std::string::npos ? out.size() : end + 1;
    std::size_t space = line.find(' ');
    std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "argv0") info.argv0 = value;
    else if (key == "name") info.name = value;
    else if (key == "config") info.config = value;
    else if (key == "data") info.data = value;
    else if (key == "library") info.library = value;
  }
  return info;
}

}  // namespace

TEST(ApplicationRun, WithoutRegisteredClassSaysSoAndReturns126) {
  ProgramResult r = run_program({test_program("app_none"), {"app_none"}, {}, {}});
  EXPECT_EQ(r.exit_code, 126);
  EXPECT_EQ(r.err, "Application::run called with no RegisteredApplication class!\n");
  EXPECT_EQ(r.out, "");
}

TEST(ApplicationRun, ExitCodeSurvivesAClosedStandardError) {
  ProgramRun none{test_program("app_none"), {"app_none"}, {}, {}, true};
  EXPECT_EQ(run_program(none).exit_code, 126);
  ProgramRun frame{test_program("app_frame"), {"app_frame", "throw", "lost"}, {}, {}, true};
  ProgramResult r = run_program(frame);
  EXPECT_EQ(r.exit_code, 124);
  EXPECT_EQ(r.out, "tick\ndestroyed\n");
}

struct ReportCase {
  const char *scenario;
  const char *message;
  const char *type;
  const char *what_lines;
};

// The expected lines follow "  what(): %s\n" for the first piece and ten spaces for
// each further non-empty piece; a message that splits into fewer than two pieces is
// printed whole.
const ReportCase report_cases[] = {
    {"throw", "one\ntwo", "std::runtime_error", "  what(): one\n          two\n"},
    {"throw", "single line", "std::runtime_error", "  what(): single line\n"},
    {"throw", "one\n", "std::runtime_error", "  what(): one\n\n"},
    {"throw", "a\n\nb\nc", "std::runtime_error", "  what(): a\n          b\n          c\n"},
    {"throw", "", "std::runtime_error", "  what(): \n"},
    {"throw-qel", "bad state", "Qel::invalid_state", "  what(): bad state\n"},
};

TEST(ApplicationRun, UncaughtErrorFromTickIsReportedAfterTheApplicationIsDeleted) {
  for (const ReportCase &c : report_cases) {
    ProgramResult r = run_frame({c.scenario, c.message});
    EXPECT_EQ(r.exit_code, 124) << c.message;
    EXPECT_EQ(r.err, report_head + "  type:   " + c.type + "\n" + c.what_lines) << c.message;
    EXPECT_EQ(r.out, "tick\ndestroyed\n") << c.message;
  }
}

TEST(ApplicationRun, UncaughtErrorFromTheConstructorLeavesNoApplicationToDelete) {
  ProgramResult r = run_frame({"throw-in-constructor"});
  EXPECT_EQ(r.exit_code, 124);
  EXPECT_EQ(r.err, report_head + "  type:   std::runtime_error\n  what(): cannot start\n");
  EXPECT_EQ(r.out, "");
}

TEST(ApplicationRun, UsageErrorPrintsMessageAndHelpAndReturns1) {
  ProgramResult r = run_frame({"usage"});
  EXPECT_EQ(r.exit_code, 1);
  // "%s\n%s\n" of the message and a two-line help text.
  EXPECT_EQ(r.err, "bad option --frobnicate\nUsage: app_frame [options]\n  --help\n");
  EXPECT_EQ(r.out, "");
}

struct ExitCase {
  const char *scenario;
  int code;
  const char *out;
};

const ExitCase exit_cases[] = {
    {"exit-first", 3, "tick\ndestroyed\n"},
    // exit(9) then exit(3) in the third tick: the loop runs until exit, the last code wins.
    {"exit-third", 3, "tick\ntick\ntick\ndestroyed\n"},
    // exit(5) in the constructor does not stop main from ticking once; that tick exits 7.
    {"exit-before-main", 7, "tick\ndestroyed\n"},
};

TEST(ApplicationRun, ExitEndsTheLoopAfterTheCurrentTick) {
  for (const ExitCase &c : exit_cases) {
    ProgramResult r = run_frame({c.scenario});
    EXPECT_EQ(r.exit_code, c.code) << c.scenario;
    EXPECT_EQ(r.out, c.out) << c.scenario;
    EXPECT_EQ(r.err, "") << c.scenario;
  }
}

TEST(ApplicationRun, ErrorReporterThatHandlesTheErrorSuppressesTheReport) {
  ProgramResult r = run_frame({"reporter", "boom"});
  EXPECT_EQ(r.exit_code, 124);
  EXPECT_EQ(r.out, "tick\nreported: boom\ndestroyed\n");
  EXPECT_EQ(r.err, "");

  r = run_frame({"reporter-declines", "boom"});
  EXPECT_EQ(r.exit_code, 124);
  EXPECT_EQ(r.out, "tick\nreported: boom\ndestroyed\n");
  EXPECT_EQ(r.err, report_head + "  type:   std::runtime_error\n  what(): boom\n");
}

TEST(ApplicationRun, OnceOnlyOperationsThrowAlreadyCalled) {
  for (const char *scenario : {"second-app", "second-startup-info"}) {
    ProgramResult r = run_frame({scenario});
    std::string what = std::string(scenario) == "second-app" ? "Application::Application"
                                                             : "Application::set_startup_info";
    EXPECT_EQ(r.exit_code, 124) << scenario;
    EXPECT_EQ(r.err, report_head + "  type:   Qel::already_called\n  what(): " + what + "\n") << scenario;
    EXPECT_EQ(r.out, "tick\ndestroyed\n") << scenario;
  }
}

TEST(ApplicationRun, SecondRegisteredClassEndsTheProgramDuringStartUp) {
  ProgramResult r = run_program({test_program("app_two_starters"), {"app_two_starters"}, {}, {}});
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_NE(r.err.find("Application::Starter::Starter"), std::string::npos) << r.err;
}

TEST(ApplicationRun, CaughtSignalReachesTheCurrentApplication) {
  ProgramResult r = run_frame({"signal"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "tick\nsignal " + std::to_string(SIGUSR1) + "\ndestroyed\n");
}

TEST(ApplicationRun, CallbackGetsTheDataOnceTheApplicationExists) {
  std::string program = test_program("app_callback_main");
  ProgramResult r = run_program({program, {program, "plain"}, {}, {}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "created\ncallback data\ntick\ndestroyed\n");
  EXPECT_EQ(r.err, "");

  r = run_program({program, {program, "usage"}, {}, {}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bad option\nUsage: app [options]\n");

  r = run_program({program, {program, "throw"}, {}, {}});
  EXPECT_EQ(r.exit_code, 124);
  EXPECT_EQ(r.out, "created\ncallback data\ndestroyed\n");
  EXPECT_EQ(r.err, report_head + "  type:   std::runtime_error\n  what(): callback failed\n");
}

// The start-up command as the frame records it, from a scratch directory with:
//   qelapp      a file the search must not find through an empty PATH element
//   d1/         nothing
//   d2/qelapp   a copy of the program
//   d3/qelapp   a symbolic link to the program
//   loop        a symbolic link to itself
class StartupCommand : public ::testing::Test {
protected:
  void SetUp() override {
    QelTest::copy_file(test_program("app_frame"), dir / "qelapp");
    QelTest::make_directory(dir / "d1");
    QelTest::make_directory(dir / "d2");
    QelTest::make_directory(dir / "d3");
    QelTest::copy_file(test_program("app_frame"), dir / "d2/qelapp");
    QelTest::make_symbolic_link(test_program("app_frame"), dir / "d3/qelapp");
    QelTest::make_symbolic_link("loop", dir / "loop");
  }

  ProgramResult run_as(const std::string &argv0, const std::string &path) {
    return run_program({test_program("app_frame"), {argv0, "info"}, QelTest::environment_with("PATH", path),
                        dir.str()});
  }

  QelTest::ScratchDir dir;
};

TEST_F(StartupCommand, BareNameIsSearchedAlongPathSkippingEmptyElements) {
  ProgramResult r = run_as("qelapp", "::" + (dir / "d1") + ":" + (dir / "d2") + ":" + (dir / "d3"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Info info = parse_info(r.out);
  EXPECT_EQ(info.argv0, dir / "d2/qelapp");
  EXPECT_EQ(info.name, "qelapp");
}

TEST_F(StartupCommand, SymbolicLinkFoundAlongPathIsResolved) {
  ProgramResult r = run_as("qelapp", dir / "d1" + ":" + (dir / "d3"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Info info = parse_info(r.out);
  EXPECT_EQ(info.argv0, QelTest::system_real_path(test_program("app_frame")));
  EXPECT_EQ(info.name, "app_frame");
}

struct CommandCase {
  const char *argv0;
  const char *want;  // below the scratch directory, which is the current one
  const char *name;
};

const CommandCase command_cases[] = {
    {"sub/app", "/sub/app", "app"},        // relative with '/': not searched
    {"./d2/../d1/app", "/d1/app", "app"},  // made absolute, ".." gone
    {"", "/application", "application"},   // no command at all
    {"nosuch", "/nosuch", "nosuch"},       // a bare name that no PATH directory holds
};

TEST_F(StartupCommand, OtherCommandsResolveAgainstTheCurrentDirectory) {
  for (const CommandCase &c : command_cases) {
    ProgramResult r = run_as(c.argv0, dir / "d1");
    ASSERT_EQ(r.exit_code, 0) << c.argv0 << ": " << r.err;
    Info info = parse_info(r.out);
    EXPECT_EQ(info.argv0, dir.str() + c.want) << c.argv0;
    EXPECT_EQ(info.name, c.name) << c.argv0;
  }
}

TEST_F(StartupCommand, CommandThatCannotBeResolvedIsReportedLikeAnUncaughtError) {
  ProgramResult r = run_as("loop/app", dir / "d1");
  EXPECT_EQ(r.exit_code, 124);
  EXPECT_EQ(r.err, report_head + "  type:   std::runtime_error\n  what(): too many symbolic links\n");
  EXPECT_EQ(r.out, "");
}

struct InstallCase {
  const char *program_dir;
  const char *config, *data, *library;
};

// The program is run as <program_dir>/demo, so the application is named demo. None of
// these directories holds a file named demo, so real_path keeps the command as it is.
const InstallCase install_cases[] = {
    {"/usr/bin", "/etc", "/usr/share/demo", "/usr/lib/demo"},
    {"/usr/local/bin", "/usr/local/etc", "/usr/local/share/demo", "/usr/local/lib/demo"},
    {"/opt/demo/sbin", "/opt/demo/etc", "/opt/demo/share/demo", "/opt/demo/lib/demo"},
    {"/x/Demo.app/Contents/MacOS", "/x/Demo.app/Contents/MacOS", "/x/Demo.app/Contents/Resources",
     "/x/Demo.app/Contents/MacOS"},
    {"/home/u/demo", "/home/u/demo", "/home/u/demo", "/home/u/demo"},
    {"/opt/demo/BIN", "/opt/demo/BIN", "/opt/demo/BIN", "/opt/demo/BIN"},
};

TEST(InstallationDirectories, FollowTheProgramsLayout) {
  for (const InstallCase &c : install_cases) {
    std::string command = std::string(c.program_dir) + "/demo";
    ProgramResult r = run_program({test_program("app_frame"), {command, "info"}, {}, {}});
    ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
    Info info = parse_info(r.out);
    EXPECT_EQ(info.argv0, command);
    EXPECT_EQ(info.name, "demo");
    EXPECT_EQ(info.config, c.config) << command;
    EXPECT_EQ(info.data, c.data) << command;
    EXPECT_EQ(info.library, c.library) << command;
  }
}

TEST(InstallationDirectories, UseTheApplicationsOwnName) {
  ProgramResult r = run_program({test_program("app_frame"), {"/usr/bin/demo", "named", "Custom"}, {}, {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Info info = parse_info(r.out);
  EXPECT_EQ(info.name, "Custom");
  EXPECT_EQ(info.data, "/usr/share/Custom");
  EXPECT_EQ(info.library, "/usr/lib/Custom");
}

// No start-up command is ever recorded in this test program.
namespace {
class BareApp : public Qel::Application {
public:
  explicit BareApp(const std::string &name) : Application(name) {}
};
}  // namespace

TEST(Application, NameNeedsAStartupCommandOrAnExplicitName) {
  EXPECT_EQ(Qel::Application::get_argv0(), nullptr);
  try {
    BareApp app("");
    FAIL() << "constructed without a name";
  } catch (const Qel::invalid_state &) {
    FAIL() << "not a state error of the frame";
  } catch (const std::logic_error &error) {
    EXPECT_STREQ(error.what(), "Application::Application");
  }
  BareApp app("given");
  EXPECT_EQ(Qel::Application::get_name(), "given");
}

}  // namespace application_test
}  // namespace
