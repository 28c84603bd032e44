/*
 * Wraps one OpenAL source name, created and deleted with the object, and passes playback control,
 * placement, gain and buffer queueing to it. Buffers are referred to by their OpenAL names. They
 * are attached singly, or queued and unqueued either singly or as a span whose names are first
 * gathered into a temporary array. The getters read the state, queue counts and playback offset
 * back from OpenAL.
 */
#include "al/source.h"

#include "al/buffer.h"

#include <AL/al.h>

#include <vector>

namespace Qel::AL {

namespace {

// Gathers the ids in span order, since OpenAL takes a contiguous array of names; an empty span
// gives an empty array.
std::vector<ALuint> buffer_names(std::span<Buffer *const> buffers) {
  std::vector<ALuint> names;
  names.reserve(buffers.size());
  for (const Buffer *buffer : buffers)
    names.push_back(buffer->get_id());
  return names;
}

}  // namespace

Source::Source() { alGenSources(1, &id); }

Source::~Source() { alDeleteSources(1, &id); }

void Source::play() { alSourcePlay(id); }
void Source::pause() { alSourcePause(id); }
void Source::stop() { alSourceStop(id); }
void Source::rewind() { alSourceRewind(id); }

// A query that fails leaves the value as it was, so each starts from the answer that
// stands for nothing.
Source::State Source::get_state() const {
  ALint state = AL_INITIAL;
  alGetSourcei(id, AL_SOURCE_STATE, &state);
  return static_cast<State>(state);
}

void Source::set_position(float x, float y, float z) { alSource3f(id, AL_POSITION, x, y, z); }
void Source::set_velocity(float x, float y, float z) { alSource3f(id, AL_VELOCITY, x, y, z); }
void Source::set_looping(bool looping) { alSourcei(id, AL_LOOPING, looping ? 1 : 0); }
void Source::set_gain(float gain) { alSourcef(id, AL_GAIN, gain); }
void Source::set_rolloff_factor(float factor) { alSourcef(id, AL_ROLLOFF_FACTOR, factor); }

void Source::set_buffer(const Buffer &buffer) { alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer.get_id())); }
// Buffer name 0 stands for no buffer.
void Source::clear_buffers() { alSourcei(id, AL_BUFFER, 0); }

void Source::queue_buffer(const Buffer &buffer) {
  ALuint name = buffer.get_id();
  alSourceQueueBuffers(id, 1, &name);
}

void Source::unqueue_buffer(const Buffer &buffer) {
  ALuint name = buffer.get_id();
  alSourceUnqueueBuffers(id, 1, &name);
}

void Source::queue_buffers(std::span<Buffer *const> buffers) {
  std::vector<ALuint> names = buffer_names(buffers);
  alSourceQueueBuffers(id, static_cast<ALsizei>(names.size()), names.data());
}

void Source::unqueue_buffers(std::span<Buffer *const> buffers) {
  std::vector<ALuint> names = buffer_names(buffers);
  alSourceUnqueueBuffers(id, static_cast<ALsizei>(names.size()), names.data());
}

unsigned Source::get_buffers_queued() const {
  // Starts at 0, so a failed query counts no buffers.
  ALint count = 0;
  alGetSourceiv(id, AL_BUFFERS_QUEUED, &count);
  return static_cast<unsigned>(count);
}

unsigned Source::get_buffers_processed() const {
  ALint count = 0;
  alGetSourceiv(id, AL_BUFFERS_PROCESSED, &count);
  return static_cast<unsigned>(count);
}

unsigned Source::get_offset() const {
  // Starts at 0, so a failed query reports the start of playback.
  ALint offset = 0;
  alGetSourceiv(id, AL_BYTE_OFFSET, &offset);
  return static_cast<unsigned>(offset);
}

Time::Duration Source::get_time_offset() const {
  ALfloat seconds = 0;
  alGetSourcefv(id, AL_SEC_OFFSET, &seconds);
  // Seconds become microseconds, so 1.5 s gives 1500000.
  return static_cast<Time::Duration>(seconds * 1000000.0f);
}

}  // namespace Qel::AL
