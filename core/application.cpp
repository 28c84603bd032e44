/*
 * Runs the program's one application object and turns its outcome into the exit code. A starter
 * registered during static initialisation creates the object, and run() wraps its whole life in
 * exception handling. Messages go straight to standard error. File-level pointers hold the shared
 * state (starter, current application, start-up command and data), which the static accessors and
 * the signal handler read. set_startup_info must run before an Application with an empty name is
 * constructed.
 */
#include "core/application.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "core/demangle.h"
#include "core/error_reporter.h"
#include "core/except.h"
#include "fs/dir.h"
#include "fs/locations.h"
#include "fs/path.h"
#include "io/console.h"
#include "strings/format.h"
#include "strings/utils.h"

namespace Qel {

namespace {

// Plain pointers, constant-initialised, so starters registering during static
// initialisation never meet them unset.
Application::Starter *registered_starter = nullptr;
// Set only between creation and deletion inside run; signal_handler reads it, so it is null
// whenever no application is live.
Application *current_app = nullptr;
const char *startup_command = nullptr;
void *startup_data = nullptr;

// Built on first use, so get_name can be called at any point.
std::string &application_name() {
  static std::string name;
  return name;
}

IO::Console &error_console = IO::Console::instance(2);

// The frame's messages are its last word: a standard error that cannot be written must
// not keep the exit code from being returned.
void write_error(const std::string &text) {
  try {
    const char *data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      // A write may take fewer bytes than asked, so the loop advances by what was written; a write
      // of zero ends it rather than spinning forever.
      std::size_t written = error_console.do_write(data, left);
      if (written == 0)
        break;
      data += written;
      left -= written;
    }
  } catch (const std::exception &) {
  }
}

void report_uncaught(const std::exception &error) {
  if (Debug::ErrorReporter *reporter = Debug::get_error_reporter())
    if (reporter->report_uncaught_exception(error))
      return;

  write_error("An uncaught exception occurred.\n");
  const char *type_name = typeid(error).name();
  if (*type_name == '*')
    ++type_name;
  write_error(format("  type:   %s\n", Debug::demangle(type_name)));
  std::vector<std::string> lines = split(error.what(), '\n');
  // A multi-line message keeps its first line after the label and indents the rest by ten spaces
  // to sit under it: "a\nb" prints "  what(): a" then "          b".
  if (lines.size() >= 2) {
    write_error(format("  what(): %s\n", lines[0]));
    for (std::size_t i = 1; i < lines.size(); ++i)
      write_error(format("          %s\n", lines[i]));
  } else {
    write_error(format("  what(): %s\n", error.what()));
  }
}

void delete_current_app() {
  // Cleared before the delete, so a signal arriving during destruction finds no application to
  // call.
  Application *app = current_app;
  current_app = nullptr;
  delete app;
}

}  // namespace

Application::Starter::Starter() {
  if (registered_starter)
    throw already_called("Application::Starter::Starter");
  registered_starter = this;
}

Application::Starter::~Starter() = default;

int Application::run(int argc, char **argv, void *data, void (*callback)(void *)) {
  if (!registered_starter) {
    write_error("Application::run called with no RegisteredApplication class!\n");
    return 126;
  }

  try {
    // argc can be zero, and argv[0] is then not read.
    set_startup_info(argc > 0 ? argv[0] : nullptr, data);

    Application *app;
    try {
      // Only usage errors from construction get exit code 1; one thrown later from main is caught
      // below as an ordinary exception and gives 124.
      app = registered_starter->create_app(argc, argv);
    } catch (const usage_error &error) {
      write_error(format("%s\n%s\n", error.what(), error.help()));
      return 1;
    }
    // Assigned only after create_app returns, so the constructor's check sees no current
    // application.
    current_app = app;
    if (callback)
      callback(data);

    int result = current_app->main();
    delete_current_app();
    return result;
  } catch (const std::exception &error) {
    report_uncaught(error);
    delete_current_app();
    return 124;
  }
}

void Application::set_startup_info(const char *argv0, void *data) {
  // Static, so the pointer kept in startup_command stays valid for the life of the process.
  static FS::Path command;
  if (startup_command)
    throw already_called("Application::set_startup_info");

  FS::Path resolved;
  if (argv0 && *argv0) {
    // A name without a slash is searched along PATH first; "demo" is looked up there, while
    // "./demo", or a name not found, goes through real_path.
    if (!std::strchr(argv0, '/'))
      resolved = FS::find_in_path(argv0);
    if (resolved.empty())
      resolved = FS::real_path(FS::Path(argv0));
  } else {
    resolved = FS::real_path(FS::Path("./application"));
  }

  command = resolved;
  startup_command = command.c_str();
  startup_data = data;
}

const char *Application::get_argv0() {
  return startup_command;
}

void *Application::get_data() {
  return startup_data;
}

const std::string &Application::get_name() {
  return application_name();
}

Application::Application(const std::string &name) : done(false), exit_code(0) {
  if (current_app)
    throw already_called("Application::Application");
  if (!name.empty()) {
    application_name() = name;
  } else {
    if (!startup_command)
      throw std::logic_error("Application::Application");
    application_name() = FS::get_file_name(FS::Path(startup_command));
  }
}

Application::~Application() = default;

int Application::main() {
  // Reset here, so main can run again after an earlier exit.
  done = false;
  do
    tick();
  while (!done);
  return exit_code;
}

void Application::exit(int code) {
  exit_code = code;
  done = true;
}

void Application::tick() {}

void Application::sighandler(int) {}

void Application::catch_signal(int signum) {
  std::signal(signum, &Application::signal_handler);
}

void Application::signal_handler(int signum) {
  // A signal that arrives while no application exists is ignored.
  if (Application *app = current_app)
    app->sighandler(signum);
}

}  // namespace Qel
