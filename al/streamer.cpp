#include "al/streamer.h"

#include "al/buffer.h"
#include "al/format.h"
#include "al/sound_decoder.h"

#include <algorithm>

namespace Qel::AL {

Streamer::Streamer(Source &source) : own_feed(std::make_unique<SourceFeed>(source)), source(*own_feed) {}

Streamer::Streamer(Feed &feed) : source(feed) {}

Streamer::~Streamer() {
  source.stop();
  source.clear_buffers();
}

void Streamer::play(SoundDecoder &new_decoder) {
  decoder = &new_decoder;
  position = 0;
  tick();
  // Playing a source that already plays would start its queue over.
  if (source.get_state() != Source::PLAYING)
    source.play();
}

void Streamer::stop() {
  decoder = nullptr;
  source.stop();
}

void Streamer::tick() {
  collect_processed(source.get_buffers_processed());
  if (!decoder)
    return;
  // Bounded: whatever a decoder claims, a tick decodes a second or so at most.
  const std::uint32_t capacity = std::min(decoder->get_frequency(), SoundDecoder::max_frequency) & ~15u;
  const unsigned queued = source.get_buffers_queued();
  const std::size_t unplayed = buffers.size();
  if (capacity && queued < queue_depth)
    fill(capacity, queued);
  // Queued first, started second: a source started on an empty queue stops at once, and
  // buffers queued to a stopped source count as played.
  const Source::State state = source.get_state();
  if (state != Source::PLAYING && state != Source::PAUSED && source.get_buffers_queued()) {
    // It may have run dry while we decoded; restarted, it would play those buffers again.
    // Only they go: the ones just queued count as played on a stopped source too.
    collect_processed(static_cast<unsigned>(std::min<std::size_t>(source.get_buffers_processed(), unplayed)));
    source.play();
  }
  if (decoder->eof())
    decoder = nullptr;
}

void Streamer::collect_processed(unsigned processed) {
  for (; processed && !buffers.empty(); --processed) {
    source.unqueue_buffer(buffers.front());
    position += buffers.front().get_size();
    buffers.pop_front();
  }
}

void Streamer::fill(std::uint32_t capacity, unsigned queued) {
  // Taken only when a buffer is due: a tick that finds the queue full allocates nothing.
  const std::unique_ptr<char[]> scratch(new char[capacity]());
  for (; queued < queue_depth; ++queued) {
    std::uint32_t filled = 0;
    while (filled < capacity) {
      const std::uint32_t got = decoder->read(scratch.get() + filled, capacity - filled);
      if (!got)
        break;
      filled += got;
    }
    if (!filled)
      continue;
    Buffer &buffer = buffers.emplace_back();
    buffer.data(decoder->get_format(), scratch.get(), filled, decoder->get_frequency());
    source.queue_buffer(buffer);
  }
}

std::uint32_t Streamer::get_position() const { return position + source.get_offset(); }

Time::Duration Streamer::get_time() const {
  if (!decoder || !decoder->get_frequency())
    return 0;
  const std::uint64_t bytes_per_second =
      static_cast<std::uint64_t>(decoder->get_frequency()) * get_unit_size(decoder->get_format());
  return static_cast<Time::Duration>(std::uint64_t{get_position()} * 1000000 / bytes_per_second);
}

}  // namespace Qel::AL
