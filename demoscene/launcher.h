#ifndef QEL_DEMOSCENE_LAUNCHER_H
#define QEL_DEMOSCENE_LAUNCHER_H

#include "al/context.h"
#include "al/device.h"
#include "core/application.h"
#include "core/time.h"
#include "gl/core/device.h"
#include "gl/render/window_view.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "input/keyboard.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel::IO {
class Base;
}

namespace Qel::DemoScene {

class Demo;
class DeveloperUI;
class LaunchScreen;
class Resources;

// The application part of every demo: command line, display, window, GL device and sound
// output, then either a five-second launch screen counting down to full screen or the demo
// at once. One frame per main-loop tick; Esc, the window's close request and the end of the
// timeline end the program with 0. Launcher<T> joins it with the application frame.
class LauncherBase {
public:
  // The parsed command line; the application may change fields before main runs.
  struct Options {
    Graphics::WindowOptions windowed_opts;
    Graphics::WindowOptions fullscreen_opts;
    int start_mode = -1;  // 1 full screen, 0 windowed, -1 the launch screen decides
    std::string dump_target;
    float fps = 0;  // 0: free-running
    Time::Duration start_time = 0;
    bool no_music = false;
    bool no_vsync = false;
    bool developer_mode = false;
    // A SIZE given on the command line, which the desktop's size does not replace.
    bool windowed_size_given = false;
    bool fullscreen_size_given = false;

    // usage_error for a bad command line or "--help"; std::invalid_argument
    // "Options::parse_size" for a malformed SIZE, lexical_error for a number in it past
    // 32 bits. It needs no display, so that help and usage errors reach the user
    // wherever the program is started.
    Options(int argc, char **argv);

    // The sizes not given on the command line, and the monitor to go full screen on.
    void fit_to_desktop(const Graphics::VideoMode &desktop);

    // "WIDTHxHEIGHT", both above 0: the X server refuses an empty window.
    static void parse_size(const std::string &text, Graphics::WindowOptions &opts);
  };

  LauncherBase(int argc, char **argv);

  virtual Resources &get_resources() = 0;
  virtual std::unique_ptr<Demo> create_demo(GL::View &view) = 0;
  // Shows the window, then starts the demo or the launch screen. It returns 0 only because
  // the application's main, which overrides it too, returns the exit code.
  virtual int main();
  virtual void tick();
  virtual void advance_frame();
  virtual void exit(int code) = 0;

  // The whole seconds the countdown shows: the remaining time rounded up.
  static int countdown_seconds(Time::Duration remaining) { return static_cast<int>((remaining + 999999) / 1000000); }

  void start_demo(bool fullscreen);
  void tick_launch_screen();
  void key_press(unsigned key);

protected:
  // Deletes the demo, the developer overlay and the launch screen. An application's
  // destructor calls it first, so that the demo goes before the application's collection.
  void delete_demo();

  // Not virtual: the launcher is only ever destroyed as a base of the application.
  ~LauncherBase();

  Options options;
  Graphics::Display display;
  Graphics::Window window;
  GL::Device gl_device;
  GL::WindowView view;
  Input::Keyboard keyboard;
  std::unique_ptr<AL::Device> sound_device;
  std::unique_ptr<AL::Context> sound_context;
  std::unique_ptr<LaunchScreen> launch_screen;
  Time::Instant wait_until = 0;
  std::unique_ptr<Demo> demo;
  // The standard output console, or dump_file.
  IO::Base *dump_stream = nullptr;
  std::unique_ptr<IO::Base> dump_file;
  std::uint32_t dump_frame_size = 0;
  std::unique_ptr<std::uint8_t[]> dump_buffer;
  std::unique_ptr<DeveloperUI> developer_ui;

private:
  void close_dump_stream();
};

// T derives from Launcher<T> and supplies get_resources and create_demo, building its
// collection in its own constructor.
template <typename T>
class Launcher : public RegisteredApplication<T>, public LauncherBase {
public:
  Launcher(int argc, char **argv) : RegisteredApplication<T>(std::string()), LauncherBase(argc, argv) {}

  int main() override {
    LauncherBase::main();
    return Application::main();
  }
  void tick() override { LauncherBase::tick(); }
  void exit(int code) override { Application::exit(code); }
};

}  // namespace Qel::DemoScene

#endif
