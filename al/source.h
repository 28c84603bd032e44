#ifndef QEL_AL_SOURCE_H
#define QEL_AL_SOURCE_H

#include "core/noncopyable.h"
#include "core/time.h"

#include <cstdint>
#include <span>

namespace Qel::AL {

class Buffer;

// One playing voice: plays a buffer, or a queue of buffers for streaming.
class Source : private NonCopyable {
public:
  // OpenAL's source states.
  enum State : std::int32_t {
    INITIAL = 0x1011,
    PLAYING = 0x1012,
    PAUSED = 0x1013,
    STOPPED = 0x1014,
  };

  Source();
  ~Source();

  void play();
  void pause();
  void stop();
  void rewind();
  State get_state() const;

  void set_position(float x, float y, float z);
  void set_velocity(float x, float y, float z);
  void set_looping(bool looping);
  void set_gain(float gain);
  void set_rolloff_factor(float factor);

  // The one buffer a static source plays.
  void set_buffer(const Buffer &buffer);
  // Detaches every buffer, queued or set.
  void clear_buffers();
  void queue_buffer(const Buffer &buffer);
  // The caller names the buffer it expects at the head of the queue.
  void unqueue_buffer(const Buffer &buffer);
  // The buffers in list order, in one call.
  void queue_buffers(std::span<Buffer *const> buffers);
  void unqueue_buffers(std::span<Buffer *const> buffers);
  unsigned get_buffers_queued() const;
  unsigned get_buffers_processed() const;
  // Playing position in bytes within the queue.
  unsigned get_offset() const;
  Time::Duration get_time_offset() const;

  // The OpenAL source name.
  std::uint32_t get_id() const { return id; }

private:
  std::uint32_t id = 0;
};

}  // namespace Qel::AL

#endif
