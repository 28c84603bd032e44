// The music streamer, on scripted decoders, against real sources under the null driver and
// against a scripted source where a case needs a given state or processed count.
#include "al/buffer.h"
#include "al/context.h"
#include "al/device.h"
#include "al/except.h"
#include "al/source.h"
#include "al/streamer.h"
#include "tests/al/scripted_decoder.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace streamer_test {

using namespace Qel::AL;
using QelTest::ScriptedDecoder;

namespace {

class StreamerTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    device = new Device;
    context = new Context(*device);
  }
  static void TearDownTestSuite() {
    delete context;
    delete device;
  }

  static Device *device;
  static Context *context;
};

Device *StreamerTest::device = nullptr;
Context *StreamerTest::context = nullptr;

// A source whose state, processed count and offset the test sets; it logs what it is told.
class ScriptedFeed : public Streamer::Feed {
public:
  void play() override {
    log.push_back("play");
    state = Source::PLAYING;
  }
  void stop() override {
    log.push_back("stop");
    state = Source::STOPPED;
  }
  void clear_buffers() override {
    log.push_back("clear");
    queue.clear();
  }
  void queue_buffer(const Buffer &buffer) override {
    log.push_back("queue");
    queue.push_back(buffer.get_id());
    sizes.push_back(buffer.get_size());
  }
  void unqueue_buffer(const Buffer &buffer) override {
    log.push_back("unqueue");
    unqueued.push_back(buffer.get_id());
    if (!queue.empty() && queue.front() == buffer.get_id())
      queue.erase(queue.begin());
    if (processed)
      --processed;
  }
  Source::State get_state() const override { return state; }
  unsigned get_buffers_queued() const override {
    log.push_back("queued?");
    return static_cast<unsigned>(queue.size());
  }
  unsigned get_buffers_processed() const override { return processed; }
  unsigned get_offset() const override { return offset; }

  Source::State state = Source::INITIAL;
  unsigned processed = 0;
  unsigned offset = 0;
  std::vector<std::uint32_t> queue;
  std::vector<std::uint32_t> unqueued;
  std::vector<std::uint32_t> sizes;
  mutable std::vector<std::string> log;
};

// A source that runs dry while the streamer decodes: once armed, it has played all it had
// when the next buffer comes. As an OpenAL source does, it counts every buffer queued while
// stopped as played, and restarted it plays its queue from the front.
class DryingFeed : public ScriptedFeed {
public:
  void queue_buffer(const Buffer &buffer) override {
    if (armed) {
      armed = false;
      state = Source::STOPPED;
      played = queue;
    }
    ScriptedFeed::queue_buffer(buffer);
  }
  unsigned get_buffers_processed() const override {
    return state == Source::STOPPED ? static_cast<unsigned>(queue.size()) : processed;
  }
  void play() override {
    for (std::uint32_t id : queue)
      if (std::find(played.begin(), played.end(), id) != played.end())
        replayed.push_back(id);
    ScriptedFeed::play();
  }

  bool armed = false;
  std::vector<std::uint32_t> played;
  std::vector<std::uint32_t> replayed;
};

// A real source that records the names of the buffers queued on it.
class RecordingFeed : public SourceFeed {
public:
  explicit RecordingFeed(Source &source) : SourceFeed(source) {}
  void queue_buffer(const Buffer &buffer) override {
    ids.push_back(buffer.get_id());
    SourceFeed::queue_buffer(buffer);
  }
  std::vector<std::uint32_t> ids;
};

constexpr std::uint32_t plenty = 100 * 44100;

struct CapacityCase {
  std::uint32_t frequency;
  std::uint32_t capacity;  // frequency with its low four bits cleared, by hand
};
const CapacityCase capacity_cases[] = {
    {44100, 44096}, {48000, 48000}, {22050, 22048}, {11025, 11024}, {8000, 8000}, {16, 16}, {31, 16},
};

TEST_F(StreamerTest, PlayQueuesFourBuffersOfTheFrequencyInBytesDownToSixteen) {
  for (const CapacityCase &c : capacity_cases) {
    Source source;
    ScriptedDecoder decoder(c.frequency, STEREO16, plenty);
    {
      Streamer streamer(source);
      streamer.play(decoder);
      EXPECT_EQ(source.get_buffers_queued(), 4u) << c.frequency;
      EXPECT_EQ(source.get_state(), Source::PLAYING) << c.frequency;
      EXPECT_EQ(decoder.at, 4 * c.capacity) << c.frequency;
    }
    EXPECT_EQ(source.get_buffers_queued(), 0u);
  }
}

TEST_F(StreamerTest, FillsEachBufferWholeFromShortReads) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  decoder.piece = 4096;
  Streamer streamer(feed);
  streamer.play(decoder);
  EXPECT_EQ(feed.sizes, std::vector<std::uint32_t>(4, 44096));
  // 44096 / 4096 = 10.77: 11 reads a buffer.
  EXPECT_EQ(decoder.reads, 44u);
}

TEST_F(StreamerTest, QueuesOneShortBufferAndForgetsAStreamThatEndsWithinIt) {
  Source source;
  ScriptedDecoder decoder(44100, STEREO16, 1000);
  Streamer streamer(source);
  streamer.play(decoder);
  EXPECT_EQ(source.get_buffers_queued(), 1u);
  EXPECT_TRUE(decoder.eof());
  // The first fill read 1000 bytes and then 0, which set the end flag; the other three
  // attempts read 0 once each.
  EXPECT_EQ(decoder.reads, 5u);
  EXPECT_EQ(streamer.get_time(), 0);
  streamer.tick();
  EXPECT_EQ(decoder.reads, 5u);
}

TEST_F(StreamerTest, NeverReadsADecoderOfNoCapacityAndForgetsItAtItsEnd) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(15, MONO8, plenty);
  Streamer streamer(feed);
  streamer.play(decoder);
  streamer.tick();
  EXPECT_EQ(decoder.reads, 0u);
  EXPECT_TRUE(feed.queue.empty());
  EXPECT_EQ(streamer.get_time(), 0);

  // A frequency of 0 tells no time rather than dividing by it.
  ScriptedDecoder silent(0, STEREO16, plenty);
  Streamer other(feed);
  other.play(silent);
  feed.offset = 1000;
  EXPECT_EQ(other.get_time(), 0);

  decoder.set_end(true);
  streamer.tick();
  feed.log.clear();
  streamer.tick();
  // Without a decoder, a tick only collects.
  EXPECT_EQ(feed.log, std::vector<std::string>{});
  EXPECT_EQ(decoder.reads, 0u);
}

TEST_F(StreamerTest, ReplacesTwoPlayedBuffersAndCountsTheirBytes) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  Streamer streamer(feed);
  streamer.play(decoder);
  const std::vector<std::uint32_t> first = feed.queue;
  ASSERT_EQ(first.size(), 4u);

  feed.processed = 2;
  feed.offset = 100;
  streamer.tick();
  EXPECT_EQ(feed.unqueued, (std::vector<std::uint32_t>{first[0], first[1]}));
  EXPECT_EQ(feed.queue.size(), 4u);
  EXPECT_EQ(streamer.get_buffer_count(), 4u);
  EXPECT_EQ(decoder.at, 6 * 44096u);
  EXPECT_EQ(streamer.get_position(), 2 * 44096u + 100);
}

TEST_F(StreamerTest, CollectsPlayedBuffersWithoutADecoder) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  Streamer streamer(feed);
  streamer.play(decoder);
  streamer.stop();
  EXPECT_EQ(feed.state, Source::STOPPED);
  feed.processed = 3;
  streamer.tick();
  EXPECT_EQ(feed.unqueued.size(), 3u);
  EXPECT_EQ(streamer.get_buffer_count(), 1u);
  EXPECT_EQ(streamer.get_position(), 3 * 44096u);
  EXPECT_EQ(decoder.at, 4 * 44096u);
}

TEST_F(StreamerTest, TopsUpAPausedSourceWithoutRestartingIt) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  Streamer streamer(feed);
  streamer.play(decoder);
  feed.state = Source::PAUSED;
  feed.processed = 1;
  feed.log.clear();
  streamer.tick();
  EXPECT_EQ(feed.log, (std::vector<std::string>{"unqueue", "queued?", "queue"}));
  EXPECT_EQ(feed.state, Source::PAUSED);
}

TEST_F(StreamerTest, QueuesBeforeItRestartsAStoppedSource) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  Streamer streamer(feed);
  streamer.play(decoder);
  feed.state = Source::STOPPED;
  feed.processed = 4;
  feed.log.clear();
  streamer.tick();
  EXPECT_EQ(feed.log, (std::vector<std::string>{"unqueue", "unqueue", "unqueue", "unqueue", "queued?", "queue",
                                                "queue", "queue", "queue", "queued?", "play"}));
}

TEST_F(StreamerTest, TakesOffWhatPlayedWhileItDecodedBeforeRestarting) {
  DryingFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  Streamer streamer(feed);
  streamer.play(decoder);
  const std::vector<std::uint32_t> first = feed.queue;
  ASSERT_EQ(first.size(), 4u);

  // Two played before the tick, the other two while it filled the first new buffer.
  feed.processed = 2;
  feed.armed = true;
  streamer.tick();
  EXPECT_EQ(feed.replayed, std::vector<std::uint32_t>{});
  EXPECT_EQ(feed.unqueued, first);
  EXPECT_EQ(feed.state, Source::PLAYING);
  // The two buffers just filled stay queued, though a stopped source counts them as played.
  EXPECT_EQ(feed.queue.size(), 2u);
  EXPECT_EQ(streamer.get_buffer_count(), 2u);
  EXPECT_EQ(streamer.get_position(), 4 * 44096u);
  EXPECT_EQ(decoder.at, 6 * 44096u);
}

struct BoundCase {
  std::uint32_t frequency;  // claimed by the decoder
  std::uint32_t capacity;   // the highest playable rate, 192000, is a multiple of 16
};
const BoundCase bound_cases[] = {{192000, 192000}, {192016, 192000}, {400000000, 192000}, {4294967280u, 192000}};

TEST_F(StreamerTest, BoundsTheBuffersWhateverRateTheDecoderClaims) {
  for (const BoundCase &c : bound_cases) {
    ScriptedFeed feed;
    ScriptedDecoder decoder(c.frequency, STEREO16, plenty);
    Streamer streamer(feed);
    streamer.play(decoder);
    EXPECT_EQ(feed.sizes, std::vector<std::uint32_t>(4, c.capacity)) << c.frequency;
    EXPECT_EQ(decoder.at, 4 * c.capacity) << c.frequency;
  }
}

TEST_F(StreamerTest, KeepsTheBuffersQueuedBeforeADecoderError) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  decoder.piece = 44096;
  decoder.failing_read = 3;
  Streamer streamer(feed);
  EXPECT_THROW(streamer.play(decoder), ogg_error);
  EXPECT_EQ(streamer.get_buffer_count(), 2u);
  EXPECT_EQ(feed.queue.size(), 2u);

  // The decoder is still set: the next tick carries on.
  streamer.tick();
  EXPECT_EQ(feed.queue.size(), 4u);
}

TEST_F(StreamerTest, TellsThePositionAsTime) {
  ScriptedFeed feed;
  ScriptedDecoder decoder(44100, STEREO16, 6 * 44096);
  Streamer streamer(feed);
  streamer.play(decoder);
  // 176400 bytes are one second of 16-bit stereo at 44100 Hz.
  feed.offset = 176400;
  EXPECT_EQ(streamer.get_position(), 176400u);
  EXPECT_EQ(streamer.get_time(), 1000000);
  feed.offset = 1764;
  EXPECT_EQ(streamer.get_time(), 10000);

  // Two more buffers empty the decoder; its end flag comes with the read of 0 after them.
  feed.processed = 4;
  streamer.tick();
  EXPECT_TRUE(decoder.eof());
  EXPECT_EQ(streamer.get_position(), 4 * 44096u + 1764);
  EXPECT_EQ(streamer.get_time(), 0);
}

TEST_F(StreamerTest, RestartsAtPositionZeroBehindTheEarlierStream) {
  ScriptedFeed feed;
  ScriptedDecoder first(44100, STEREO16, plenty), second(22050, MONO16, plenty);
  Streamer streamer(feed);
  streamer.play(first);
  feed.processed = 1;
  streamer.play(second);
  // Counting starts again, and the first collection of the new play is the buffer of the
  // earlier stream that had finished.
  EXPECT_EQ(streamer.get_position(), 44096u);
  EXPECT_EQ(feed.sizes, (std::vector<std::uint32_t>{44096, 44096, 44096, 44096, 22048}));
}

TEST_F(StreamerTest, DeletesEveryBufferAndStopsTheSourceWhenDestroyed) {
  Source source;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  RecordingFeed feed(source);
  {
    Streamer streamer(feed);
    streamer.play(decoder);
    ASSERT_EQ(feed.ids.size(), 4u);
    for (std::uint32_t id : feed.ids)
      EXPECT_TRUE(alIsBuffer(id));
  }
  EXPECT_EQ(source.get_state(), Source::STOPPED);
  EXPECT_EQ(source.get_buffers_queued(), 0u);
  for (std::uint32_t id : feed.ids)
    EXPECT_FALSE(alIsBuffer(id));
}

TEST_F(StreamerTest, ComesBackAfterTheQueueRanDry) {
  Source source;
  ScriptedDecoder decoder(44100, STEREO16, plenty);
  Streamer streamer(source);
  streamer.play(decoder);
  // Four quarter seconds play out in one second of real time on the null driver.
  std::this_thread::sleep_for(std::chrono::milliseconds(1400));
  ASSERT_EQ(source.get_state(), Source::STOPPED);

  streamer.tick();
  EXPECT_EQ(source.get_state(), Source::PLAYING);
  EXPECT_EQ(source.get_buffers_queued(), 4u);
  EXPECT_EQ(source.get_buffers_processed(), 0u);
  // Everything queued before was played, and nothing new yet.
  EXPECT_GE(streamer.get_position(), 4 * 44096u);
  EXPECT_LT(streamer.get_position(), 5 * 44096u);
  EXPECT_EQ(decoder.at, 8 * 44096u);

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  streamer.tick();
  EXPECT_EQ(source.get_state(), Source::PLAYING);
  EXPECT_GE(streamer.get_position(), 5 * 44096u);
}

}  // namespace

}  // namespace streamer_test
}  // namespace
