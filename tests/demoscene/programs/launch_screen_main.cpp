// Shows the launch screen with the count at COUNT (0: never set) in a window of the given
// size, made in the top left corner of the screen, and writes what the window shows, as
// ImageMagick's import takes it, to OUTPUT (a binary PPM for the suffix ".ppm"):
//   launch_screen_main DIRECTORY WIDTH HEIGHT COUNT OUTPUT
// DIRECTORY holds "data" with "ui.font" and "text.tech"; the collection reads it there.
#include "demoscene/launch_screen.h"
#include "demoscene/resources.h"
#include "gl/core/device.h"
#include "graphics/display.h"
#include "graphics/window.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

Qel::Graphics::GLOptions core_45_options() {
  Qel::Graphics::GLOptions options;
  options.core_profile = true;
  options.gl_version = Qel::Graphics::GLVersion(4, 5);
  return options;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fputs("usage: launch_screen_main DIRECTORY WIDTH HEIGHT COUNT OUTPUT\n", stderr);
    return 2;
  }
  try {
    if (chdir(argv[1]) != 0)
      throw std::runtime_error(std::string("no directory ") + argv[1]);
    const unsigned width = static_cast<unsigned>(std::atoi(argv[2]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[3]));
    const int count = std::atoi(argv[4]);
    Qel::Graphics::Display display;
    Qel::Graphics::WindowOptions options;
    options.user_position = true;
    options.width = width;
    options.height = height;
    Qel::Graphics::Window window(display, options);
    Qel::GL::Device device(window, core_45_options());
    window.show();
    // Mapped before the first frame, so that the frame reaches the screen.
    for (int i = 0; i < 50; ++i) {
      display.tick();
      usleep(2000);
    }
    {
      // The global collection, which the renderer takes its fallbacks from.
      Qel::DemoScene::Resources resources("hvr.qdp");
      resources.set_ui_assets("ui.font", "text.tech");
      Qel::DemoScene::LaunchScreen screen(window, resources);
      if (count)
        screen.set_countdown(count);
      screen.render_view();
      glFinish();
      display.tick();
      // What the screen shows: reading the front buffer back gives Mesa's own copy, which
      // the swap leaves untouched.
      const std::string command = "import -depth 8 -window " + std::to_string(window.get_x_window()) + " '" + argv[5] + "'";
      if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    }
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
