/*
 * Reads the X screen's outputs and modes through the Randr interface once and switches them later.
 * enumerate fills monitors and video_modes, plus output_ids and mode_ids, which are indexed by
 * Monitor::index and VideoMode::index rather than by vector position. After enumerate has sorted
 * them, monitors no longer sit at their index, so it relinks modes to monitors only after the
 * sort. find_mode picks a registered mode by size and rate. set_mode uses that choice and the id
 * vectors to configure a CRTC, keeping current_settings in step.
 */
#include "graphics/screen_layout.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace Qel::Graphics {

namespace {

// Modes of one output this close in rate are the same mode listed twice.
const float duplicate_rate_distance = 0.01f;

const unsigned edid_block_size = 128;
// Offsets of the four 18-byte descriptors of the base block; the last one ends at byte 126, inside
// the 128 bytes checked.
const unsigned edid_descriptor_offsets[] = {54, 72, 90, 108};

}  // namespace

// Dot clock over pixels per frame: 148500000 / (2200 * 1125) gives 60. Zero totals give 0 instead
// of a division by zero.
float refresh_rate(const Randr::ModeInfo &info) {
  std::uint32_t pixels = info.h_total * info.v_total;
  if (!pixels)
    return 0;
  return static_cast<float>(info.dot_clock) / static_cast<float>(pixels);
}

std::optional<std::string> edid_monitor_name(const std::vector<unsigned char> &edid) {
  // A truncated block might hold half a descriptor; trust full blocks only.
  if (edid.size() < edid_block_size)
    return std::nullopt;
  std::optional<std::string> name;
  for (unsigned offset: edid_descriptor_offsets) {
    const unsigned char *d = edid.data() + offset;
    // Only descriptors with zero leading bytes and the expected tag in byte 3 hold the name.
    if (d[0] != 0 || d[1] != 0 || d[3] != 0xFC)
      continue;
    const unsigned char *text = d + 5;
    // The text is bytes 5 to 17, ending early at the first 0x0A. A later match replaces an earlier
    // one.
    const unsigned char *end = std::find(text, d + 18, 0x0A);
    name.emplace(text, end);
  }
  return name;
}

void ScreenLayout::enumerate(Randr &randr) {
  int major = 0, minor = 0;
  // Versions below 1.2 (1.1 or 0.x) leave the layout empty.
  if (!randr.query_version(major, minor) || major < 1 || (major == 1 && minor < 2))
    return;

  Randr::ScreenResources res = randr.get_screen_resources();
  Randr::Id primary_output = randr.get_output_primary();

  // Pointers into res.modes, valid while res lives in this call.
  std::map<Randr::Id, const Randr::ModeInfo *> mode_infos;
  for (const Randr::ModeInfo &info: res.modes)
    mode_infos.emplace(info.id, &info);

  // Both vectors use the original output position i, which stays valid after the sort through
  // Monitor::index.
  std::vector<int> mode_monitor;     // the monitor index of each registered mode
  std::vector<int> desktop_mode;     // the registered mode of each monitor's CRTC, or -1
  int primary_index = -1;

  for (std::size_t i = 0; i < res.outputs.size(); ++i) {
    Randr::Id output = res.outputs[i];
    Randr::OutputInfo out = randr.get_output_info(res, output);
    std::optional<Randr::CrtcInfo> crtc;
    if (out.crtc)
      crtc = randr.get_crtc_info(res, out.crtc);

    Monitor &mon = monitors.emplace_back();
    mon.index = static_cast<int>(i);
    mon.name = out.name;
    output_ids.push_back(output);
    desktop_mode.push_back(-1);

    if (auto edid = randr.get_edid(output))
      if (auto name = edid_monitor_name(*edid))
        mon.name = *name;

    if (crtc) {
      mon.desktop_settings.rotation = rotation_from_randr(crtc->rotation);
      mon.desktop_settings.x = crtc->x;
      mon.desktop_settings.y = crtc->y;
    }
    // An id of 0 means the server names no primary output.
    if (primary_output && output == primary_output)
      primary_index = static_cast<int>(i);

    // Duplicates are looked for only among this output's modes, so a mode shared by two outputs is
    // registered once for each monitor.
    std::size_t first_own_mode = video_modes.size();
    for (Randr::Id id: out.modes) {
      auto found = mode_infos.find(id);
      if (found == mode_infos.end())
        continue;
      const Randr::ModeInfo &info = *found->second;
      float rate = refresh_rate(info);

      // A near-duplicate is skipped, but a CRTC showing it shows the one kept instead.
      int kept = -1;
      // A 60.004 mode matches a kept 60.000 one of the same size; a 59.94 mode differs by 0.06 and
      // stays separate.
      for (std::size_t j = first_own_mode; j < video_modes.size(); ++j) {
        const VideoMode &m = video_modes[j];
        if (m.width == info.width && m.height == info.height &&
            std::fabs(m.rate - rate) <= duplicate_rate_distance) {
          kept = static_cast<int>(j);
          break;
        }
      }
      if (kept < 0) {
        VideoMode &mode = video_modes.emplace_back(info.width, info.height);
        kept = static_cast<int>(video_modes.size() - 1);
        mode.index = kept;
        mode.rate = rate;
        mode_ids.push_back(id);
        mode_monitor.push_back(static_cast<int>(i));
      }
      if (crtc && crtc->mode == id)
        desktop_mode[i] = kept;
    }
  }

  for (Monitor &mon: monitors) {
    if (desktop_mode[mon.index] >= 0)
      mon.desktop_settings.mode = &video_modes[desktop_mode[mon.index]];
    // Current settings start as the desktop ones.
    mon.current_settings = mon.desktop_settings;
  }

  // Enabled monitors come first, left to right; the stable sort keeps output order among ties. The
  // sort moves Monitor objects, so every pointer to them is set after it.
  std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor &a, const Monitor &b) {
    bool a_on = a.desktop_settings.mode, b_on = b.desktop_settings.mode;
    if (a_on != b_on)
      return a_on;
    return a.desktop_settings.x < b.desktop_settings.x;
  });

  // Maps an original output position to the monitor's slot after sorting.
  std::vector<Monitor *> by_index(monitors.size());
  for (Monitor &mon: monitors)
    by_index[mon.index] = &mon;
  for (VideoMode &mode: video_modes) {
    Monitor *mon = by_index[mode_monitor[mode.index]];
    mode.monitor = mon;
    mon->video_modes.push_back(&mode);
  }

  // Links the enabled monitors left to right.
  Monitor *prev = nullptr;
  for (Monitor &mon: monitors) {
    if (!mon.desktop_settings.mode)
      continue;
    if (prev) {
      prev->next_enabled = &mon;
      mon.prev_enabled = prev;
    }
    prev = &mon;
  }

  // The Xrandr primary is used only when it is on. Otherwise the enabled monitor with the largest
  // area is used, the first one winning a tie. With none on, it falls back to the Xrandr primary,
  // possibly null.
  const Monitor *xrandr_primary = primary_index >= 0 ? by_index[primary_index] : nullptr;
  if (xrandr_primary && xrandr_primary->desktop_settings.mode)
    primary_monitor = xrandr_primary;
  else {
    std::uint32_t largest = 0;
    for (const Monitor &mon: monitors) {
      const VideoMode *mode = mon.desktop_settings.mode;
      if (!mode)
        continue;
      std::uint32_t area = mode->width * mode->height;
      if (!primary_monitor || area > largest) {
        primary_monitor = &mon;
        largest = area;
      }
    }
    if (!primary_monitor)
      primary_monitor = xrandr_primary;
  }
}

const VideoMode &ScreenLayout::get_desktop_mode() const {
  if (!primary_monitor || !primary_monitor->desktop_settings.mode)
    throw std::logic_error("no desktop mode");
  return *primary_monitor->desktop_settings.mode;
}

// The size must match exactly, and so must the monitor when one is wanted. Wanting 60 with
// tolerance 0.5 from 59.94 and 60.02 gives 60.02. An equal distance keeps the earlier mode.
const VideoMode *ScreenLayout::find_mode(const VideoMode &wanted, float tolerance) const {
  const VideoMode *best = nullptr;
  float best_distance = 0;
  for (const VideoMode &mode: video_modes) {
    if (mode.width != wanted.width || mode.height != wanted.height)
      continue;
    if (wanted.monitor && mode.monitor != wanted.monitor)
      continue;
    float distance;
    if (wanted.rate != 0) {
      if (mode.rate < wanted.rate - tolerance || mode.rate > wanted.rate + tolerance)
        continue;
      distance = std::fabs(mode.rate - wanted.rate);
    } else {
      // Wanted rate 0: the nearest rate to what the monitor shows now, or to 0 when it is off.
      const Monitor *mon = wanted.monitor ? wanted.monitor : mode.monitor;
      const VideoMode *current = mon ? mon->current_settings.mode : nullptr;
      distance = std::fabs(mode.rate - (current ? current->rate : 0.0f));
    }
    if (!best || distance < best_distance) {
      best = &mode;
      best_distance = distance;
    }
  }
  return best;
}

const VideoMode *ScreenLayout::find_mode(unsigned width, unsigned height) const {
  return find_mode(VideoMode(width, height), 0.5f);
}

void ScreenLayout::set_mode(Randr &randr, const VideoMode &wanted, bool exclusive) {
  const VideoMode *mode = find_mode(wanted, 0.5f);
  if (!mode)
    throw unsupported_video_mode(wanted);
  // mode->monitor points into monitors, so the difference is its slot.
  Monitor &mon = monitors[mode->monitor - monitors.data()];
  VideoRotation rotation =
      wanted.rotation == ROTATE_ANY ? mon.desktop_settings.rotation : wanted.rotation;

  Randr::ScreenResources res = randr.get_screen_resources();
  Randr::Id output = output_ids[mon.index];
  Randr::OutputInfo out = randr.get_output_info(res, output);

  // Uses the output's own CRTC, otherwise the first CRTC driving no output; with neither it
  // throws.
  Randr::Id crtc = out.crtc;
  for (std::size_t i = 0; !crtc && i < res.crtcs.size(); ++i)
    if (randr.get_crtc_info(res, res.crtcs[i]).outputs.empty())
      crtc = res.crtcs[i];
  if (!crtc)
    throw unsupported_video_mode(wanted);

  // The current settings follow every switch, so that a later wish for "the rate it
  // runs at now" and the window's placement see what the monitor really shows.
  int x = 0, y = 0;
  if (exclusive) {
    for (Monitor &other: monitors) {
      if (&other == &mon)
        continue;
      Randr::OutputInfo other_out = randr.get_output_info(res, output_ids[other.index]);
      // Turns the other output off with mode 0 and no outputs; its current settings become the off
      // defaults.
      if (other_out.crtc)
        randr.set_crtc_config(res, other_out.crtc, 0, 0, 0, rotation_to_randr(ROTATE_NORMAL), {});
      other.current_settings = Monitor::Settings();
    }
  } else {
    x = mon.desktop_settings.x;
    y = mon.desktop_settings.y;
  }
  mon.current_settings.mode = mode;
  mon.current_settings.rotation = rotation;
  mon.current_settings.x = x;
  mon.current_settings.y = y;

  // mode_ids turns the registered mode back into the server's mode id.
  randr.set_crtc_config(res, crtc, x, y, mode_ids[mode->index], rotation_to_randr(rotation),
                        {output});
}

// Each call is non-exclusive, so every monitor returns to its desktop position and no other output
// is turned off.
void ScreenLayout::restore_mode(Randr &randr) {
  for (const Monitor &mon: monitors)
    if (mon.desktop_settings.mode)
      set_mode(randr, *mon.desktop_settings.mode, false);
}

}  // namespace Qel::Graphics
