/*
 * Turns a timeline file into a sequencer's named actions and schedule. The top-level Loader reads
 * tempo, music and definitions itself; "base" and "repeat" read their sub-statements with this
 * same loader while temporarily changing the offset or the repeat state, and "segment" hands its
 * statements to a SegmentLoader that carries absolute beats. Each action a segment reads is
 * scheduled at once, or, inside a repeat, recorded relative to the repeat's start and scheduled
 * once per cycle when the repeat closes. Actions read here end up in the sequencer's
 * owned_actions, while "apply" schedules a named one again without copying it.
 */
#include "demoscene/sequencer.h"

#include "core/except.h"
#include "datafile/loader_actions.h"
#include "strings/format.h"

#include <stdexcept>

namespace Qel::DemoScene {

Sequencer::Loader::Loader(Sequencer &sequencer, Demo &demo) : ObjectLoader(sequencer), demo(demo) {
  set_actions(shared_actions<Loader>());
}

void Sequencer::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  add_keyword("base", new LoaderFunc1<L, float>(&L::base_offset));
  add_keyword("bpm", new LoaderFunc1<L, float>(&L::bpm));
  add_keyword("define_action", new LoaderFunc1<L, const std::string &>(&L::define_action));
  add_keyword("instant", new LoaderFunc1<L, float>(&L::instant));
  add_keyword("music", new LoaderFunc1<L, const std::string &>(&L::music));
  add_keyword("repeat", new LoaderFuncN<L, float, float, unsigned>(&L::repeat));
  add_keyword("segment", new LoaderFuncN<L, float, float>(&L::segment));
}

// Offsets nest: an inner "base" adds to the outer one. The outer value comes back both on success
// and when a sub-statement throws, so a failed block does not shift later segments.
void Sequencer::Loader::base_offset(float offset) {
  const float saved = base;
  base = saved + offset;
  try {
    load_sub(*this);
  } catch (...) {
    base = saved;
    throw;
  }
  base = saved;
}

void Sequencer::Loader::bpm(float beats_per_minute) { obj.set_beats_per_minute(beats_per_minute); }

void Sequencer::Loader::define_action(const std::string &name) {
  if (obj.named_actions.count(name))
    throw key_error(name);
  ActionDefLoader loader(obj, demo);
  load_sub(loader);
  std::unique_ptr<Action> action = loader.take_action();
  // A name without an action would let "apply" schedule nothing.
  if (!action)
    throw std::logic_error(format("empty action definition \"%s\"", name));
  // The raw pointer stays valid because the action itself moves into owned_actions, which the
  // sequencer keeps.
  obj.named_actions[name] = action.get();
  obj.owned_actions.push_back(std::move(action));
}

void Sequencer::Loader::instant(float beat) { segment(beat, beat); }

void Sequencer::Loader::music(const std::string &name) { obj.music = name; }

void Sequencer::Loader::repeat(float start, float cycle, unsigned count) {
  if (in_repeat)
    throw std::logic_error("Nested repeats not allowed");
  const float saved = base;
  in_repeat = true;
  // Inside the repeat, segments record beats relative to its start; the outer base is added back
  // through the offset below.
  base = 0;
  repeat_actions.clear();
  try {
    load_sub(*this);
  } catch (...) {
    base = saved;
    in_repeat = false;
    throw;
  }
  base = saved;
  in_repeat = false;
  // An empty repeat schedules nothing, whatever its count.
  if (repeat_actions.empty())
    return;
  // Checked before scheduling anything: the count alone could ask for billions of entries.
  const std::size_t room = max_scheduled_actions - obj.scheduled_actions.size();
  // Dividing instead of multiplying keeps count times size from overflowing. Example: with 32000
  // entries already scheduled, room is 768, so with 3 entries per cycle any count above 256 is
  // refused.
  if (count > room / repeat_actions.size())
    throw std::length_error(format("repeat count %u too large for the schedule", count));
  for (unsigned i = 0; i < count; ++i) {
    // Example: "repeat 8 4 3" holding "segment 0 2" under a base of 16 gives offsets 24, 28 and
    // 32, so entries [24,26], [28,30] and [32,34].
    const float offset = static_cast<float>(i) * cycle + (saved + start);
    for (const ScheduledAction &entry : repeat_actions)
      obj.add_action(*entry.action, entry.start_beat + offset, entry.end_beat + offset);
  }
}

void Sequencer::Loader::segment(float start_beat, float end_beat) {
  // The current base is added here, so a segment inside a repeat stays relative to the repeat's
  // start.
  SegmentLoader loader(obj, demo, in_repeat ? &repeat_actions : nullptr, start_beat + base, end_beat + base);
  load_sub(loader);
}

Sequencer::SegmentLoader::SegmentLoader(Sequencer &sequencer, Demo &demo,
                                        std::vector<ScheduledAction> *repeat_actions, float start_beat,
                                        float end_beat)
    : ActionDefLoader(sequencer, demo), repeat_actions(repeat_actions), start_beat(start_beat), end_beat(end_beat) {
  add_keyword("apply", new DataFile::LoaderFunc1<SegmentLoader, const std::string &>(&SegmentLoader::apply));
}

// Moving the action out leaves it null, so action_def accepts the segment's next action statement
// instead of refusing it.
void Sequencer::SegmentLoader::action_loaded() {
  schedule(*action);
  obj.owned_actions.push_back(std::move(action));
}

void Sequencer::SegmentLoader::apply(const std::string &name) { schedule(obj.get_named_action(name)); }

// Recorded repeat entries skip add_action's checks until the repeat closes, so a bad segment
// inside a repeat is reported only then.
void Sequencer::SegmentLoader::schedule(Action &scheduled) {
  if (repeat_actions)
    repeat_actions->push_back({&scheduled, start_beat, end_beat});
  else
    obj.add_action(scheduled, start_beat, end_beat);
}

}  // namespace Qel::DemoScene
