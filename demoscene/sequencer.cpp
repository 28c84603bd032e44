#include "demoscene/sequencer.h"

#include "core/maputils.h"
#include "demoscene/animate.h"
#include "demoscene/fade_overlay.h"
#include "demoscene/stage.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace Qel::DemoScene {

namespace {

// The whole beat a beat lies in. Beats beyond the int range (decades of show) stay at
// its ends rather than overflowing.
int whole_beat(float beat) {
  const float whole = std::floor(beat);
  if (whole <= static_cast<float>(INT_MIN))
    return INT_MIN;
  if (whole >= static_cast<float>(INT_MAX))
    return INT_MAX;
  return static_cast<int>(whole);
}

}  // namespace

Sequencer::ActionDefLoader::ActionDefLoader(Sequencer &sequencer, Demo &demo) : ObjectLoader(sequencer), demo(demo) {
  sequencer.action_types.invoke_all(*this);
}

void Sequencer::ActionDefLoader::action_loaded() {}

Sequencer::Sequencer(float beats_per_minute) {
  set_beats_per_minute(beats_per_minute);
  register_action_type<Animate>("animate");
  register_action_type<FadeOverlay::Fade>("fade");
  register_action_type<Stage::UseInView>("use_stage");
  register_action_type<Stage::SetCamera>("set_camera");
}

Sequencer::~Sequencer() = default;

void Sequencer::set_beats_per_minute(float bpm) {
  // 2^63 microseconds no longer fit a Duration.
  constexpr float longest = 9.223372e18f;
  const float duration = 60000000.0f / bpm;
  if (!(bpm > 0) || !std::isfinite(bpm) || !(duration >= 1) || !(duration < longest))
    throw std::invalid_argument("Sequencer::set_beats_per_minute");
  beat_duration = static_cast<Time::Duration>(duration);
}

void Sequencer::add_action(Action &action) { permanent_actions.push_back(&action); }

void Sequencer::add_action(Action &action, float start_beat, float end_beat) {
  // Written so that NaN fails too: it would break the ordering of the schedule. An entry
  // ending at infinity would never end, and so neither would the show.
  if (!(start_beat >= 0 && start_beat <= end_beat && std::isfinite(end_beat)))
    throw std::invalid_argument("Sequencer::add_action");
  if (started)
    throw std::logic_error("Sequencer::add_action");
  if (scheduled_actions.size() >= max_scheduled_actions)
    throw std::length_error("Sequencer::add_action");
  auto place = std::upper_bound(scheduled_actions.begin(), scheduled_actions.end(), start_beat,
                                [](float beat, const ScheduledAction &entry) { return beat < entry.start_beat; });
  scheduled_actions.insert(place, ScheduledAction{&action, start_beat, end_beat});
}

void Sequencer::add_named_action(const std::string &name, Action &action) { named_actions[name] = &action; }

Action &Sequencer::get_named_action(const std::string &name) const { return *get_item(named_actions, name); }

void Sequencer::start() {
  started = true;
  first_active = 0;
  next_to_start = 0;
  for (Action *action : permanent_actions)
    action->start(0, FLT_MAX);
  // From just before beat 0, so that entries at 0 start and whole beat 0 is reported.
  const float saved = current_beat;
  current_beat = -1;
  update(saved);
}

void Sequencer::tick(const Time::Duration &elapsed) {
  // A step back would start entries again that have started already.
  if (elapsed < 0)
    throw std::invalid_argument("Sequencer::tick");
  if (!started)
    start();
  if (first_active == scheduled_actions.size())
    return;
  update(static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(beat_duration) + current_beat));
}

void Sequencer::seek(float beat) {
  if (!std::isfinite(beat))
    throw std::invalid_argument("Sequencer::seek");
  if (beat < current_beat)
    throw std::logic_error("Sequencer::seek");
  if (started)
    update(beat);
  else
    current_beat = beat;
}

void Sequencer::update(float target) {
  // Every event gets a step of its own, in order, before the target is reached.
  while (target > next_event)
    update_step(next_event);
  update_step(target);
}

void Sequencer::update_step(float target) {
  const float previous = current_beat;
  current_beat = target;
  while (next_to_start < scheduled_actions.size() && scheduled_actions[next_to_start].start_beat <= target)
    ++next_to_start;

  const int new_whole = whole_beat(target);
  const bool beat_changed = new_whole != whole_beat(previous);

  for (Action *action : permanent_actions) {
    if (beat_changed)
      action->beat(new_whole);
    action->tick(current_beat, current_beat - previous);
  }

  for (std::size_t i = first_active; i < next_to_start; ++i) {
    const ScheduledAction &entry = scheduled_actions[i];
    if (entry.start_beat > previous)
      entry.action->start(entry.start_beat, entry.end_beat - entry.start_beat);
    // An entry that ended at or before the previous beat got its end then.
    if (entry.end_beat > previous) {
      if (beat_changed)
        entry.action->beat(new_whole);
      const float reached = std::min(entry.end_beat, current_beat);
      entry.action->tick(reached, reached - std::max(entry.start_beat, previous));
      if (current_beat >= entry.end_beat)
        entry.action->end(entry.end_beat);
    }
  }

  while (first_active < scheduled_actions.size() && scheduled_actions[first_active].end_beat <= current_beat)
    ++first_active;
  if (target >= next_event)
    find_next_event();
  if (first_active == scheduled_actions.size())
    signal_finished.emit();
}

void Sequencer::find_next_event() {
  next_event = FLT_MAX;
  if (next_to_start < scheduled_actions.size())
    next_event = std::min(next_event, scheduled_actions[next_to_start].start_beat);
  for (std::size_t i = first_active; i < next_to_start; ++i) {
    const float end = scheduled_actions[i].end_beat;
    if (end > current_beat)
      next_event = std::min(next_event, end);
  }
}

}  // namespace Qel::DemoScene
