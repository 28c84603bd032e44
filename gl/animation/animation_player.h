#ifndef QEL_GL_ANIMATION_ANIMATION_PLAYER_H
#define QEL_GL_ANIMATION_ANIMATION_PLAYER_H

#include "core/time.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_event_observer.h"
#include "core/variant.h"
#include "gl/core/matrix.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Qel::GL {

class AnimatedObject;
class Placeable;

// Plays animations on placeable things. Each thing with something playing has a target:
// either one animation that sets its matrix, or a stack of animations composed onto the
// matrix it had when the stack began. tick advances everything by the frame's time step,
// sets the matrices, and hands the animations' events to the thing's observers. An
// animated object, once given to a play overload of its own, also receives the animated
// uniforms; where several stacked animations set one, the later one's value stays.
// Iterators yield no pose matrices yet, so an armature animation leaves the object's
// "pose" as it is.
//
// The player owns none of the things, animations and observers it is given: stop a thing's
// animations before destroying either, and remove an observer before destroying it.
// Observers may play, stop and (un)register from on_event; what they start or change
// during a tick first advances at the next one.
class AnimationPlayer {
public:
  AnimationPlayer();
  ~AnimationPlayer();
  AnimationPlayer(const AnimationPlayer &) = delete;
  AnimationPlayer &operator=(const AnimationPlayer &) = delete;

  // Replaces whatever plays on the thing; the animation starts at time 0.
  void play(Placeable &placeable, const Animation &animation, float speed = 1.0f);
  void play(AnimatedObject &object, const Animation &animation, float speed = 1.0f);
  // Adds the animation on top of those playing; the first one of a stack takes the
  // thing's current matrix as the base the stack is composed on.
  void play_stacked(Placeable &placeable, const Animation &animation, float speed = 1.0f);
  void play_stacked(AnimatedObject &object, const Animation &animation, float speed = 1.0f);
  // Removes the first entry of the animation; a thing left with nothing playing loses its
  // target, observers included.
  void stop(Placeable &placeable, const Animation &animation);
  // Removes everything of the thing, observers included.
  void stop(Placeable &placeable);

  // An observer is registered once per thing; one on a thing with nothing playing keeps
  // the target (and its events) until it is removed.
  void add_observer(Placeable &placeable, AnimationEventObserver &observer);
  // Leaves an emptied target for the next tick to drop.
  void remove_observer(Placeable &placeable, AnimationEventObserver &observer);
  void remove_observer(AnimationEventObserver &observer);

  std::uint32_t count_animations(const Placeable &placeable) const;

  // Each step is the time step times the animation's speed, truncated to whole
  // microseconds. A non-looping animation that reaches its end sets its final matrix,
  // delivers its remaining events and is removed. Errors of the animations and observers
  // propagate; the targets handled before keep their new state. std::logic_error
  // "AnimationPlayer::tick" when called from an observer during a tick.
  void tick(const Time::Duration &dt);

private:
  struct ActiveAnimation {
    const Animation *animation;
    float speed;
    Animation::Iterator iterator;
  };

  struct Target {
    Placeable *placeable;
    // Set by the animated-object overloads of play.
    AnimatedObject *animated = nullptr;
    Matrix base_matrix;
    std::vector<ActiveAnimation> animations;
    bool stacked = false;
    std::vector<AnimationEventObserver *> observers;
    // The tick during which play or stop changed the animations, which then wait for the
    // next tick.
    std::uint64_t changed_in_tick = 0;
    // Stopped by one of its own observers; the tick drops it when its events are done.
    bool dropped = false;

    explicit Target(Placeable &p) : placeable(&p) {}
  };

  // The events of one target's step, gathered before any observer runs, so that the
  // animations are in a settled state whatever the observers then change. Slots are
  // reused from tick to tick.
  struct EventQueue : AnimationEventObserver {
    struct Entry {
      std::string name;
      Variant value;
    };
    std::vector<Entry> entries;
    std::size_t count = 0;

    void on_event(Placeable *, const std::string &name, const Variant &value) override;
  };

  using TargetMap = std::map<const Placeable *, Target>;

  Target &get_target(Placeable &placeable);
  Target &start(Placeable &placeable, const Animation &animation, float speed, bool stacked);
  // Marks the target changed when a tick runs.
  void touch(Target &target);
  void remove_target(TargetMap::iterator target);

  void step_single(Target &target, Time::Duration dt);
  void step_stacked(Target &target, Time::Duration dt);
  static void apply_uniforms(const Target &target, const ActiveAnimation &active);
  void deliver_events(Target &target);

  TargetMap targets;
  EventQueue queue;
  // Counts the ticks begun.
  std::uint64_t tick_serial = 0;
  bool ticking = false;
  // The target whose observers are being called; stopping it only marks it.
  const Target *delivering = nullptr;
};

}  // namespace Qel::GL

#endif
