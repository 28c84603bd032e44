// The music streamer's refill beside decoding the same track directly, in pieces of one
// buffer, and the cost of a tick that finds the queue full (its allocations counted).
#include "al/buffer.h"
#include "al/context.h"
#include "al/device.h"
#include "al/ogg_decoder.h"
#include "al/streamer.h"
#include "bench/support/allocation_count.h"
#include "bench/support/project_paths.h"
#include "io/memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Bytes per chunk in the direct-decode peer, whose inner loop keeps reading until a chunk holds
// this many bytes or a read returns nothing.
constexpr std::uint32_t piece = 44096;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sound benchmark's three-minute Ogg track, encoded once per run.
const std::string &track() {
  // A function-local static, so the script runs on the first call; if the lambda throws, the next
  // call tries again.
  static const std::string ogg = [] {
    // mkdtemp writes the created name over the XXXXXX, so dir holds the real path afterwards.
    char dir[] = "/tmp/qel-streamer-bench-XXXXXX";
    if (!mkdtemp(dir))
      throw std::runtime_error("mkdtemp");
    const std::string command = QelBench::source_dir() + "/bench/make-track.sh " + dir;
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error(command);
    std::string result = slurp(std::string(dir) + "/track.ogg");
    std::system((std::string("rm -r ") + dir).c_str());
    return result;
  }();
  return ogg;
}

// OpenAL on its null driver, for the buffers the streamer makes.
struct Sound {
  // Chosen before the device opens, which reads it.
  bool null_driver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;
  // Members are built in declaration order: the environment variable first, then the device, then
  // a context on that opened device.
  Qel::AL::Device device;
  Qel::AL::Context context{device};
};

Sound &sound() {
  static Sound s;
  return s;
}

// A source that plays every buffer the moment it is queued.
class InstantFeed : public Qel::AL::Streamer::Feed {
public:
  void play() override {}
  void stop() override {}
  void clear_buffers() override { queued = 0; }
  void queue_buffer(const Qel::AL::Buffer &) override { ++queued; }
  void unqueue_buffer(const Qel::AL::Buffer &) override { --queued; }
  Qel::AL::Source::State get_state() const override { return Qel::AL::Source::PLAYING; }
  unsigned get_buffers_queued() const override { return queued; }
  // While played is set, every queued buffer counts as processed on the next tick, so the streamer
  // unqueues and refills all of them; with it clear, none count, and the queue stays full.
  unsigned get_buffers_processed() const override { return played ? queued : 0; }
  unsigned get_offset() const override { return 0; }

  unsigned queued = 0;
  bool played = true;
};

void BM_StreamTrack_Streamer(benchmark::State &state) {
  sound();
  const std::string &bytes = track();
  std::size_t total = 0;
  for (auto _ : state) {
    // A fresh stream and decoder each iteration, so every pass decodes the track from its start.
    Qel::IO::Memory stream(bytes.data(), bytes.size());
    Qel::AL::OggDecoder decoder(stream, "track.ogg");
    InstantFeed feed;
    Qel::AL::Streamer streamer(feed);
    streamer.play(decoder);
    while (!decoder.eof())
      streamer.tick();
    streamer.tick();
    total += streamer.get_position();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_StreamTrack_Streamer)->Unit(benchmark::kMillisecond);

void BM_StreamTrack_DirectDecode(benchmark::State &state) {
  const std::string &bytes = track();
  std::vector<char> out(piece);
  std::size_t total = 0;
  for (auto _ : state) {
    Qel::IO::Memory stream(bytes.data(), bytes.size());
    Qel::AL::OggDecoder decoder(stream, "track.ogg");
    for (;;) {
      std::uint32_t filled = 0;
      // A short read does not end the chunk; only a read of zero does. With 100,000 decoded bytes,
      // chunks of 44096, 44096 and 11808 are counted, and a fourth chunk of 0 ends the pass.
      while (filled < piece) {
        const std::uint32_t got = decoder.read(out.data() + filled, piece - filled);
        if (!got)
          break;
        filled += got;
      }
      if (!filled)
        break;
      benchmark::DoNotOptimize(out.data());
      total += filled;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_StreamTrack_DirectDecode)->Unit(benchmark::kMillisecond);

void BM_FullQueueTick(benchmark::State &state) {
  sound();
  const std::string &bytes = track();
  Qel::IO::Memory stream(bytes.data(), bytes.size());
  Qel::AL::OggDecoder decoder(stream, "track.ogg");
  InstantFeed feed;
  // No buffer is reported processed, so after play each tick finds nothing to refill.
  feed.played = false;
  Qel::AL::Streamer streamer(feed);
  streamer.play(decoder);
  // Read after setup, so the allocations of play are left out of the per-tick figure.
  const long before = QelBench::allocations;
  for (auto _ : state)
    streamer.tick();
  state.counters["allocations_per_tick"] =
      static_cast<double>(QelBench::allocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullQueueTick);

}  // namespace
