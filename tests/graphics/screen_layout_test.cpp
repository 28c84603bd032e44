/*
 * Tests ScreenLayout and its free helpers without an X server, feeding it a FakeRandr whose modes,
 * outputs and CRTCs the tests add by id. Outputs are built with add_output(name, modes, CRTC mode,
 * x, y, rotation bits), where a CRTC mode of 0 leaves the output dark. Each test calls enumerate
 * once. It then either inspects the monitors and video modes the layout built, or calls find_mode,
 * set_mode and restore_mode and compares the CRTC configurations that FakeRandr recorded. Separate
 * tests cover refresh rates from timings, rotation bits in both directions and monitor names from
 * EDID descriptors.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "graphics/screen_layout.h"
#include "tests/graphics/fake_randr.h"

namespace {
namespace screen_layout_test {

using namespace Qel::Graphics;
using Id = Randr::Id;

namespace {

// A linear search by name that returns nullptr when nothing matches, so callers assert before
// dereferencing.
const Monitor *monitor_named(const ScreenLayout &layout, const std::string &name) {
  for (const Monitor &m: layout.get_monitors())
    if (m.name == name)
      return &m;
  return nullptr;
}

// Returns the names in the layout's monitor order, so the tests can check the sort.
std::vector<std::string> names(const ScreenLayout &layout) {
  std::vector<std::string> result;
  for (const Monitor &m: layout.get_monitors())
    result.push_back(m.name);
  return result;
}

}  // namespace

TEST(RefreshRate, IsDotClockOverTotalPixels) {
  struct Case { unsigned long clock; unsigned h, v; float want; };
  const Case cases[] = {
    {148500000, 2200, 1125, 60.0f},         // CEA 1920x1080: 148.5 MHz / 2475000
    {25175000, 800, 525, 59.940476f},       // VGA 640x480: 25.175 MHz / 420000
    {0, 0, 0, 0.0f},                        // Xvfb lists modes without timings
    {25175000, 0, 525, 0.0f},
    {148500000, 65536, 65536, 0.0f},        // the 32-bit product wraps to 0
  };
  for (const Case &c: cases) {
    Randr::ModeInfo m;
    m.dot_clock = c.clock;
    m.h_total = c.h;
    m.v_total = c.v;
    // rate = dot clock / (h_total x v_total); for example 25175000 / (800 x 525 = 420000) =
    // 59.940476. A zero or wrapped product must give 0, never infinity or NaN.
    float rate = refresh_rate(m);
    EXPECT_TRUE(std::isfinite(rate));
    EXPECT_NEAR(rate, c.want, 1e-4) << c.clock << " " << c.h << "x" << c.v;
  }
}

TEST(Rotation, ConvertsBothWays) {
  // Xrandr: RR_Rotate_0 = 1, _90 = 2, _180 = 4, _270 = 8, RR_Reflect_X = 16.
  const std::pair<unsigned, VideoRotation> reads[] = {
    {1, ROTATE_NORMAL}, {2, ROTATE_LEFT}, {4, ROTATE_INVERTED}, {8, ROTATE_RIGHT},
    {2 | 16, ROTATE_NORMAL}, {0, ROTATE_NORMAL}, {3, ROTATE_NORMAL}};
  // Only a single rotation bit maps to a rotation. Reflection bits are dropped (2 | 16 reads as
  // left), and no bits or two bits (0, 3) fall back to normal.
  for (auto [bits, want]: reads)
    EXPECT_EQ(rotation_from_randr(bits), want) << bits;
  const std::pair<VideoRotation, unsigned> writes[] = {
    {ROTATE_ANY, 1}, {ROTATE_NORMAL, 1}, {ROTATE_RIGHT, 8}, {ROTATE_LEFT, 2}, {ROTATE_INVERTED, 4}};
  // ROTATE_ANY writes RR_Rotate_0, the same as normal.
  for (auto [rotation, want]: writes)
    EXPECT_EQ(rotation_to_randr(rotation), want) << rotation;
}

namespace {

// An EDID base block with the given 18-byte descriptors at offsets 54, 72, 90 and 108.
std::vector<unsigned char> edid_with(const std::vector<std::vector<unsigned char>> &descriptors,
                                     std::size_t size = 128) {
  // Filled with 0x11 rather than zero, so no unused slot begins with the zero bytes of a
  // descriptor header. The buffer holds at least 128 bytes while descriptors are copied in; resize
  // then cuts it to size, for example 127 for a truncated block.
  std::vector<unsigned char> edid(std::max<std::size_t>(size, 128), 0x11);
  for (std::size_t i = 0; i < descriptors.size(); ++i)
    std::copy(descriptors[i].begin(), descriptors[i].end(), edid.begin() + 54 + 18 * i);
  edid.resize(size);
  return edid;
}

// The text (13 bytes at most) after the 5-byte header, padded with spaces.
std::vector<unsigned char> name_descriptor(const std::string &text) {
  // Bytes 0 to 4 are zero except for the tag 0xFC at byte 3, and spaces pad whatever the text
  // leaves of the 18 bytes.
  std::vector<unsigned char> d(18, 0x20);
  std::fill_n(d.begin(), 5, 0);
  d[3] = 0xFC;
  std::copy(text.begin(), text.end(), d.begin() + 5);
  return d;
}

std::vector<unsigned char> serial_descriptor(const std::string &text) {
  std::vector<unsigned char> d = name_descriptor(text);
  // The same layout with tag 0xFF, a descriptor that must never be taken for a name.
  d[3] = 0xFF;
  return d;
}

std::vector<unsigned char> timing_descriptor() {
  std::vector<unsigned char> d = name_descriptor("NOT A NAME\n");
  d[0] = 0x3A;  // a pixel clock: a detailed timing, not a descriptor
  d[1] = 0x02;
  return d;
}

}  // namespace

TEST(EdidMonitorName, ReadsTheLastNameDescriptor) {
  struct Case { const char *what; std::vector<unsigned char> edid; std::optional<std::string> want; };
  const Case cases[] = {
    {"name ended by a newline", edid_with({timing_descriptor(), name_descriptor("DELL U2415\n")}), "DELL U2415"},
    {"13 bytes without a newline", edid_with({name_descriptor("ABCDEFGHIJKLM")}), "ABCDEFGHIJKLM"},
    {"newline first", edid_with({name_descriptor("\n")}), ""},
    {"later name wins", edid_with({name_descriptor("First\n"), serial_descriptor("123\n"), name_descriptor("Second\n")}), "Second"},
    {"no name descriptor", edid_with({timing_descriptor(), serial_descriptor("A1\n")}), std::nullopt},
    {"name in the last slot", edid_with({timing_descriptor(), timing_descriptor(), timing_descriptor(), name_descriptor("Last\n")}), "Last"},
    {"truncated block", edid_with({name_descriptor("Short\n")}, 127), std::nullopt},
    {"empty property", {}, std::nullopt},
    {"extension blocks follow", edid_with({name_descriptor("Big\n")}, 256), "Big"},
  };
  // Slots are read in order, and a later name replaces an earlier one. The text stops at the
  // newline or after 13 bytes, and a block shorter than 128 bytes gives no name even though its
  // descriptor is there.
  for (const Case &c: cases)
    EXPECT_EQ(edid_monitor_name(c.edid), c.want) << c.what;
}

TEST(ScreenLayout, NeedsXrandr12) {
  struct Case { bool extension; int major, minor; bool want_monitors; };
  const Case cases[] = {
    {false, 1, 6, false}, {true, 1, 1, false}, {true, 0, 9, false},
    {true, 1, 2, true}, {true, 2, 0, true}};
  // The extension must be present at version 1.2 or later. Below that (1.1, 0.9), or without the
  // extension, the layout has no monitors, no modes and no primary.
  for (const Case &c: cases) {
    FakeRandr fake;
    Id m = fake.add_mode(1024, 768, 60);
    fake.add_output("VGA-1", {m}, m);
    fake.extension = c.extension;
    fake.major = c.major;
    fake.minor = c.minor;
    ScreenLayout layout;
    layout.enumerate(fake);
    EXPECT_EQ(!layout.get_monitors().empty(), c.want_monitors) << c.major << "." << c.minor;
    EXPECT_EQ(!layout.get_video_modes().empty(), c.want_monitors);
    EXPECT_EQ(layout.get_primary_monitor() != nullptr, c.want_monitors);
  }
}

TEST(ScreenLayout, WithoutMonitorsHasNoDesktopMode) {
  FakeRandr fake;
  fake.extension = false;
  ScreenLayout layout;
  layout.enumerate(fake);
  try {
    // With no monitors there is no desktop mode, so get_desktop_mode throws std::logic_error
    // instead of returning a reference.
    layout.get_desktop_mode();
    FAIL() << "no exception";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "no desktop mode");
  }
  EXPECT_EQ(layout.find_mode(1024, 768), nullptr);
}

TEST(ScreenLayout, MergesNearDuplicateModesOfOneOutputOnly) {
  FakeRandr fake;
  Id a60 = fake.add_mode(1920, 1080, 60.0);
  Id a59995 = fake.add_mode(1920, 1080, 59.995);
  Id a50 = fake.add_mode(1920, 1080, 50.0);
  Id b = fake.add_mode(1280, 720, 60.0);
  Id xvfb1 = fake.add_mode(800, 600, 0);
  Id xvfb2 = fake.add_mode(800, 600, 0);
  // The list has 59.995 before 60.0, the CRTC runs 59.995, and mode 999 was never added to the
  // fake.
  fake.add_output("HDMI-1", {a59995, a60, a50, b, xvfb1, xvfb2, 999}, a59995);
  fake.add_output("DP-1", {a60}, a60, 1920);
  ScreenLayout layout;
  layout.enumerate(fake);

  struct Want { const char *monitor; unsigned w, h; float rate; Id id; };
  // 60.0 follows 59.995 on HDMI-1 and is dropped; DP-1 gets a 60.0 of its own;
  // the second timing-less 800x600 is a duplicate; mode 999 is unknown.
  const Want want[] = {
    {"HDMI-1", 1920, 1080, 59.995f, a59995},
    {"HDMI-1", 1920, 1080, 50.0f, a50},
    {"HDMI-1", 1280, 720, 60.0f, b},
    {"HDMI-1", 800, 600, 0.0f, xvfb1},
    {"DP-1", 1920, 1080, 60.0f, a60},
  };
  const auto &modes = layout.get_video_modes();
  ASSERT_EQ(modes.size(), std::size(want));
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // Modes are numbered in list order. They are grouped by output in enumeration order and keep
    // each output's listed order.
    EXPECT_EQ(modes[i].index, static_cast<int>(i));
    EXPECT_EQ(modes[i].monitor->name, want[i].monitor) << i;
    EXPECT_EQ(modes[i].width, want[i].w) << i;
    EXPECT_EQ(modes[i].height, want[i].h) << i;
    EXPECT_NEAR(modes[i].rate, want[i].rate, 1e-4) << i;
    EXPECT_EQ(modes[i].rotation, ROTATE_ANY);
    // get_mode_id maps each kept mode back to the Xrandr id it came from.
    EXPECT_EQ(layout.get_mode_id(modes[i]), want[i].id) << i;
  }
  const Monitor *hdmi = monitor_named(layout, "HDMI-1");
  ASSERT_TRUE(hdmi);
  // HDMI-1 keeps four of its seven listed ids. Its monitor's list points into the layout's mode
  // vector, so these addresses must match.
  ASSERT_EQ(hdmi->video_modes.size(), 4u);
  EXPECT_EQ(hdmi->video_modes[0], &modes[0]);
  EXPECT_EQ(hdmi->video_modes[3], &modes[3]);
  EXPECT_EQ(monitor_named(layout, "DP-1")->video_modes, std::vector<const VideoMode *>{&modes[4]});
}

TEST(ScreenLayout, ACrtcShowingASkippedDuplicateShowsTheModeKept) {
  FakeRandr fake;
  Id first = fake.add_mode(1920, 1080, 59.995);
  Id dup = fake.add_mode(1920, 1080, 60.0);
  Id xvfb1 = fake.add_mode(800, 600, 0);
  Id xvfb2 = fake.add_mode(800, 600, 0);
  // HDMI-1's CRTC runs dup, the 60.0 mode merged into first, and screen's CRTC runs xvfb2, the
  // second timing-less 800x600.
  fake.add_output("HDMI-1", {first, dup}, dup);
  fake.add_output("screen", {xvfb1, xvfb2}, xvfb2, 1920);
  ScreenLayout layout;
  layout.enumerate(fake);
  const Monitor *hdmi = monitor_named(layout, "HDMI-1");
  const Monitor *screen = monitor_named(layout, "screen");
  ASSERT_TRUE(hdmi && hdmi->desktop_settings.mode);
  // The desktop mode is the mode that was kept, so a CRTC showing a dropped id still gets a mode
  // from the list.
  EXPECT_EQ(layout.get_mode_id(*hdmi->desktop_settings.mode), first);
  ASSERT_TRUE(screen && screen->desktop_settings.mode);
  EXPECT_EQ(layout.get_mode_id(*screen->desktop_settings.mode), xvfb1);
}

TEST(ScreenLayout, ReadsDesktopSettingsAndNames) {
  FakeRandr fake;
  Id m = fake.add_mode(1024, 768, 60);
  // DVI-1 sits at (1280, 16) with rotation bits 2. DVI-2 has bits 8 | 32, a rotation combined with
  // a reflection. VGA-1 has no CRTC mode and is dark.
  Id left = fake.add_output("DVI-1", {m}, m, 1280, 16, 2);
  Id odd = fake.add_output("DVI-2", {m}, m, 0, 0, 8 | 32);
  Id off = fake.add_output("VGA-1", {m});
  fake.output(left).edid = edid_with({name_descriptor("SyncMaster\n")});
  fake.output(off).edid = edid_with({serial_descriptor("no name\n")});
  ScreenLayout layout;
  layout.enumerate(fake);

  // The EDID name replaces the output name, while VGA-1's EDID without a name leaves it its output
  // name.
  const Monitor *sync = monitor_named(layout, "SyncMaster");
  ASSERT_TRUE(sync);
  // index keeps enumeration order: DVI-1 was added first and VGA-1 third.
  EXPECT_EQ(sync->index, 0);
  EXPECT_EQ(layout.get_output_id(*sync), left);
  EXPECT_EQ(sync->desktop_settings.rotation, ROTATE_LEFT);
  EXPECT_EQ(sync->desktop_settings.x, 1280);
  EXPECT_EQ(sync->desktop_settings.y, 16);
  // Current settings start as a copy of the desktop settings.
  EXPECT_EQ(sync->current_settings.mode, sync->desktop_settings.mode);
  EXPECT_EQ(sync->current_settings.x, 1280);
  EXPECT_EQ(sync->current_settings.rotation, ROTATE_LEFT);

  const Monitor *dvi2 = monitor_named(layout, "DVI-2");
  ASSERT_TRUE(dvi2);
  EXPECT_EQ(layout.get_output_id(*dvi2), odd);
  EXPECT_EQ(dvi2->desktop_settings.rotation, ROTATE_NORMAL);  // reflected: read as normal

  const Monitor *vga = monitor_named(layout, "VGA-1");
  ASSERT_TRUE(vga);
  EXPECT_EQ(vga->index, 2);
  // A dark output has no desktop mode, normal rotation and position 0.
  EXPECT_EQ(vga->desktop_settings.mode, nullptr);
  EXPECT_EQ(vga->desktop_settings.rotation, ROTATE_NORMAL);
  EXPECT_EQ(vga->desktop_settings.x, 0);
}

TEST(ScreenLayout, SortsMonitorsAndChainsTheLitOnes) {
  FakeRandr fake;
  Id m = fake.add_mode(1024, 768, 60);
  fake.add_output("off-1", {m});
  // Lit outputs are added out of x order: right at 2048, left at 0 and middle at 1024.
  fake.add_output("right", {m}, m, 2048);
  fake.add_output("left", {m}, m, 0);
  fake.add_output("off-2", {m});
  fake.add_output("middle", {m}, m, 1024);
  ScreenLayout layout;
  layout.enumerate(fake);

  const auto &mons = layout.get_monitors();
  ASSERT_EQ(mons.size(), 5u);
  std::vector<std::string> order = names(layout);
  order.resize(3);  // the two dark ones follow in no defined order
  EXPECT_EQ(order, (std::vector<std::string>{"left", "middle", "right"}));
  // Sorting moves monitors, but index still holds the enumeration position: left was added third
  // (2), middle fifth (4) and right second (1).
  EXPECT_EQ(mons[0].index, 2);
  EXPECT_EQ(mons[1].index, 4);
  EXPECT_EQ(mons[2].index, 1);

  // Only lit monitors are chained through prev_enabled and next_enabled, in x order; the ends and
  // the dark monitors hold nullptr.
  EXPECT_EQ(mons[0].prev_enabled, nullptr);
  EXPECT_EQ(mons[0].next_enabled, &mons[1]);
  EXPECT_EQ(mons[1].prev_enabled, &mons[0]);
  EXPECT_EQ(mons[1].next_enabled, &mons[2]);
  EXPECT_EQ(mons[2].prev_enabled, &mons[1]);
  EXPECT_EQ(mons[2].next_enabled, nullptr);
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(mons[i].desktop_settings.mode, nullptr);
    EXPECT_EQ(mons[i].prev_enabled, nullptr);
    EXPECT_EQ(mons[i].next_enabled, nullptr);
  }
  // Every mode points at the monitor object that lists it, after sorting.
  for (const Monitor &mon: mons)
    for (const VideoMode *mode: mon.video_modes)
      EXPECT_EQ(mode->monitor, &mon);
}

TEST(ScreenLayout, ChoosesThePrimaryMonitor) {
  struct Output { const char *name; unsigned w, h; bool lit; };
  // xrandr_primary is the position of the output made Xrandr's primary, or -1 for none.
  struct Case { const char *what; std::vector<Output> outputs; int xrandr_primary; const char *want; };
  // The rules checked are these. Xrandr's primary wins when it is lit. Otherwise the lit monitor
  // of largest area wins, the first one on a tie. With nothing lit, Xrandr's primary is still
  // chosen although dark, and with no primary the result is nullptr.
  const Case cases[] = {
    {"xrandr's primary", {{"A", 1920, 1080, true}, {"B", 1280, 1024, true}}, 1, "B"},
    {"largest area without one", {{"A", 1280, 1024, true}, {"B", 1920, 1080, true}}, -1, "B"},
    {"unlit primary passed over", {{"A", 1280, 1024, true}, {"B", 1920, 1200, false}, {"C", 1280, 720, true}}, 1, "A"},
    {"first of equal areas", {{"A", 1280, 720, true}, {"B", 1280, 720, true}}, -1, "A"},
    {"nothing lit, xrandr's primary", {{"A", 1280, 720, false}, {"B", 1280, 720, false}}, 1, "B"},
    {"nothing lit, no primary", {{"A", 1280, 720, false}}, -1, nullptr},
  };
  for (const Case &c: cases) {
    FakeRandr fake;
    int x = 0;
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
      const Output &o = c.outputs[i];
      Id m = fake.add_mode(o.w, o.h, 60);
      // A CRTC mode of 0 leaves the output dark, and x grows by each width so the outputs lie side
      // by side.
      Id out = fake.add_output(o.name, {m}, o.lit ? m : 0, x);
      x += o.w;
      if (static_cast<int>(i) == c.xrandr_primary)
        fake.primary = out;
    }
    ScreenLayout layout;
    layout.enumerate(fake);
    const Monitor *primary = layout.get_primary_monitor();
    if (!c.want) {
      EXPECT_EQ(primary, nullptr) << c.what;
      continue;
    }
    ASSERT_TRUE(primary) << c.what;
    EXPECT_EQ(primary->name, c.want) << c.what;
    // A dark primary has no desktop mode, so get_desktop_mode must throw rather than return one.
    if (primary->desktop_settings.mode)
      EXPECT_EQ(&layout.get_desktop_mode(), primary->desktop_settings.mode);
    else
      EXPECT_THROW(layout.get_desktop_mode(), std::logic_error) << c.what;
  }
}

TEST(ScreenLayout, FindsTheClosestRateWithinTheTolerance) {
  struct Case { std::vector<double> offered; float wanted, tolerance; int want; };
  // A match may lie exactly at the tolerance: 60.5 against 60 at 0.5 is found, 60.6 is not. Among
  // matches the closest wins, the earlier on a tie, and a timing-less rate of 0 never matches 60.
  const Case cases[] = {
    {{59.94}, 60, 0.5f, 0},
    {{60.5}, 60, 0.5f, 0},
    {{60.6}, 60, 0.5f, -1},
    {{59.4}, 60, 0.5f, -1},
    {{59.94, 60.02}, 60, 0.5f, 1},
    {{75, 60.02, 59.94}, 60, 0.5f, 1},
    {{60.25, 59.75}, 60, 0.5f, 0},      // equally far: the earlier one
    {{50, 75}, 60, 20, 0},
    {{50, 75}, 60, 5, -1},
    {{0}, 60, 0.5f, -1},
  };
  for (const Case &c: cases) {
    FakeRandr fake;
    // The 1024x768 desktop mode never matches 800x600 but takes ids[0], so case index k maps to
    // ids[k + 1].
    Id other = fake.add_mode(1024, 768, 60);
    std::vector<Id> ids = {other};
    for (double r: c.offered)
      ids.push_back(fake.add_mode(800, 600, r));
    fake.add_output("A", ids, other);
    ScreenLayout layout;
    layout.enumerate(fake);
    VideoMode wanted(800, 600);
    wanted.rate = c.wanted;
    const VideoMode *found = layout.find_mode(wanted, c.tolerance);
    if (c.want < 0)
      EXPECT_EQ(found, nullptr) << c.wanted << " " << c.tolerance;
    else {
      ASSERT_TRUE(found);
      EXPECT_EQ(layout.get_mode_id(*found), ids[c.want + 1]) << c.wanted << " " << c.tolerance;
    }
  }
}

TEST(ScreenLayout, RateZeroPrefersTheRateTheMonitorRunsAt) {
  FakeRandr fake;
  Id a_desk = fake.add_mode(1280, 1024, 75);
  Id a60 = fake.add_mode(1024, 768, 60);
  Id a72 = fake.add_mode(1024, 768, 72);
  Id a85 = fake.add_mode(1024, 768, 85);
  Id b_desk = fake.add_mode(1920, 1080, 60);
  Id b85 = fake.add_mode(1024, 768, 85.1);
  Id b59 = fake.add_mode(1024, 768, 59);
  Id c_any = fake.add_mode(1024, 768, 70);
  fake.add_output("A", {a_desk, a60, a72, a85}, a_desk);
  fake.add_output("B", {b_desk, b85, b59}, b_desk, 1280);
  fake.add_output("C", {c_any});
  ScreenLayout layout;
  layout.enumerate(fake);
  const Monitor *a = monitor_named(layout, "A");
  const Monitor *b = monitor_named(layout, "B");
  const Monitor *c = monitor_named(layout, "C");

  struct Case { const Monitor *monitor; Id want; };
  // A runs at 75: 72 is closest. B runs at 60: 59. C runs nothing: reference 0.
  // With no monitor named, distances are |72-75| = 3, |59-60| = 1, |70-0| = 70.
  const Case cases[] = {{a, a72}, {b, b59}, {c, c_any}, {nullptr, b59}};
  for (const Case &k: cases) {
    VideoMode wanted(1024, 768);
    wanted.monitor = k.monitor;
    const VideoMode *found = layout.find_mode(wanted, 0.5f);
    ASSERT_TRUE(found);
    EXPECT_EQ(layout.get_mode_id(*found), k.want) << (k.monitor ? k.monitor->name : "any");
  }
  // Restricted to B, a size offered only on A finds nothing.
  VideoMode elsewhere(1280, 1024);
  elsewhere.monitor = b;
  EXPECT_EQ(layout.find_mode(elsewhere, 0.5f), nullptr);
  ASSERT_TRUE(layout.find_mode(1920, 1080));
  // Without a monitor named, the search finds the 1920x1080 on B, the only output that offers it.
  EXPECT_EQ(layout.find_mode(1920, 1080)->monitor, b);
}

namespace {

// Two monitors side by side: "left" at (0, 0) rotated left, "right" at (1920, 0).
struct TwoMonitors: testing::Test {
  FakeRandr fake;
  // Mode, output and CRTC ids are kept so tests can compare recorded configurations; the CRTC ids
  // are the ones FakeRandr gave each lit output.
  Id l_desk, l_small, r_desk, r_small, l_out, r_out, l_crtc, r_crtc;
  ScreenLayout layout;
  const Monitor *left = nullptr, *right = nullptr;

  void SetUp() override {
    l_desk = fake.add_mode(1920, 1080, 60);
    l_small = fake.add_mode(800, 600, 60);
    r_desk = fake.add_mode(1280, 1024, 75);
    r_small = fake.add_mode(800, 600, 75);
    l_out = fake.add_output("left", {l_desk, l_small}, l_desk, 0, 0, 2);
    r_out = fake.add_output("right", {r_desk, r_small}, r_desk, 1920, 0);
    l_crtc = fake.output(l_out).crtc;
    r_crtc = fake.output(r_out).crtc;
    // Enumerated once per test, and left and right point into the layout's monitor list.
    layout.enumerate(fake);
    left = monitor_named(layout, "left");
    right = monitor_named(layout, "right");
  }
};

}  // namespace

TEST_F(TwoMonitors, ExclusiveSwitchTurnsTheOthersOffAndRestoreBringsThemBack) {
  VideoMode wanted(800, 600);
  wanted.monitor = left;
  // In an exclusive switch, every other monitor is switched off.
  layout.set_mode(fake, wanted, true);
  // Right goes dark first, then left shows 800x600 at (0, 0) in its desktop rotation.
  std::vector<FakeRandr::Config> want = {
    {r_crtc, 0, 0, 0, 1, {}},
    {l_crtc, 0, 0, l_small, 2, {l_out}},
  };
  // Each Config holds the CRTC, x, y, mode, rotation bits and outputs. The dark CRTC gets mode 0,
  // rotation 1 and no outputs.
  EXPECT_EQ(fake.configs, want);
  EXPECT_EQ(right->current_settings.mode, nullptr);
  // A monitor switched off reports no mode and normal rotation.
  EXPECT_EQ(right->current_settings.rotation, ROTATE_NORMAL);
  ASSERT_TRUE(left->current_settings.mode);
  EXPECT_EQ(layout.get_mode_id(*left->current_settings.mode), l_small);

  // Cleared so that only restore_mode's calls are compared.
  fake.configs.clear();
  layout.restore_mode(fake);
  // Right's output lost its CRTC; the first free one (its old one) takes it back.
  want = {
    {l_crtc, 0, 0, l_desk, 2, {l_out}},
    {r_crtc, 1920, 0, r_desk, 1, {r_out}},
  };
  EXPECT_EQ(fake.configs, want);
  for (const Monitor *m: {left, right}) {
    EXPECT_EQ(m->current_settings.mode, m->desktop_settings.mode) << m->name;
    EXPECT_EQ(m->current_settings.rotation, m->desktop_settings.rotation) << m->name;
    EXPECT_EQ(m->current_settings.x, m->desktop_settings.x) << m->name;
  }
}

TEST_F(TwoMonitors, SharedSwitchKeepsTheDesktopPosition) {
  VideoMode wanted(800, 600);
  wanted.monitor = right;
  layout.set_mode(fake, wanted, false);
  // A shared switch touches only the right CRTC and keeps its desktop x of 1920 and rotation 1.
  std::vector<FakeRandr::Config> want = {{r_crtc, 1920, 0, r_small, 1, {r_out}}};
  EXPECT_EQ(fake.configs, want);
  EXPECT_EQ(right->current_settings.x, 1920);
  ASSERT_TRUE(right->current_settings.mode);
  EXPECT_EQ(layout.get_mode_id(*right->current_settings.mode), r_small);
  EXPECT_EQ(left->current_settings.mode, left->desktop_settings.mode);
}

TEST_F(TwoMonitors, RotationFollowsTheWantedModeOrTheDesktop) {
  struct Case { VideoRotation wanted; unsigned sent; };
  // The left monitor runs rotated left (RR_Rotate_90).
  const Case cases[] = {{ROTATE_ANY, 2}, {ROTATE_NORMAL, 1}, {ROTATE_LEFT, 2},
                        {ROTATE_RIGHT, 8}, {ROTATE_INVERTED, 4}};
  for (const Case &c: cases) {
    fake.configs.clear();
    VideoMode wanted(800, 600);
    wanted.monitor = left;
    wanted.rotation = c.wanted;
    layout.set_mode(fake, wanted, false);
    ASSERT_EQ(fake.configs.size(), 1u);
    // ROTATE_ANY keeps the desktop's bits (2); every other rotation is sent as its own bits.
    EXPECT_EQ(fake.configs[0].rotation, c.sent) << c.wanted;
  }
}

TEST_F(TwoMonitors, UnsupportedModesNameTheWantedSize) {
  struct Case { unsigned w, h; const Monitor *monitor; float rate; const char *what; };
  const Case cases[] = {
    {1234, 567, nullptr, 0, "1234x567"},
    {1280, 1024, nullptr, 60, "1280x1024"},     // offered at 75 only
    {1920, 1080, nullptr, 60.6f, "1920x1080"},
  };
  for (const Case &c: cases) {
    VideoMode wanted(c.w, c.h);
    wanted.monitor = c.monitor;
    wanted.rate = c.rate;
    try {
      layout.set_mode(fake, wanted, true);
      ADD_FAILURE() << c.what;
    } catch (const unsupported_video_mode &e) {
      // The message is the wanted size only, without the rate.
      EXPECT_STREQ(e.what(), c.what);
    }
  }
  // Failed searches send no configuration at all, so the CRTCs stay as they were.
  EXPECT_TRUE(fake.configs.empty());
}

TEST(ScreenLayout, AnOutputWithoutCrtcTakesAFreeOneOrFails) {
  FakeRandr fake;
  Id desk = fake.add_mode(1024, 768, 60);
  Id other = fake.add_mode(800, 600, 60);
  fake.add_output("A", {desk}, desk);
  // B lists 800x600 but has no CRTC mode, so it has no CRTC, and with no free CRTC set_mode throws
  // and sends nothing.
  Id b = fake.add_output("B", {other});
  ScreenLayout layout;
  layout.enumerate(fake);

  VideoMode wanted(800, 600);
  try {
    layout.set_mode(fake, wanted, false);
    ADD_FAILURE() << "no exception";
  } catch (const unsupported_video_mode &e) {
    EXPECT_STREQ(e.what(), "800x600");
  }
  EXPECT_TRUE(fake.configs.empty());

  // Once a free CRTC exists, B's switch takes it and shows 800x600 at (0, 0) with rotation 1.
  Id free_crtc = fake.add_free_crtc();
  layout.set_mode(fake, wanted, false);
  std::vector<FakeRandr::Config> want = {{free_crtc, 0, 0, other, 1, {b}}};
  EXPECT_EQ(fake.configs, want);
}

}  // namespace screen_layout_test
}  // namespace
