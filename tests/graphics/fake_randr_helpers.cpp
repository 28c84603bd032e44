/*
 * Stands in for an Xrandr server in tests: the add_ helpers stage modes, outputs and CRTCs, the
 * query overrides answer from those vectors, and set_crtc_config both records each call in configs
 * and rewires which outputs each CRTC lights. Modes, outputs and CRTCs all take their ids from the
 * one next_id counter, so no two of them share an id. Lookups by id go through output() and
 * crtc(), which throw std::out_of_range for an id never added.
 */
#include "tests/graphics/fake_randr.h"
#include <algorithm>
#include <stdexcept>

// The rate comes back as dot_clock / (h_total * v_total): for 60 Hz, dot_clock is 60 * 1000 * 1000
// + 0.5, truncated to 60000000, over 1000 * 1000, giving 60. The + 0.5 rounds fractional rates
// such as 59.94 to the nearest clock.
FakeRandr::Id FakeRandr::add_mode(unsigned width, unsigned height, double rate) {
  ModeInfo m;
  m.id = next_id++;
  m.width = width;
  m.height = height;
  // With rate 0 the totals and clock stay as ModeInfo leaves them.
  if (rate != 0) {
    m.h_total = 1000;
    m.v_total = 1000;
    m.dot_clock = static_cast<unsigned long>(rate * 1000 * 1000 + 0.5);
  }
  modes.push_back(m);
  return m.id;
}

FakeRandr::Id FakeRandr::add_output(const std::string &name, const std::vector<Id> &output_modes, Id current,
                         int x, int y, unsigned rotation) {
  Output o;
  o.id = next_id++;
  o.name = name;
  o.modes = output_modes;
  // A fresh object's first output gets id 100 and its CRTC 101, since the CRTC is numbered after
  // the output.
  if (current) {
    Crtc c;
    c.id = next_id++;
    c.info.x = x;
    c.info.y = y;
    c.info.mode = current;
    c.info.rotation = rotation;
    c.info.outputs = {o.id};
    o.crtc = c.id;
    crtcs.push_back(c);
  }
  outputs.push_back(o);
  return o.id;
}

FakeRandr::Id FakeRandr::add_free_crtc() {
  Crtc c;
  c.id = next_id++;
  c.info.mode = 0;
  crtcs.push_back(c);
  return c.id;
}

bool FakeRandr::query_version(int &ma, int &mi) {
  ma = major;
  mi = minor;
  return extension;
}

Qel::Graphics::Randr::ScreenResources FakeRandr::get_screen_resources() {
  ScreenResources res;
  for (const Crtc &c: crtcs)
    res.crtcs.push_back(c.id);
  for (const Output &o: outputs)
    res.outputs.push_back(o.id);
  res.modes = modes;
  return res;
}

Qel::Graphics::Randr::OutputInfo FakeRandr::get_output_info(const ScreenResources &, Id id) {
  const Output &o = output(id);
  return {o.name, o.crtc, o.modes};
}

Qel::Graphics::Randr::CrtcInfo FakeRandr::get_crtc_info(const ScreenResources &, Id id) {
  return crtc(id).info;
}

std::optional<std::vector<unsigned char>> FakeRandr::get_edid(Id id) {
  return output(id).edid;
}

void FakeRandr::set_crtc_config(const ScreenResources &, Id id, int x, int y, Id mode,
                                unsigned rotation, const std::vector<Id> &outs) {
  // Recorded before the lookup, so a call naming an unknown CRTC is still logged before crtc()
  // throws.
  configs.push_back({id, x, y, mode, rotation, outs});
  Crtc &c = crtc(id);
  // Outputs are released before the new list is bound, so an output in both the old and new lists
  // ends up pointing at this CRTC.
  for (Id o: c.info.outputs)
    output(o).crtc = 0;
  c.info = {x, y, mode, rotation, outs};
  for (Id o: outs)
    output(o).crtc = id;
}

FakeRandr::Output &FakeRandr::output(Id id) {
  // Linear search by id.
  auto i = std::find_if(outputs.begin(), outputs.end(), [id](const Output &o) { return o.id == id; });
  if (i == outputs.end())
    throw std::out_of_range("no such fake output");
  return *i;
}

FakeRandr::Crtc &FakeRandr::crtc(Id id) {
  auto i = std::find_if(crtcs.begin(), crtcs.end(), [id](const Crtc &c) { return c.id == id; });
  if (i == crtcs.end())
    throw std::out_of_range("no such fake CRTC");
  return *i;
}
