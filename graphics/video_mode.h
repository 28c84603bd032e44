#ifndef QEL_GRAPHICS_VIDEO_MODE_H
#define QEL_GRAPHICS_VIDEO_MODE_H

#include <stdexcept>

namespace Qel::Graphics {

struct Monitor;

// The orientation of a monitor's picture. ROTATE_ANY asks for whatever the monitor
// shows on the desktop.
enum VideoRotation {
  ROTATE_ANY,
  ROTATE_NORMAL,
  ROTATE_RIGHT,
  ROTATE_LEFT,
  ROTATE_INVERTED
};

// A resolution and refresh rate, either one the display registered for a monitor or
// one a caller wants (index 0, no monitor for any monitor, rate 0 for no preference).
struct VideoMode {
  int index = 0;
  const Monitor *monitor = nullptr;
  unsigned width = 0;
  unsigned height = 0;
  float rate = 0;
  VideoRotation rotation = ROTATE_ANY;

  VideoMode() = default;
  VideoMode(unsigned w, unsigned h): width(w), height(h) { }
};

// No registered mode matches a wanted one closely enough, or no CRTC can show it.
class unsupported_video_mode: public std::runtime_error {
public:
  explicit unsupported_video_mode(const VideoMode &);
};

// Xrandr's rotation bits for ours and back; reflections read as ROTATE_NORMAL.
VideoRotation rotation_from_randr(unsigned);
unsigned rotation_to_randr(VideoRotation);

}  // namespace Qel::Graphics

#endif
