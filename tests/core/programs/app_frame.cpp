// An application whose behaviour the tests choose with argv[1]; it reports on standard
// output what the frame did to it (the frame itself writes only to standard error).
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/application.h"
#include "core/error_reporter.h"
#include "core/except.h"
#include "fs/locations.h"

namespace {

// Prints each exception it is asked about on standard output and answers with the flag given at
// construction, so tests see both a handled and a declined report.
class PrintingReporter : public Qel::Debug::ErrorReporter {
public:
  explicit PrintingReporter(bool handles) : handles(handles) {}
  bool report_uncaught_exception(const std::exception &error) override {
    std::printf("reported: %s\n", error.what());
    std::fflush(stdout);
    return handles;
  }

private:
  bool handles;
};

// Built from tick in the "second-app" scenario, so the tests can see what the frame does with a
// second application object.
class OtherApp : public Qel::Application {
public:
  OtherApp() : Application("other") {}
};

// Returns argv[i], or an empty string when fewer arguments were given, so a missing argument is
// never read past argc.
std::string arg(int argc, char **argv, int i) {
  return i < argc ? argv[i] : "";
}

}  // namespace

class FrameApp : public Qel::RegisteredApplication<FrameApp> {
public:
  // The name given to the base is argv[2] only in the "named" scenario and empty otherwise;
  // scenario and detail keep argv[1] and argv[2] for tick.
  FrameApp(int argc, char **argv)
      : RegisteredApplication(arg(argc, argv, 1) == "named" ? arg(argc, argv, 2) : ""),
        scenario(arg(argc, argv, 1)), detail(arg(argc, argv, 2)) {
    if (scenario == "usage")
      throw Qel::usage_error("bad option --frobnicate", "Usage: app_frame [options]\n  --help");
    if (scenario == "throw-in-constructor")
      throw std::runtime_error("cannot start");
    if (scenario == "exit-before-main")
      exit(5);
    // Held in a member so it lives as long as the application; "reporter" makes it accept the
    // error, "reporter-declines" makes it decline.
    if (scenario == "reporter" || scenario == "reporter-declines")
      reporter = std::make_unique<PrintingReporter>(scenario == "reporter");
    if (scenario == "signal")
      catch_signal(SIGUSR1);
  }

  ~FrameApp() override {
    std::printf("destroyed\n");
    std::fflush(stdout);
  }

protected:
  void tick() override {
    ++ticks;
    std::printf("tick\n");
    // The message is argv[2], so the tests can match it in the frame's report of an uncaught
    // exception.
    if (scenario == "throw" || scenario == "reporter" || scenario == "reporter-declines")
      throw std::runtime_error(detail);
    if (scenario == "throw-qel")
      throw Qel::invalid_state(detail);
    if (scenario == "exit-first")
      exit(3);
    if (scenario == "exit-third" && ticks == 3) {
      exit(9);
      exit(3);
    }
    if (scenario == "exit-before-main")
      exit(7);
    if (scenario == "second-app")
      OtherApp other;
    if (scenario == "second-startup-info")
      set_startup_info("again", nullptr);
    if (scenario == "signal") {
      std::fflush(stdout);
      std::raise(SIGUSR1);
      exit(0);
    }
    // One labelled line per value the frame and the location helpers give, then exit code 0.
    if (scenario == "info" || scenario == "named") {
      std::printf("argv0 %s\n", get_argv0());
      std::printf("name %s\n", get_name().c_str());
      std::printf("config %s\n", Qel::FS::get_config_directory().c_str());
      std::printf("data %s\n", Qel::FS::get_data_directory().c_str());
      std::printf("library %s\n", Qel::FS::get_library_directory().c_str());
      exit(0);
    }
    // A scenario the program does not know must not spin for ever.
    if (ticks >= 100)
      exit(99);
  }

  void sighandler(int signum) override {
    // Raised synchronously from tick, so plain output is safe here.
    std::printf("signal %d\n", signum);
  }

private:
  std::string scenario;
  std::string detail;
  int ticks = 0;
  std::unique_ptr<PrintingReporter> reporter;
};
