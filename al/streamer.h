#ifndef QEL_AL_STREAMER_H
#define QEL_AL_STREAMER_H

#include "al/source.h"
#include "core/noncopyable.h"
#include "core/time.h"

#include <cstdint>
#include <list>
#include <memory>

namespace Qel::AL {

class Buffer;
class SoundDecoder;

// Keeps one source supplied with sound decoded piece by piece, so that music of any length
// plays without being decoded whole. Driven from the main loop: play once, then tick every
// frame; nothing runs on another thread. At most 4 buffers are queued, each holding the
// decoder's frequency in bytes, at most SoundDecoder::max_frequency, rounded down to a
// multiple of 16 (a whole number of sample frames in every format; a quarter second of
// 16-bit stereo).
class Streamer : private NonCopyable {
public:
  // The source operations the streamer uses; SourceFeed passes them on to a Source.
  class Feed {
  public:
    virtual ~Feed() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void clear_buffers() = 0;
    virtual void queue_buffer(const Buffer &buffer) = 0;
    virtual void unqueue_buffer(const Buffer &buffer) = 0;
    virtual Source::State get_state() const = 0;
    virtual unsigned get_buffers_queued() const = 0;
    virtual unsigned get_buffers_processed() const = 0;
    virtual unsigned get_offset() const = 0;
  };

  static constexpr unsigned queue_depth = 4;

  // The source must outlive the streamer.
  explicit Streamer(Source &source);
  explicit Streamer(Feed &feed);
  // Stops the source, detaches and deletes every buffer.
  ~Streamer() override;

  // Streams the decoder (not owned) from its current place: position restarts at 0, the
  // queue is filled and the source plays. Buffers of an earlier stream not yet played
  // stay queued ahead of the new ones.
  void play(SoundDecoder &decoder);
  // Forgets the decoder and stops the source; queued buffers go on later ticks.
  void stop();
  // Collects played buffers, tops the queue up to 4, restarts a source that ran dry (a
  // paused one stays paused) and forgets a decoder that reached its end. A decoder error
  // passes out, leaving the buffers queued so far in place.
  void tick();

  // Bytes played since play: the collected buffers plus the offset within the queue.
  std::uint32_t get_position() const;
  // The position as time; 0 without a decoder.
  Time::Duration get_time() const;

  std::size_t get_buffer_count() const { return buffers.size(); }

private:
  // Takes that many played buffers off the front of the queue.
  void collect_processed(unsigned processed);
  void fill(std::uint32_t capacity, unsigned queued);

  std::unique_ptr<Feed> own_feed;
  Feed &source;
  SoundDecoder *decoder = nullptr;
  std::list<Buffer> buffers;
  std::uint32_t position = 0;
};

// Passes the feed's operations on to a source.
class SourceFeed : public Streamer::Feed {
public:
  explicit SourceFeed(Source &source) : source(source) {}

  void play() override { source.play(); }
  void stop() override { source.stop(); }
  void clear_buffers() override { source.clear_buffers(); }
  void queue_buffer(const Buffer &buffer) override { source.queue_buffer(buffer); }
  void unqueue_buffer(const Buffer &buffer) override { source.unqueue_buffer(buffer); }
  Source::State get_state() const override { return source.get_state(); }
  unsigned get_buffers_queued() const override { return source.get_buffers_queued(); }
  unsigned get_buffers_processed() const override { return source.get_buffers_processed(); }
  unsigned get_offset() const override { return source.get_offset(); }

private:
  Source &source;
};

}  // namespace Qel::AL

#endif
