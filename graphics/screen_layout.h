#ifndef QEL_GRAPHICS_SCREEN_LAYOUT_H
#define QEL_GRAPHICS_SCREEN_LAYOUT_H

#include <optional>
#include <string>
#include <vector>
#include "graphics/monitor.h"
#include "graphics/randr.h"
#include "graphics/video_mode.h"

namespace Qel::Graphics {

// The monitors and video modes of the X screen, read once through Xrandr, and the
// mode switches made on them. The display owns one; monitors and modes keep their
// addresses for the layout's life.
class ScreenLayout {
public:
  ScreenLayout() = default;
  ScreenLayout(const ScreenLayout &) = delete;
  ScreenLayout &operator=(const ScreenLayout &) = delete;

  // Reads the layout; without Xrandr 1.2 it stays empty. Call once.
  void enumerate(Randr &);

  const std::vector<Monitor> &get_monitors() const { return monitors; }
  const Monitor *get_primary_monitor() const { return primary_monitor; }
  const std::vector<VideoMode> &get_video_modes() const { return video_modes; }

  // The primary monitor's desktop mode; std::logic_error "no desktop mode" without one.
  const VideoMode &get_desktop_mode() const;

  // The registered mode closest to the wanted one, or null. The rate must lie within
  // the tolerance; a wanted rate of 0 prefers the rate the monitor runs at now.
  const VideoMode *find_mode(const VideoMode &, float tolerance) const;
  const VideoMode *find_mode(unsigned width, unsigned height) const;

  // Switches the monitor of the closest mode to it. Exclusive turns every other output
  // off and puts the monitor at (0, 0); otherwise it stays at its desktop position.
  void set_mode(Randr &, const VideoMode &, bool exclusive);
  // Puts every monitor that had a desktop mode back into it.
  void restore_mode(Randr &);

  Randr::Id get_output_id(const Monitor &m) const { return output_ids[m.index]; }
  Randr::Id get_mode_id(const VideoMode &m) const { return mode_ids[m.index]; }

private:
  std::vector<Monitor> monitors;
  const Monitor *primary_monitor = nullptr;
  std::vector<VideoMode> video_modes;
  std::vector<Randr::Id> output_ids;
  std::vector<Randr::Id> mode_ids;
};

// The monitor name of an EDID base block (the last name descriptor wins), if it has one.
std::optional<std::string> edid_monitor_name(const std::vector<unsigned char> &edid);

// Refresh rate of an Xrandr mode; modes without timings (Xvfb's) have rate 0.
float refresh_rate(const Randr::ModeInfo &);

}  // namespace Qel::Graphics

#endif
