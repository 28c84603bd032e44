// The interpolating action and the colour fade.
#include "demoscene/color_fade_action.h"
#include "demoscene/interpolation_action.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Qel::GL {
// Lets googletest print a Color in failure messages; it finds this overload by argument-dependent
// lookup in Color's namespace.
void PrintTo(const Color &c, std::ostream *out) { *out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }
}  // namespace Qel::GL

namespace {
namespace action_test {

using Qel::DemoScene::ColorFadeAction;
using Qel::DemoScene::InterpolationAction;
using Qel::GL::Color;

namespace {

using Values = std::vector<std::pair<float, float>>;

// Records each (value, delta) handed to interpolate, in call order, so a test can compare the
// whole sequence.
struct Interpolation : InterpolationAction {
  using InterpolationAction::InterpolationAction;
  void validate() const override {}
  void interpolate(float value, float delta) override { seen.emplace_back(value, delta); }
  Values seen;
};

struct InterpolationCase {
  const char *name;
  InterpolationAction::Mode mode;
  float start;
  float length;
  Values ticks;  // (beat, delta)
  Values want;   // (value, delta): the start's, each tick's, the end's
};

// Worked by hand: r = (beat - start) / length, d = delta / length; smooth gives
// s(r) = r * r * (3 - 2r) and s(r) - s(r - d).
const InterpolationCase interpolation_cases[] = {
    {"linear over [2, 6]", InterpolationAction::LINEAR, 2, 4, {{3, 1}, {5, 2}, {6, 1}},
     {{0, 0}, {0.25f, 0.25f}, {0.75f, 0.5f}, {1, 0.25f}, {1, 0}}},
    {"smooth at r 0.5 from 0.25", InterpolationAction::SMOOTH, 0, 4, {{2, 1}}, {{0, 0}, {0.5f, 0.34375f}, {1, 0}}},
    {"smooth from 0.5 to 1", InterpolationAction::SMOOTH, 0, 4, {{4, 2}}, {{0, 0}, {1, 0.5f}, {1, 0}}},
    {"any mode but smooth is linear", InterpolationAction::Mode(2), 2, 4, {{3, 1}, {5, 2}},
     {{0, 0}, {0.25f, 0.25f}, {0.75f, 0.5f}, {1, 0}}},
    {"an instant never divides by its length", InterpolationAction::LINEAR, 5, 0, {{5, 0}}, {{0, 0}, {1, 1}, {1, 0}}},
    {"a smooth instant", InterpolationAction::SMOOTH, 5, 0, {{5, 0}}, {{0, 0}, {1, 1}, {1, 0}}},
};

// Besides the ticks, start records (0, 0) and end records (1, 0). For the smooth case, a tick at
// beat 2 with delta 1 over length 4 gives r 0.5 and d 0.25, so s(0.5) - s(0.25) = 0.5 - 0.15625 =
// 0.34375. With length 0, a tick yields value 1 and delta 1 rather than a division.
TEST(InterpolationAction, FollowsProgressThroughTheInterval) {
  for (const InterpolationCase &c : interpolation_cases) {
    Interpolation action(c.mode);
    action.start(c.start, c.length);
    for (const auto &[beat, delta] : c.ticks)
      action.tick(beat, delta);
    action.end(c.start + c.length);
    EXPECT_EQ(action.seen, c.want) << c.name;
  }
}

// The second start records its own (0, 0) and sets the interval to [10, 18]. The tick at beat 12
// with delta 2 then gives r = 2 / 8 = 0.25 and d = 0.25, and the first interval plays no part.
TEST(InterpolationAction, TakesTheIntervalOfItsLatestStart) {
  Interpolation action(InterpolationAction::LINEAR);
  action.start(0, 2);
  action.start(10, 8);
  action.tick(12, 2);
  EXPECT_EQ(action.seen, (Values{{0, 0}, {0, 0}, {0.25f, 0.25f}}));
}

// Holds the current colour in place of a real target and logs every colour the fade applies.
struct Fade : ColorFadeAction {
  Fade(const Color &current, const Color &target) : ColorFadeAction(target), color(current) {}
  void validate() const override {}
  const Color &get_color() const override { return color; }
  void set_color(const Color &c) override {
    color = c;
    applied.push_back(c);
  }
  Color color;
  std::vector<Color> applied;
};

struct FadeCase {
  const char *name;
  Color from;
  Color to;
  std::vector<Color> want;  // at the start, halfway (smoothstep 0.5), at the end
};

// When one end is fully transparent, its red, green and blue are taken from the other end, so only
// alpha moves; between opaque colours each component is interpolated.
const FadeCase fade_cases[] = {
    {"in from transparency keeps the target's hue", {0, 0, 0, 0}, {1, 0, 0, 1},
     {{1, 0, 0, 0}, {1, 0, 0, 0.5f}, {1, 0, 0, 1}}},
    {"out to transparency keeps the start's hue", {0.2f, 0.4f, 0.6f, 1}, {0, 0, 0, 0},
     {{0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 0.5f}, {0.2f, 0.4f, 0.6f, 0}}},
    {"between opaque colours every component moves", {0, 0.5f, 1, 1}, {1, 0.5f, 0, 1},
     {{0, 0.5f, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0.5f, 0, 1}}},
};

// A fade over beats 4 to 6 applies the from colour at start, the halfway colour at the tick on
// beat 5 (where smoothstep is 0.5), and the target at end.
TEST(ColorFadeAction, FadesFromTheCurrentColour) {
  for (const FadeCase &c : fade_cases) {
    Fade fade(c.from, c.to);
    fade.start(4, 2);
    fade.tick(5, 1);
    fade.end(6);
    EXPECT_EQ(fade.applied, c.want) << c.name;
  }
}

// The colour in force at the second start, set by hand after the first fade ended, is the one
// applied first, not the colour given at construction.
TEST(ColorFadeAction, StartsARepeatedFadeFromTheColourInForce) {
  Fade fade({0, 0, 0, 1}, {1, 1, 1, 1});
  fade.start(0, 1);
  fade.end(1);
  fade.color = {0, 0, 1, 1};
  fade.applied.clear();
  fade.start(4, 1);
  EXPECT_EQ(fade.applied, (std::vector<Color>{{0, 0, 1, 1}}));
}

}  // namespace

}  // namespace action_test
}  // namespace
