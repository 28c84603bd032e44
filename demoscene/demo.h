#ifndef QEL_DEMOSCENE_DEMO_H
#define QEL_DEMOSCENE_DEMO_H

#include "core/maputils.h"
#include "core/noncopyable.h"
#include "core/time.h"
#include "core/variant.h"
#include "demoscene/action.h"
#include "demoscene/sequencer.h"
#include "gl/animation/animation_player.h"

#include <sigc++/signal.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {
class View;
}

namespace Qel::IO {
class Seekable;
}

namespace Qel::AL {
class SoundDecoder;
class Source;
class Streamer;
}

namespace Qel::DemoScene {

class Stage;

// The base of a demo: it owns the sequencer (at 120 beats per minute), the named things that
// timeline actions refer to, the animation player that the sequencer advances at one second
// per beat, the music, and the clock that turns frames into sequencer time, in real time or
// in fixed steps. The launcher calls tick once per frame and ends the show on signal_finished.
class Demo : private NonCopyable {
public:
  // Names to non-owning typed pointers: the window as "window" (a GL::View *), stages,
  // cameras and whatever a demo's stages publish. A thing is read back only as its own type.
  using ThingMap = std::map<std::string, Variant>;

  // Advances the animation player by the action's beats, as seconds.
  class AnimationAction : public Action {
  public:
    explicit AnimationAction(GL::AnimationPlayer &player) : player(player) {}

    void validate() const override {}
    void tick(float beat, float delta) override;

  private:
    GL::AnimationPlayer &player;
  };

  // Where tick takes the time from; Time::now unless replaced.
  using Clock = std::function<Time::Instant()>;

  Demo(GL::View &view, DataFile::Collection &resources);
  // The derived demo's members are gone by now; the timeline's actions, which may point
  // at them, are deleted without being called again. The streamer goes before the source
  // it feeds.
  ~Demo() override;

  // Publishes the stage under its name, then lets it add its things and named actions
  // under the name followed by ".".
  void add_stage(const std::string &name, Stage &stage);

  // The thing of that name as a T *: key_error for an unknown name, type_mismatch naming both
  // types when it was stored as another type (no conversion between base and derived).
  template <typename T>
  T *get_thing(const std::string &name) const {
    return get_item(things, name).template value<T *>();
  }

  DataFile::Collection &get_resources() const { return resources; }
  Sequencer &get_sequencer() { return sequencer; }
  GL::AnimationPlayer &get_animation_player() { return animation_player; }
  // When a fixed-step frame is due; 0 in real time.
  Time::Instant get_next_frame_time() const { return next_frame; }

  // Advances every frame by exactly 1000000 / fps microseconds (single precision,
  // truncated) whatever the wall clock says. std::invalid_argument "Demo::set_fixed_fps"
  // for a rate that is not a fixed step.
  void set_fixed_fps(float fps);
  // Whether the rate is positive and finite and its frame lasts at least a microsecond and
  // fits a Duration.
  static bool is_fixed_step(float fps);
  void set_clock(Clock clock) { this->clock = std::move(clock); }

  // Takes the timeline's music unless a name is set, and makes the source and the streamer;
  // the music starts on the next tick. Without it the show runs silently.
  void enable_music();
  void set_music(const std::string &name) { music_name = name; }
  // Opens the music through the resource collection's sources (IO::file_not_found for a
  // name none has; AL::unsupported_sound for what is neither Ogg Vorbis nor MP3) and
  // streams it from where the show is. Nothing without enable_music.
  void play_music(const std::string &name);

  // Moves the sequencer forward to the beat the time corresponds to; before the first
  // tick, that frame replays the timeline up to it. "Sequencer::seek" for a time behind
  // the current beat.
  void seek(const Time::Duration &time);
  // One frame: the music opened on the first, the time since the previous one (0 for the
  // first) through the sequencer, then the music's queue refilled. Music that has ended
  // is not opened again.
  virtual void tick();

  sigc::signal<void> signal_finished;

protected:
  Sequencer sequencer;
  DataFile::Collection &resources;
  GL::View &view;
  GL::AnimationPlayer animation_player;
  AnimationAction animation_action;
  std::string music_name;
  std::unique_ptr<AL::Source> music_source;
  std::unique_ptr<IO::Seekable> music_io;
  std::unique_ptr<AL::SoundDecoder> music_decoder;
  std::unique_ptr<AL::Streamer> streamer;
  // 0 means real time.
  Time::Duration frame_interval = 0;
  Time::Instant last_tick = 0;
  Time::Instant next_frame = 0;
  ThingMap things;
  Clock clock;
};

}  // namespace Qel::DemoScene

#endif
