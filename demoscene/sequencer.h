#ifndef QEL_DEMOSCENE_SEQUENCER_H
#define QEL_DEMOSCENE_SEQUENCER_H

#include "core/time.h"
#include "core/type_registry.h"
#include "datafile/loader_actions.h"
#include "datafile/object_loader.h"
#include "demoscene/action.h"

#include <sigc++/signal.h>

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qel::DemoScene {

class Demo;

// The clock of a demo, counted in beats. Each update runs every start and end event up to
// its target in beat order, however large the step: permanent actions first, then the
// scheduled entries in order of their start beats (equal starts in the order added), and
// for one entry start, beat, tick, end. When every scheduled entry has ended, the
// sequencer emits signal_finished (possibly twice in the frame that ends the show) and
// from then on calls no action at all.
class Sequencer {
public:
  struct ScheduledAction {
    Action *action;
    float start_beat;
    float end_beat;
  };

  // Reads a timeline file: tempo, music, named action definitions and the segments of beats
  // in which actions run, shifted by "base" and multiplied by "repeat". The action keywords
  // are those registered when a segment or definition is read.
  class Loader : public DataFile::ObjectLoader<Sequencer> {
  public:
    Loader(Sequencer &sequencer, Demo &demo);

  protected:
    void init_actions() override;

  private:
    void base_offset(float offset);
    void bpm(float beats_per_minute);
    void define_action(const std::string &name);
    void instant(float beat);
    void music(const std::string &name);
    void repeat(float start, float cycle, unsigned count);
    void segment(float start_beat, float end_beat);

    Demo &demo;
    float base = 0;
    bool in_repeat = false;
    // The entries of the repeat being read, relative to its start.
    std::vector<ScheduledAction> repeat_actions;
  };

  // Reads the one action statement of an action definition: the keywords are those of the
  // sequencer's action types at the time the loader is made.
  class ActionDefLoader : public DataFile::ObjectLoader<Sequencer> {
  public:
    // The creator of the action-type registry: gives a loader the keyword of a class.
    struct AddAction {
      template <typename T>
      static void create_type(const std::string &keyword, ActionDefLoader &loader) {
        loader.add_keyword(keyword, new DataFile::LoaderFunc0<ActionDefLoader>(&ActionDefLoader::action_def<T>));
      }
    };

    ActionDefLoader(Sequencer &sequencer, Demo &demo);

    // Hands over the action read, null when none was.
    std::unique_ptr<Action> take_action() { return std::move(action); }

  protected:
    // Called after each action statement; a definition keeps the action it holds.
    virtual void action_loaded();

    // Reads and validates one action of class T, then holds it.
    template <typename T>
    void action_def() {
      if (action)
        throw std::runtime_error("Only one action per definition is allowed");
      auto created = std::make_unique<T>();
      typename T::Loader loader(*created, demo);
      load_sub(loader);
      created->validate();
      action = std::move(created);
      action_loaded();
    }

    Demo &demo;
    std::unique_ptr<Action> action;
  };

  // Reads a segment: action statements and "apply" of named actions, all scheduled for the
  // segment's beats, or recorded for the enclosing repeat.
  class SegmentLoader : public ActionDefLoader {
  public:
    SegmentLoader(Sequencer &sequencer, Demo &demo, std::vector<ScheduledAction> *repeat_actions, float start_beat,
                  float end_beat);

  protected:
    void action_loaded() override;

  private:
    void apply(const std::string &name);
    void schedule(Action &action);

    std::vector<ScheduledAction> *repeat_actions;
    float start_beat;
    float end_beat;
  };

  // The most entries a schedule holds: a show's worth many times over, yet few enough that
  // a mistyped repeat count is refused rather than exhausting memory, and that loading
  // entries in any order of beats stays quick.
  static constexpr std::size_t max_scheduled_actions = 32768;

  explicit Sequencer(float beats_per_minute);
  ~Sequencer();
  Sequencer(const Sequencer &) = delete;
  Sequencer &operator=(const Sequencer &) = delete;

  // key_error for a keyword registered before.
  template <typename T>
  void register_action_type(const std::string &keyword) {
    action_types.register_type<T>(keyword);
  }

  // The tempo, kept as whole microseconds per beat (120 gives 500000). std::invalid_argument
  // "Sequencer::set_beats_per_minute" for a tempo that is not positive and finite or whose
  // beat would not last a whole microsecond.
  void set_beats_per_minute(float bpm);
  Time::Duration get_beat_duration() const { return beat_duration; }
  float get_current_beat() const { return current_beat; }
  const std::string &get_music() const { return music; }

  // A permanent action: started with (0, FLT_MAX) when the sequencer starts, then beat and
  // tick calls on every update until the schedule is exhausted; never ended. Not owned.
  void add_action(Action &action);
  // Schedules the action for [start_beat, end_beat]; not owned. std::invalid_argument
  // "Sequencer::add_action" unless 0 <= start_beat <= end_beat < infinity, std::logic_error
  // "Sequencer::add_action" once started: the schedule is made before playback,
  // std::length_error "Sequencer::add_action" beyond max_scheduled_actions.
  void add_action(Action &action, float start_beat, float end_beat);
  // Replaces an action of that name; not owned.
  void add_named_action(const std::string &name, Action &action);
  // key_error for an unknown name.
  Action &get_named_action(const std::string &name) const;
  // Every scheduled entry, for checks of a timeline's plan.
  const std::vector<ScheduledAction> &get_schedule() const { return scheduled_actions; }

  // Starts the permanent actions and replays the schedule up to the beat reached by an
  // earlier seek (0 without one), every event at its own beat. The first tick calls it.
  void start();
  // Advances by a frame's time; does nothing once the schedule is exhausted.
  // std::invalid_argument "Sequencer::tick" for a negative time.
  void tick(const Time::Duration &elapsed);
  // Moves forward to a beat: std::logic_error "Sequencer::seek" for a beat before the
  // current one, std::invalid_argument "Sequencer::seek" for one that is not finite. Before
  // the start it only sets the beat that start replays to.
  void seek(float beat);
  // Advances to the beat, running every event on the way.
  void update(float target);

  sigc::signal<void> signal_finished;

private:
  void update_step(float target);
  void find_next_event();

  TypeRegistry<ActionDefLoader::AddAction, ActionDefLoader &> action_types;
  std::map<std::string, Action *> named_actions;
  std::vector<std::unique_ptr<Action>> owned_actions;
  Time::Duration beat_duration = 0;
  std::string music;
  std::vector<Action *> permanent_actions;
  std::vector<ScheduledAction> scheduled_actions;
  // Entries before first_active have ended; those from next_to_start on have not begun.
  std::size_t first_active = 0;
  std::size_t next_to_start = 0;
  bool started = false;
  float current_beat = 0;
  // The beat of the next start or end, so that a step without events costs one comparison.
  float next_event = 0;
};

}  // namespace Qel::DemoScene

#endif
