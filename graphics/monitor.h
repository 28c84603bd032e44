#ifndef QEL_GRAPHICS_MONITOR_H
#define QEL_GRAPHICS_MONITOR_H

#include <string>
#include <vector>
#include "graphics/video_mode.h"

namespace Qel::Graphics {

// One output of the X screen, with the modes it offers and where it sits.
struct Monitor {
  struct Settings {
    const VideoMode *mode = nullptr;  // null while the output is off
    VideoRotation rotation = ROTATE_NORMAL;
    int x = 0;
    int y = 0;
  };

  int index = 0;  // position among the Xrandr outputs
  std::string name;
  std::vector<const VideoMode *> video_modes;
  Settings desktop_settings;
  Settings current_settings;
  const Monitor *prev_enabled = nullptr;
  const Monitor *next_enabled = nullptr;
};

}  // namespace Qel::Graphics

#endif
