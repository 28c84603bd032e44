// The animation player: playing, stacking, speeds, ends, stopping and observers.
#include "gl/animation/animation.h"
#include "gl/animation/animation_event_observer.h"
#include "gl/animation/animation_player.h"
#include "gl/render/placeable.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace animation_player_test {

using namespace Qel::GL;
using Vector3 = Matrix::Vector3;
using Duration = Qel::Time::Duration;

namespace {

// One second in Duration units, which these tests count in microseconds, so second / 4 is 250000.
constexpr Duration second = 1000000;

// Parses the statement text into a fresh Animation through its Loader. The pointer owns the
// animation, and the tests keep it alive while the player uses it.
std::unique_ptr<Animation> animation(const std::string &text) {
  auto a = std::make_unique<Animation>();
  Animation::Loader loader(*a);
  QelTest::load_text(loader, text, "test.anim");
  return a;
}

// Straight from the origin to the position in one second; a keyframe pair with the
// default slopes moves at a constant rate.
std::unique_ptr<Animation> move_to(const std::string &position, const std::string &more = "") {
  // An event statement in more follows the last keyframe, so it sits at 1 s; for example
  // move_to("2 0 0", "event \"end\" 3;") adds "end" with value 3 at the end.
  return animation("keyframe { position 0 0 0; }; interval 1; keyframe { position " + position + "; };" + more);
}

// Takes elements 12, 13 and 14, where the tests expect Matrix::translation to put the offset.
Vector3 translation(const Matrix &m) { return Vector3(m[12], m[13], m[14]); }

// Compares axis by axis with a tolerance, because interpolated positions are rarely exact floats.
// The failing axis is printed with the message.
void expect_translation(const Placeable &p, Vector3 want) {
  const Vector3 t = translation(p.get_matrix());
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_NEAR(t[i], want[i], 1e-5) << "axis " << i;
}

// A delivered event is the target it came from plus its name. The defaulted == lets tests compare
// whole event lists, including which placeable each came from.
struct Event {
  Placeable *placeable;
  std::string name;
  bool operator==(const Event &) const = default;
};

// Records the events it receives and then runs its action, if any.
struct Recorder : AnimationEventObserver {
  // Events in the order this observer received them, across every target it is registered on.
  std::vector<Event> events;
  // Optional hook run after recording; the reentry tests use it to change the player while it is
  // dispatching.
  std::function<void(const std::string &)> action;

  // Records the event before running the action, so an action that stops, removes or throws still
  // leaves its own event recorded. The Variant value is ignored here.
  void on_event(Placeable *p, const std::string &name, const Qel::Variant &) override {
    events.push_back({p, name});
    if (action)
      action(name);
  }
  // Event names only, with targets dropped, for tests that deal with a single target.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const Event &e : events)
      n.push_back(e.name);
    return n;
  }
};

using Names = std::vector<std::string>;

}  // namespace

// With nothing played, a tick leaves the placeable's matrix as it was and the placeable has no
// animations.
TEST(AnimationPlayer, TickWithoutTargetsLeavesThingsAlone) {
  AnimationPlayer player;
  Placeable p;
  p.set_matrix(Matrix::translation(Vector3(1.0f, 2.0f, 3.0f)));
  player.tick(second);
  EXPECT_EQ(p.get_matrix(), Matrix::translation(Vector3(1.0f, 2.0f, 3.0f)));
  EXPECT_EQ(player.count_animations(p), 0u);
}

// The "start" event sits at time 0 and "end" at 1 s. A zero step reaches only "start" and poses
// the first keyframe at (4, 0, 0).
TEST(AnimationPlayer, ZeroStepReappliesTheMatrixAndDeliversEventsDueNow) {
  const auto a = animation(
      "event \"start\"; keyframe { position 4 0 0; }; interval 1; event \"end\"; keyframe { position 0 0 0; };");
  AnimationPlayer player;
  Placeable p;
  Recorder r;
  player.add_observer(p, r);
  player.play(p, *a);
  player.tick(0);
  expect_translation(p, Vector3(4.0f, 0.0f, 0.0f));
  EXPECT_EQ(r.names(), Names{"start"});

  // Overwriting the matrix shows that the second zero tick writes the pose again. "start" is not
  // delivered a second time, and the animation is still playing.
  p.set_matrix(Matrix());
  player.tick(0);
  expect_translation(p, Vector3(4.0f, 0.0f, 0.0f));
  EXPECT_EQ(r.names(), Names{"start"});
  EXPECT_EQ(player.count_animations(p), 1u);
}

// play_stacked takes the current (5, 0, 0) matrix as its base. A later plain play replaces the
// whole stack and works from identity.
TEST(AnimationPlayer, PlayReplacesFromTimeZeroOnAnIdentityBase) {
  const auto x = move_to("2 0 0"), y = move_to("0 4 0");
  AnimationPlayer player;
  Placeable p;
  p.set_matrix(Matrix::translation(Vector3(5.0f, 0.0f, 0.0f)));
  player.play_stacked(p, *x);
  // Half of the 2-unit move is 1.
  player.tick(second / 2);
  // On the base (5, 0, 0) taken at the stacked start: 5 + 1.
  expect_translation(p, Vector3(6.0f, 0.0f, 0.0f));

  // After the replacement only y plays, and 1/4 s of a 4-unit move gives y = 1 with no trace of
  // the old x offset.
  player.play(p, *y);
  EXPECT_EQ(player.count_animations(p), 1u);
  player.tick(second / 4);
  expect_translation(p, Vector3(0.0f, 1.0f, 0.0f));
}

// Both animations stack on one base, which is the matrix at the first play_stacked.
TEST(AnimationPlayer, StackedAnimationsComposeOnTheMatrixAtTheFirstStart) {
  const auto turn = animation("keyframe { rotation 0 0 0 1; }; interval 1; keyframe { rotation 90 0 0 1; };");
  const auto x = move_to("2 0 0");
  AnimationPlayer player;
  Placeable p;
  p.set_matrix(Matrix::translation(Vector3(0.0f, 0.0f, 7.0f)));
  player.play_stacked(p, *turn);
  // This matrix is not taken as a base, because the stack already has one from the first start.
  p.set_matrix(Matrix::translation(Vector3(9.0f, 9.0f, 9.0f)));
  player.play_stacked(p, *x);
  EXPECT_EQ(player.count_animations(p), 2u);
  // A full second brings both animations to their last keyframes: a 90 degree turn and a move of
  // 2.
  player.tick(second);
  // base x turn x move: a quarter turn about z of (2, 0, 0) is (0, 2, 0); the base adds
  // z = 7. The other order would give (2, 0, 7).
  expect_translation(p, Vector3(0.0f, 2.0f, 7.0f));
}

// At speed 2, a tick of 16667 advances the animation by 33334.
TEST(AnimationPlayer, SpeedScalesTheStep) {
  // Events one microsecond apart tell the exact step.
  const auto a = move_to("1 0 0");
  // The events are added out of time order, and delivery follows the order of adding.
  a->add_event(33334, "at 33334");
  a->add_event(33335, "at 33335");
  a->add_event(16667, "at 16667");
  AnimationPlayer player;
  Placeable p;
  Recorder r;
  player.add_observer(p, r);
  player.play(p, *a, 2.0f);
  // Events up to 33334 are delivered: "at 33334" and "at 16667", but not "at 33335". The x
  // position is 33334 / 1000000 = 0.033334.
  player.tick(16667);
  EXPECT_EQ(r.names(), (Names{"at 33334", "at 16667"}));
  expect_translation(p, Vector3(0.033334f, 0.0f, 0.0f));

  // The same Animation plays on a second target at speed 0.
  Placeable frozen;
  Recorder fr;
  player.add_observer(frozen, fr);
  // Zero speed never advances the animation, so it never ends, never moves and reaches no event.
  player.play(frozen, *a, 0.0f);
  for (int i = 0; i < 3; ++i)
    player.tick(second);
  expect_translation(frozen, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(player.count_animations(frozen), 1u);
  EXPECT_TRUE(fr.events.empty());
}

// "end" is loaded with the text, and "half" is added afterwards at 0.5 s.
TEST(AnimationPlayer, AnEndingAnimationSetsItsLastMatrixDeliversItsEventsAndGoes) {
  const auto a = move_to("2 0 0", "event \"end\" 3;");
  a->add_event(second / 2, "half");
  AnimationPlayer player;
  Placeable p;
  Recorder r;
  player.add_observer(p, r);
  player.play(p, *a);
  // A quarter second reaches no event.
  player.tick(second / 4);
  EXPECT_TRUE(r.events.empty());
  // This tick overshoots to 1.25 s. The animation is held at its last keyframe (2, 0, 0), both
  // events are delivered in the order they were added, and the animation is removed.
  player.tick(second);
  expect_translation(p, Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(r.names(), (Names{"end", "half"}));
  EXPECT_EQ(player.count_animations(p), 0u);

  // The idle target keeps its observer for the next animation.
  player.tick(second);
  player.play(p, *a);
  player.tick(second / 2);
  EXPECT_EQ(r.names(), (Names{"end", "half", "half"}));
}

// The short animation lasts 0.5 s, the long one 1 s, and both stack on an identity base.
TEST(AnimationPlayer, AStackWithoutAnEndedAnimationComposesTheRestOnly) {
  const auto short_x = animation("keyframe { position 0 0 0; }; interval 0.5; keyframe { position 1 0 0; };");
  const auto long_y = move_to("0 2 0");
  AnimationPlayer player;
  Placeable p;
  player.play_stacked(p, *short_x);
  player.play_stacked(p, *long_y);
  // At 0.6 s the short one has ended at x = 1, while the long one is at 2 × 0.6 = 1.2.
  player.tick(second * 6 / 10);
  // The short one's last matrix still counts in the tick that ends it.
  expect_translation(p, Vector3(1.0f, 1.2f, 0.0f));
  EXPECT_EQ(player.count_animations(p), 1u);
  // At 0.8 s only the long one contributes: y = 1.6 and x falls back to 0.
  player.tick(second / 5);
  expect_translation(p, Vector3(0.0f, 1.6f, 0.0f));
}

// Stopping a leaves b, so half a second moves only along y, to 0.5.
TEST(AnimationPlayer, StopRemovesOneAnimationAndDropsAnEmptyTarget) {
  const auto a = move_to("1 0 0", "event \"end\";"), b = move_to("0 1 0");
  AnimationPlayer player;
  Placeable p;
  Recorder r;
  player.add_observer(p, r);
  player.play_stacked(p, *a);
  player.play_stacked(p, *b);
  player.stop(p, *a);
  EXPECT_EQ(player.count_animations(p), 1u);
  player.tick(second / 2);
  expect_translation(p, Vector3(0.0f, 0.5f, 0.0f));

  // Stopping the last one drops the observer with the target.
  player.stop(p, *b);
  EXPECT_EQ(player.count_animations(p), 0u);
  player.play(p, *a);
  player.tick(second);
  EXPECT_TRUE(r.events.empty());
}

// Both targets share one recorder. "other" plays on neither target.
TEST(AnimationPlayer, StopOfAnAnimationNotPlayingDropsOnlyAnEmptyTarget) {
  const auto a = move_to("1 0 0", "event \"end\";"), other = move_to("0 1 0");
  AnimationPlayer player;
  Placeable playing, idle;
  Recorder r;
  player.add_observer(playing, r);
  player.add_observer(idle, r);
  player.play(playing, *a);
  // The playing target keeps its own animation and its observer.
  player.stop(playing, *other);
  // The idle target had only an observer, and this stop drops it.
  player.stop(idle, *other);
  EXPECT_EQ(player.count_animations(playing), 1u);

  // Both targets reach "end" in this tick, but only the playing target still has the observer
  // registered.
  player.play(idle, *a);
  player.tick(second);
  EXPECT_EQ(r.events, (std::vector<Event>{{&playing, "end"}}));
}

// stop with no animation removes every animation and the observer of the target.
TEST(AnimationPlayer, StopOfAThingDropsEverything) {
  const auto a = move_to("1 0 0", "event \"end\";"), b = move_to("0 1 0");
  AnimationPlayer player;
  Placeable p;
  Recorder r;
  player.add_observer(p, r);
  player.play_stacked(p, *a);
  player.play_stacked(p, *b);
  player.stop(p);
  EXPECT_EQ(player.count_animations(p), 0u);
  // Reset to identity to show that the next tick no longer writes this target.
  p.set_matrix(Matrix());
  player.tick(second / 2);
  EXPECT_EQ(p.get_matrix(), Matrix());
  player.play(p, *a);
  player.tick(second);
  EXPECT_TRUE(r.events.empty());
}

// Registering the same observer twice on one target delivers each event to it once. Each observer
// hears only its own target.
TEST(AnimationPlayer, ObserversAreRegisteredOnceAndHearTheirThing) {
  const auto a = move_to("1 0 0", "event \"end\" 3;");
  AnimationPlayer player;
  Placeable p, q;
  Recorder once, other;
  player.add_observer(p, once);
  player.add_observer(p, once);
  player.add_observer(q, other);
  // Idle targets survive ticks through their observers.
  player.tick(second);
  player.tick(second);
  player.play(p, *a);
  player.play(q, *a);
  player.tick(second);
  EXPECT_EQ(once.events, (std::vector<Event>{{&p, "end"}}));
  EXPECT_EQ(other.events, (std::vector<Event>{{&q, "end"}}));
}

// With a single keyframe the animation lasts zero time. A zero tick delivers "hit" at 0 along with
// its value 3.
TEST(AnimationPlayer, AnEventKeepsItsValue) {
  const auto a = animation("keyframe { position 0 0 0; }; event \"hit\" 3;");
  struct Values : AnimationEventObserver {
    std::vector<int> values;
    void on_event(Placeable *, const std::string &, const Qel::Variant &value) override {
      values.push_back(value.value<int>());
    }
  } v;
  AnimationPlayer player;
  Placeable p;
  player.add_observer(p, v);
  player.play(p, *a);
  player.tick(0);
  EXPECT_EQ(v.values, std::vector<int>{3});
}

TEST(AnimationPlayer, RemovedObserversHearNoMore) {
  // Loops every second, with "pass" at the end of each loop.
  const auto a = animation("looping true; keyframe { position 0 0 0; }; interval 1; event \"pass\"; keyframe { position 0 0 0; };");
  AnimationPlayer player;
  Placeable p, q;
  Recorder r;
  player.add_observer(p, r);
  player.add_observer(q, r);
  player.play(p, *a);
  player.play(q, *a);
  // Removes r from p only, so only q's pass is heard.
  player.remove_observer(p, r);
  player.tick(second);
  EXPECT_EQ(r.events, (std::vector<Event>{{&q, "pass"}}));

  // Without a target, the observer is removed from every target, so the second pass reaches no
  // one.
  player.remove_observer(r);
  player.tick(second);
  EXPECT_EQ(r.events.size(), 1u);
  // Removing an observer leaves the animations playing.
  EXPECT_EQ(player.count_animations(p), 1u);
  EXPECT_EQ(player.count_animations(q), 1u);
}

// Observers that change the player from on_event, as a demo's actions do; the sanitizers
// catch a walk over a changed container.
TEST(AnimationPlayerReentry, AnObserverStopsItsOwnAnimation) {
  // a ends at 1 s. looping repeats every 0.5 s with "pass" at each loop's end, and r stops it on
  // its first pass.
  const auto a = move_to("1 0 0", "event \"end\";");
  const auto looping = animation(
      "looping true; keyframe { position 0 0 0; }; interval 0.5; event \"pass\"; keyframe { position 0 3 0; };");
  AnimationPlayer player;
  Placeable p;
  Recorder r, after;
  r.action = [&](const std::string &name) {
    if (name == "pass")
      player.stop(p, *looping);
  };
  player.add_observer(p, r);
  player.add_observer(p, after);
  player.play_stacked(p, *looping);
  player.play_stacked(p, *a);
  // At 0.75 s the loop passes once, and the stop inside the callback leaves only a.
  player.tick(second * 3 / 4);
  EXPECT_EQ(r.names(), Names{"pass"});
  EXPECT_EQ(player.count_animations(p), 1u);
  // Still playing, the looping one would pass again at 1 s.
  player.tick(second / 2);
  EXPECT_EQ(r.names(), (Names{"pass", "end"}));
  // An observer registered after r still hears the event whose dispatch r's action changed.
  EXPECT_EQ(after.names(), (Names{"pass", "end"}));
}

// r stops the whole target from its callback. never, registered after r, then receives nothing,
// not even this event.
TEST(AnimationPlayerReentry, AnObserverStopsItsThing) {
  const auto a = move_to("1 0 0", "event \"end\";");
  AnimationPlayer player;
  Placeable p;
  Recorder r, never;
  r.action = [&](const std::string &) { player.stop(p); };
  player.add_observer(p, r);
  player.add_observer(p, never);
  player.play(p, *a);
  player.tick(second);
  EXPECT_EQ(r.names(), Names{"end"});
  EXPECT_TRUE(never.events.empty());
  EXPECT_EQ(player.count_animations(p), 0u);
  // r left with the target, so replaying a records no further "end".
  player.play(p, *a);
  player.tick(second);
  EXPECT_EQ(r.names(), Names{"end"});
}

// On first's "end", the observer plays next on p, replacing first, and on q.
TEST(AnimationPlayerReentry, AnObserverStartsAnotherAnimation) {
  const auto first = move_to("1 0 0", "event \"end\";");
  const auto next = move_to("0 2 0", "event \"next end\";");
  AnimationPlayer player;
  Placeable p, q;
  Recorder r;
  r.action = [&](const std::string &name) {
    if (name == "end") {
      player.play(p, *next);
      player.play(q, *next);
    }
  };
  player.add_observer(p, r);
  player.add_observer(q, r);
  player.play(p, *first);
  player.tick(second);
  // The new ones start at 0 and first move at the next tick, wherever their targets sort.
  EXPECT_EQ(r.events, (std::vector<Event>{{&p, "end"}}));
  EXPECT_EQ(player.count_animations(p), 1u);
  EXPECT_EQ(player.count_animations(q), 1u);
  // p still shows first's last matrix, because the newly played animations are not advanced in the
  // tick that started them.
  expect_translation(p, Vector3(1.0f, 0.0f, 0.0f));
  player.tick(second / 2);
  // Half of next's 2-unit move is 1 on both targets.
  expect_translation(p, Vector3(0.0f, 1.0f, 0.0f));
  expect_translation(q, Vector3(0.0f, 1.0f, 0.0f));
  player.tick(second / 2);
  // Both copies of next end at 1 s and deliver "next end" once each.
  EXPECT_EQ(r.names(), (Names{"end", "next end", "next end"}));
}

TEST(AnimationPlayerReentry, ObserversRemoveThemselvesAndOthers) {
  // Zero length, with two events at time 0, both delivered by the first tick.
  const auto a = animation("keyframe { position 0 0 0; }; event \"one\"; event \"two\";");
  AnimationPlayer player;
  Placeable p;
  Recorder first, second_one, third;
  // first removes itself from all targets on its first event, so it hears only "one".
  first.action = [&](const std::string &) { player.remove_observer(first); };
  // second_one removes third while "two" is being dispatched. third comes after it, so third
  // misses "two".
  second_one.action = [&](const std::string &name) {
    if (name == "two")
      player.remove_observer(p, third);
  };
  player.add_observer(p, first);
  player.add_observer(p, second_one);
  player.add_observer(p, third);
  player.play(p, *a);
  player.tick(0);
  EXPECT_EQ(first.names(), Names{"one"});
  EXPECT_EQ(second_one.names(), (Names{"one", "two"}));
  EXPECT_EQ(third.names(), Names{"one"});
}

// Each observer, when called, removes itself and adds itself again at the back of the list. Each
// must still hear the single event exactly once.
TEST(AnimationPlayerReentry, ObserversThatReregisterHearAnEventOnce) {
  const auto a = animation("keyframe { position 0 0 0; }; event \"one\";");
  AnimationPlayer player;
  Placeable p;
  // Each moves itself behind the other, over and over.
  Recorder hop[2];
  for (Recorder &h : hop)
    h.action = [&](const std::string &) {
      player.remove_observer(p, h);
      player.add_observer(p, h);
    };
  player.add_observer(p, hop[0]);
  player.add_observer(p, hop[1]);
  player.play(p, *a);
  player.tick(0);
  EXPECT_EQ(hop[0].names(), Names{"one"});
  EXPECT_EQ(hop[1].names(), Names{"one"});
}

// A tick run from inside on_event must throw std::logic_error naming AnimationPlayer::tick. The
// exception propagates out of the outer tick.
TEST(AnimationPlayerReentry, TickFromAnObserverIsRefused) {
  const auto a = animation("keyframe { position 0 0 0; }; event \"one\";");
  AnimationPlayer player;
  Placeable p;
  Recorder r;
  r.action = [&](const std::string &) { player.tick(0); };
  player.add_observer(p, r);
  player.play(p, *a);
  QelTest::expect_exception<std::logic_error>([&] { player.tick(0); }, "AnimationPlayer::tick");
  // The refused tick left the player usable.
  r.action = nullptr;
  player.play(p, *a);
  player.tick(0);
  EXPECT_EQ(r.names(), (Names{"one", "one"}));
}

}  // namespace animation_player_test
}  // namespace
