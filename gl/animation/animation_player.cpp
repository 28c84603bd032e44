/*
 * Plays animations on placeables. Each placeable has a target holding either one animation or a
 * stack composed over the matrix it had when the stack began, plus its event observers. tick
 * advances every target, sets its matrix (and uniforms for animated objects), gathers the
 * iterators' events into a reusable queue, then delivers them to the target's observers. Observers
 * may start or stop animations while being called. Targets touched during a tick are skipped for
 * the rest of it, and a target emptied during its own delivery is only marked, then erased by the
 * tick loop.
 */
#include "gl/animation/animation_player.h"

#include "gl/render/animated_object.h"

#include <algorithm>
#include <stdexcept>

namespace Qel::GL {

namespace {

// The step is taken in float, as the speed is.
Time::Duration scaled_step(Time::Duration dt, float speed) {
  return static_cast<Time::Duration>(static_cast<float>(dt) * speed);
}

}  // namespace

AnimationPlayer::AnimationPlayer() = default;
AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::play(Placeable &placeable, const Animation &animation, float speed) {
  start(placeable, animation, speed, false);
}

void AnimationPlayer::play(AnimatedObject &object, const Animation &animation, float speed) {
  // Only these forms set animated, which apply_uniforms needs in order to write uniforms.
  start(object, animation, speed, false).animated = &object;
}

void AnimationPlayer::play_stacked(Placeable &placeable, const Animation &animation, float speed) {
  start(placeable, animation, speed, true);
}

void AnimationPlayer::play_stacked(AnimatedObject &object, const Animation &animation, float speed) {
  start(object, animation, speed, true).animated = &object;
}

void AnimationPlayer::stop(Placeable &placeable, const Animation &animation) {
  const auto i = targets.find(&placeable);
  if (i == targets.end())
    return;
  Target &target = i->second;
  const auto a = std::find_if(target.animations.begin(), target.animations.end(),
                              [&](const ActiveAnimation &active) { return active.animation == &animation; });
  if (a != target.animations.end()) {
    target.animations.erase(a);
    // Marks the target so a running tick doesn't step it again.
    touch(target);
  }
  // With no animations left the target goes, and its observers with it.
  if (target.animations.empty())
    remove_target(i);
}

void AnimationPlayer::stop(Placeable &placeable) {
  const auto i = targets.find(&placeable);
  if (i != targets.end())
    remove_target(i);
}

void AnimationPlayer::add_observer(Placeable &placeable, AnimationEventObserver &observer) {
  // Creates the target if needed, so observers can be registered before any play.
  Target &target = get_target(placeable);
  if (std::find(target.observers.begin(), target.observers.end(), &observer) == target.observers.end())
    target.observers.push_back(&observer);
}

void AnimationPlayer::remove_observer(Placeable &placeable, AnimationEventObserver &observer) {
  const auto i = targets.find(&placeable);
  if (i != targets.end())
    std::erase(i->second.observers, &observer);
}

void AnimationPlayer::remove_observer(AnimationEventObserver &observer) {
  for (auto &[key, target] : targets)
    std::erase(target.observers, &observer);
}

std::uint32_t AnimationPlayer::count_animations(const Placeable &placeable) const {
  const auto i = targets.find(&placeable);
  return i == targets.end() ? 0 : static_cast<std::uint32_t>(i->second.animations.size());
}

void AnimationPlayer::tick(const Time::Duration &dt) {
  // tick can't be re-entered, for example from an observer.
  if (ticking)
    throw std::logic_error("AnimationPlayer::tick");
  // Cleared also when an animation or an observer throws.
  struct Ticking {
    AnimationPlayer &player;
    explicit Ticking(AnimationPlayer &p) : player(p) {
      ++player.tick_serial;
      player.ticking = true;
    }
    ~Ticking() {
      player.ticking = false;
      player.delivering = nullptr;
      player.queue.count = 0;
    }
  } ticking_now(*this);

  for (auto i = targets.begin(); i != targets.end();) {
    Target &target = i->second;
    // Targets started or stopped during this tick wait for the next one, so a new animation isn't
    // advanced by the tick that started it.
    if (target.changed_in_tick != tick_serial) {
      if (target.stacked)
        step_stacked(target, dt);
      else if (!target.animations.empty())
        step_single(target, dt);
      deliver_events(target);
    }
    // A target is kept while it has animations or observers.
    if (target.dropped || (target.animations.empty() && target.observers.empty()))
      i = targets.erase(i);
    else
      ++i;
  }
}

void AnimationPlayer::EventQueue::on_event(Placeable *, const std::string &name, const Variant &value) {
  // Entries are overwritten in place once the vector has grown, so steady ticks reuse their
  // storage.
  if (count == entries.size()) {
    entries.push_back(Entry{name, value});
  } else {
    entries[count].name = name;
    entries[count].value = value;
  }
  ++count;
}

AnimationPlayer::Target &AnimationPlayer::get_target(Placeable &placeable) {
  Target &target = targets.try_emplace(&placeable, placeable).first->second;
  // Reusing a target cancels a drop made by remove_target during delivery.
  target.dropped = false;
  return target;
}

AnimationPlayer::Target &AnimationPlayer::start(Placeable &placeable, const Animation &animation, float speed,
                                                bool stacked) {
  Target &target = get_target(placeable);
  if (!stacked) {
    target.animations.clear();
    target.base_matrix = Matrix();
  } else if (target.animations.empty()) {
    target.base_matrix = placeable.get_matrix();
  }
  target.stacked = stacked;
  target.animations.push_back(ActiveAnimation{&animation, speed, Animation::Iterator(animation)});
  touch(target);
  return target;
}

void AnimationPlayer::touch(Target &target) {
  // Only a running tick reads the mark.
  if (ticking)
    target.changed_in_tick = tick_serial;
}

void AnimationPlayer::remove_target(TargetMap::iterator i) {
  Target &target = i->second;
  if (&target != delivering) {
    targets.erase(i);
    return;
  }
  // Its observers are being called: empty it now and let the tick drop it.
  target.animations.clear();
  target.observers.clear();
  target.animated = nullptr;
  target.base_matrix = Matrix();
  target.stacked = false;
  target.dropped = true;
  touch(target);
}

void AnimationPlayer::step_single(Target &target, Time::Duration dt) {
  ActiveAnimation &active = target.animations.front();
  active.iterator += scaled_step(dt, active.speed);
  target.placeable->set_matrix(active.iterator.get_matrix());
  apply_uniforms(target, active);
  active.iterator.dispatch_events(queue);
  // A finished animation is cleared only after its final matrix, uniforms and events were handed
  // over.
  if (active.iterator.is_end())
    target.animations.clear();
}

void AnimationPlayer::step_stacked(Target &target, Time::Duration dt) {
  // Each iterator's matrix is multiplied onto the base in start order; later animations overwrite
  // uniforms of the same name.
  Matrix matrix = target.base_matrix;
  for (ActiveAnimation &active : target.animations) {
    active.iterator += scaled_step(dt, active.speed);
    matrix *= active.iterator.get_matrix();
    apply_uniforms(target, active);
  }
  target.placeable->set_matrix(matrix);
  // Events are gathered only after the matrix is set, and finished animations are removed as they
  // are passed.
  for (auto a = target.animations.begin(); a != target.animations.end();) {
    a->iterator.dispatch_events(queue);
    a = a->iterator.is_end() ? target.animations.erase(a) : a + 1;
  }
  if (target.animations.empty())
    target.stacked = false;
}

void AnimationPlayer::apply_uniforms(const Target &target, const ActiveAnimation &active) {
  if (!target.animated)
    return;
  const Animation &animation = *active.animation;
  for (unsigned i = 0; i < animation.get_n_uniforms(); ++i)
    target.animated->set_uniform(animation.get_uniform_name(i), active.iterator.get_uniform(i));
}

void AnimationPlayer::deliver_events(Target &target) {
  // Lets remove_target defer erasing this target while its observers run.
  delivering = &target;
  for (std::size_t e = 0; e < queue.count; ++e) {
    const EventQueue::Entry &entry = queue.entries[e];
    // Observers may remove themselves or others meanwhile; the bound on the calls keeps
    // one that keeps re-registering itself from hearing the event forever.
    const std::size_t registered = target.observers.size();
    std::size_t i = 0;
    for (std::size_t calls = 0; calls < registered && i < target.observers.size(); ++calls) {
      AnimationEventObserver *observer = target.observers[i];
      observer->on_event(target.placeable, entry.name, entry.value);
      // When it is gone, the next one has moved into its place.
      if (i < target.observers.size() && target.observers[i] == observer)
        ++i;
    }
  }
  // The queue is shared by all targets and must start empty for the next one.
  queue.count = 0;
  delivering = nullptr;
}

}  // namespace Qel::GL
