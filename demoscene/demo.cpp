/*
 * Drives a demo from frame to frame. tick reads the clock and turns the time since the previous
 * frame, or a fixed step, into sequencer time. It also opens the music on the first frame and
 * refills the streamer. Music plays only once enable_music has made the streamer. play_music seeks
 * the decoder to the sequencer's current beat.
 */
#include "demoscene/demo.h"

#include "al/sound_decoder.h"
#include "al/source.h"
#include "al/streamer.h"
#include "datafile/collection.h"
#include "demoscene/stage.h"
#include "io/base.h"
#include "io/except.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qel::DemoScene {

void Demo::AnimationAction::tick(float, float delta) {
  // Animation time runs at one second per beat, whatever the tempo.
  player.tick(static_cast<Time::Duration>(delta * 1000000.0f));
}

Demo::Demo(GL::View &view, DataFile::Collection &resources)
    : sequencer(120), resources(resources), view(view), animation_action(animation_player), clock(Time::now) {
  things["window"] = &view;
  // The animation action is added to the sequencer at construction, and the sequencer's finished
  // signal is forwarded to the demo's.
  sequencer.add_action(animation_action);
  sequencer.signal_finished.connect(signal_finished.make_slot());
}

Demo::~Demo() = default;

void Demo::add_stage(const std::string &name, Stage &stage) {
  things[name] = &stage;
  const std::string prefix = name + ".";
  stage.add_things(things, prefix);
  stage.define_actions(sequencer, prefix);
}

bool Demo::is_fixed_step(float fps) {
  // 2^63 microseconds no longer fit a Duration.
  constexpr float longest = 9.223372e18f;
  const float interval = 1000000.0f / fps;
  // At 60 fps the interval is about 16666.67 µs. Above 1000000 fps it drops under a microsecond
  // and is refused, and a NaN interval fails the >= test.
  return fps > 0 && std::isfinite(fps) && interval >= 1 && interval < longest;
}

void Demo::set_fixed_fps(float fps) {
  if (!is_fixed_step(fps))
    throw std::invalid_argument("Demo::set_fixed_fps");
  frame_interval = static_cast<Time::Duration>(1000000.0f / fps);
}

void Demo::enable_music() {
  if (music_name.empty())
    music_name = sequencer.get_music();
  if (!music_source)
    music_source = std::make_unique<AL::Source>();
  if (!streamer)
    streamer = std::make_unique<AL::Streamer>(*music_source);
}

void Demo::play_music(const std::string &name) {
  if (!streamer)
    return;
  streamer->stop();
  // The decoder goes before music_io is replaced, since it was opened on that stream.
  music_decoder.reset();
  std::unique_ptr<IO::Seekable> stream(resources.open_raw(name));
  if (!stream)
    throw IO::file_not_found(name);
  music_io = std::move(stream);
  music_decoder.reset(AL::SoundDecoder::open_io(*music_io, name));
  const float beat = sequencer.get_current_beat();
  if (beat != 0) {
    // At 120 bpm, beat 8 is 4 s; with a unit size of 4 bytes at 44100 Hz that is 176400 bytes per
    // second, so the decoder seeks to byte 705600.
    const float bpm = static_cast<float>(60000000.0 / static_cast<double>(sequencer.get_beat_duration()));
    const float seconds = beat * 60 / bpm;
    const float bytes_per_second =
        static_cast<float>(AL::get_unit_size(music_decoder->get_format()) * music_decoder->get_frequency());
    music_decoder->seek(static_cast<std::uint32_t>(bytes_per_second * seconds));
  }
  streamer->play(*music_decoder);
}

void Demo::seek(const Time::Duration &time) {
  const float bpm = static_cast<float>(60000000.0 / static_cast<double>(sequencer.get_beat_duration()));
  // Beats come from bpm times microseconds divided by 60000000: 2000000 µs at 120 bpm gives
  // 240000000 / 60000000 = 4.
  const float beats_times_minute = std::trunc(bpm * static_cast<float>(time));
  sequencer.seek(static_cast<float>(beats_times_minute / 60000000.0));
}

void Demo::tick() {
  const Time::Instant now = clock();
  Time::Duration elapsed = 0;
  // last_tick stays 0 until the first frame, which therefore advances the sequencer by nothing.
  if (last_tick <= 0) {
    last_tick = now;
    if (frame_interval)
      next_frame = now + frame_interval;
  } else if (frame_interval) {
    elapsed = frame_interval;
    last_tick = now;
    next_frame = now + frame_interval;
  } else {
    // The wall clock may be set back; the show never runs backwards.
    elapsed = std::max<Time::Duration>(now - last_tick, 0);
    last_tick = now;
  }
  // music_decoder stays set after the track ends, so it is not reopened.
  if (!music_decoder && !music_name.empty())
    play_music(music_name);
  sequencer.tick(elapsed);
  if (streamer)
    streamer->tick();
}

}  // namespace Qel::DemoScene
