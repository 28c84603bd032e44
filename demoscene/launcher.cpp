/*
 * Implements the launcher. Options turns the command line into two sets of window options and a
 * set of flags. The constructor opens the display, creates the window in the mode first_window
 * picks, then creates the GL device, the view, the keyboard and the optional sound output, and
 * registers the post-effect types. main either starts the demo at once or shows the launch screen
 * with a deadline. tick then sends each frame to tick_launch_screen or advance_frame. wait_until
 * serves first as the countdown deadline and then as the settle delay after the switch to full
 * screen.
 */
#include "demoscene/launcher.h"

#include "core/except.h"
#include "core/getopt.h"
#include "demoscene/demo.h"
#include "demoscene/developer_ui.h"
#include "demoscene/film_grain.h"
#include "demoscene/launch_screen.h"
#include "demoscene/resources.h"
#include "demoscene/vignette.h"
#include "gl/render/post_processor.h"
#include "gl/render/sequence_template.h"
#include "io/console.h"
#include "io/file.h"
#include "strings/lexical.h"
#include "strings/regex.h"

#include <stdexcept>

namespace Qel::DemoScene {

namespace {

// These durations are in microseconds, the unit countdown_seconds divides by: a five-second
// countdown and a one-second pause after the switch to full screen.
constexpr Time::Duration countdown_length = 5000000;
constexpr Time::Duration settle_delay = 1000000;

// The options of the window the launcher opens first, completed with the desktop's size.
const Graphics::WindowOptions &first_window(LauncherBase::Options &options, const Graphics::Display &display) {
  // The sizes are filled in first, so both option sets are complete whichever one opens the
  // window.
  options.fit_to_desktop(display.get_desktop_mode());
  // A start_mode of -1, the launch screen, also opens windowed; the countdown reconfigures the
  // window to full screen later.
  return options.start_mode == 1 ? options.fullscreen_opts : options.windowed_opts;
}

}  // namespace

LauncherBase::Options::Options(int argc, char **argv) {
  std::string fullscreen_size;
  std::string windowed_size;
  // The options take an optional argument, so a bare -f leaves the size string empty; the seen
  // counts still record that the option was given.
  unsigned fullscreen_seen = 0;
  unsigned windowed_seen = 0;
  GetOpt getopt;
  getopt.add_option('f', "fullscreen", fullscreen_size, GetOpt::OPTIONAL_ARG)
      .set_help("Start in fullscreen mode", "SIZE")
      .bind_seen_count(fullscreen_seen);
  getopt.add_option('w', "windowed", windowed_size, GetOpt::OPTIONAL_ARG)
      .set_help("Start in windowed mode without delay", "SIZE")
      .bind_seen_count(windowed_seen);
  getopt.add_option(0, "no-music", no_music, GetOpt::NO_ARG).set_help("Disable music playback");
  getopt.add_option(0, "fps", fps, GetOpt::REQUIRED_ARG).set_help("Run at NUM fps", "NUM");
  getopt.add_option(0, "no-vsync", no_vsync, GetOpt::NO_ARG).set_help("Disable vertical sync");
  getopt.process(argc, argv);
  // 0 runs in real time; any other rate must be a step the demo can take.
  if (fps != 0 && !Demo::is_fixed_step(fps))
    throw usage_error("Invalid argument for --fps (out of range)",
                      "Usage: " + getopt.generate_usage(argc > 0 && argv[0] ? argv[0] : ""));

  // Giving both options is an error. Giving neither leaves start_mode at -1.
  if (fullscreen_seen > 0) {
    if (windowed_seen > 0)
      throw usage_error("--fullscreen and --windowed are exclusive");
    start_mode = 1;
  } else if (windowed_seen > 0)
    start_mode = 0;

  // A bare --windowed, with no SIZE, leaves the size to fit_to_desktop.
  windowed_size_given = !windowed_size.empty();
  if (windowed_size_given)
    parse_size(windowed_size, windowed_opts);
  fullscreen_size_given = !fullscreen_size.empty();
  if (fullscreen_size_given)
    parse_size(fullscreen_size, fullscreen_opts);
  // These two flags are set whether or not a fullscreen SIZE was given.
  fullscreen_opts.fullscreen = true;
  fullscreen_opts.fullscreen_exclusive = false;
  start_time = 0;
}

void LauncherBase::Options::fit_to_desktop(const Graphics::VideoMode &desktop) {
  if (!windowed_size_given) {
    // Both dimensions must exceed Full HD: a 2560x1440 desktop gives a 1920x1080 window, while
    // 1920x1080 or 2560x1080 gives 1280x720.
    const bool larger_than_full_hd = desktop.width > 1920 && desktop.height > 1080;
    windowed_opts.width = larger_than_full_hd ? 1920 : 1280;
    windowed_opts.height = larger_than_full_hd ? 1080 : 720;
  }
  if (!fullscreen_size_given) {
    fullscreen_opts.width = desktop.width;
    fullscreen_opts.height = desktop.height;
  }
  // The monitor is updated even when a fullscreen SIZE was given.
  fullscreen_opts.fullscreen_monitor = desktop.monitor;
}

void LauncherBase::Options::parse_size(const std::string &text, Graphics::WindowOptions &opts) {
  // The pattern is anchored and takes digits only: "800x600" matches, while "800X600" and "
  // 800x600" do not.
  static const Regex size_pattern("^([0-9]+)x([0-9]+)$");
  const RegMatch match = size_pattern.match(text);
  if (!match)
    throw std::invalid_argument("Options::parse_size");
  // A number past 32 bits leaves with the conversion's own message, which names it.
  const unsigned width = lexical_cast<unsigned>(match.group(1).text);
  const unsigned height = lexical_cast<unsigned>(match.group(2).text);
  // The pattern allows "0x600", so zero sizes are rejected here.
  if (width == 0 || height == 0)
    throw std::invalid_argument("Options::parse_size");
  opts.width = width;
  opts.height = height;
}

LauncherBase::LauncherBase(int argc, char **argv)
    : options(argc, argv),
      display(std::string()),
      window(display, first_window(options, display)),
      gl_device(window),
      view(window),
      keyboard(window) {
  // With no_music set, no sound device or context is created, and start_demo never enables music.
  if (!options.no_music) {
    sound_device = std::make_unique<AL::Device>();
    sound_context = std::make_unique<AL::Context>(*sound_device);
  }
  window.signal_close.connect([this] { exit(0); });
  keyboard.signal_button_press.connect([this](unsigned key) {
    key_press(key);
    return false;
  });
  // Registering here, before any demo is created, lets "type film_grain" and "type vignette" be
  // recognised in postprocessor blocks.
  auto &registry = GL::SequenceTemplate::TemplateLoader<GL::PostProcessor>::get_registry();
  registry.register_type<FilmGrain::Template>("film_grain");
  registry.register_type<Vignette::Template>("vignette");
}

LauncherBase::~LauncherBase() {
  // The dump stream closes first, then the demo and its overlays go, then the shared collection
  // goes.
  close_dump_stream();
  delete_demo();
  // The framework's own programs, meshes and samplers go while the GL context exists.
  Resources::release_instance();
}

void LauncherBase::delete_demo() {
  developer_ui.reset();
  demo.reset();
  launch_screen.reset();
}

void LauncherBase::close_dump_stream() {
  // dump_stream may point at dump_file, so it is cleared before the file is destroyed.
  dump_buffer.reset();
  dump_stream = nullptr;
  dump_file.reset();
}

int LauncherBase::main() {
  window.show();
  // An explicit mode skips the launch screen: 1 starts in full screen with the settle delay, and 0
  // starts windowed at once.
  if (options.start_mode >= 0) {
    start_demo(options.start_mode == 1);
    return 0;
  }
  launch_screen = std::make_unique<LaunchScreen>(window, get_resources());
  wait_until = Time::now() + countdown_length;
  return 0;
}

void LauncherBase::tick() {
  if (demo)
    advance_frame();
  else if (launch_screen)
    tick_launch_screen();
}

void LauncherBase::tick_launch_screen() {
  // The countdown shows rounded-up seconds: 4200000 remaining shows 5. Once the time has run out,
  // the demo starts in full screen.
  const Time::Duration remaining = wait_until - Time::now();
  if (remaining <= 0)
    start_demo(true);
  else
    launch_screen->set_countdown(countdown_seconds(remaining));
  display.tick();
  launch_screen->render_view();
  // The launch screen is reset only after its render in this tick, so it is never destroyed while
  // drawing.
  if (demo)
    launch_screen.reset();
}

void LauncherBase::advance_frame() {
  const Time::Instant now = Time::now();
  // While the settle delay runs, frames are skipped. Resetting wait_until to 0 afterwards stops
  // this check from holding up later frames.
  if (wait_until > 0) {
    if (now < wait_until)
      return;
    wait_until = 0;
  }
  // With vsync on, a tick that comes before the demo's next frame time does nothing; with
  // --no-vsync every tick renders a frame.
  if (!options.no_vsync && now < demo->get_next_frame_time())
    return;
  display.tick();
  demo->tick();
  if (developer_ui)
    developer_ui->update(demo->get_sequencer().get_current_beat());
  view.render();
}

void LauncherBase::key_press(unsigned key) {
  if (key == Input::KEY_ENTER) {
    // ENTER starts the demo windowed, with no settle delay, and only while no demo is running.
    if (!demo)
      start_demo(false);
  } else if (key == Input::KEY_ESC)
    exit(0);
}

void LauncherBase::start_demo(bool fullscreen) {
  if (fullscreen) {
    window.reconfigure(options.fullscreen_opts);
    window.show_cursor(false);
    // The reconfigure happens before the demo is built, so the settle delay gives the fullscreen
    // window time to settle before the first frame.
    wait_until = Time::now() + settle_delay;
  } else
    wait_until = 0;

  GL::View *target = &view;
  // In developer mode the demo renders into the overlay's view, which is built on the window view.
  if (options.developer_mode) {
    developer_ui = std::make_unique<DeveloperUI>(view, get_resources());
    target = &developer_ui->get_view();
  }
  demo = create_demo(*target);
  if (!options.no_music)
    demo->enable_music();
  // Options has already rejected any rate that is nonzero and not a fixed step.
  if (options.fps != 0)
    demo->set_fixed_fps(options.fps);
  if (options.start_time != 0)
    demo->seek(options.start_time);
  // The end of the timeline ends the program with code 0.
  demo->signal_finished.connect([this] { exit(0); });

  if (!options.dump_target.empty()) {
    // Any stream opened by an earlier start is closed before a new one opens.
    close_dump_stream();
    if (options.dump_target == "-")
      dump_stream = &IO::Console::instance(1);
    else {
      dump_file = std::make_unique<IO::File>(options.dump_target, IO::WRITE, IO::File::CreateFlags(3));
      dump_stream = dump_file.get();
    }
    // Three bytes per pixel at the window's size after any reconfigure: a 1920x1080 window gives
    // 6220800 bytes.
    dump_frame_size = window.get_options().width * window.get_options().height * 3;
    dump_buffer = std::make_unique<std::uint8_t[]>(dump_frame_size);
  }
}

}  // namespace Qel::DemoScene
