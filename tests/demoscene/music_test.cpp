// The demo's music: opened on the first frame, started where the show is, refilled every
// frame, under OpenAL's null driver.
#include "al/context.h"
#include "al/device.h"
#include "al/except.h"
#include "al/sound_decoder.h"
#include "al/source.h"
#include "al/streamer.h"
#include "datafile/collection.h"
#include "datafile/directory_source.h"
#include "demoscene/demo.h"
#include "gl/render/view.h"
#include "io/except.h"
#include "tests/support/data_file_text.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include "tests/demoscene/demo_helpers.h"

namespace {
namespace music_test {

using Qel::AL::Source;
using Qel::DemoScene::Demo;
using Qel::DemoScene::Sequencer;

using QelTest::IdleView;
namespace {

const std::string sounds = QelTest::binary_dir() + "/tests/fixtures/sounds";

// A demo that shows its music to the test.
class MusicDemo : public Demo {
public:
  using Demo::Demo;
  Qel::AL::SoundDecoder *decoder() const { return music_decoder.get(); }
  Qel::IO::Seekable *stream() const { return music_io.get(); }
  Source *source() const { return music_source.get(); }
  Qel::AL::Streamer *music_streamer() const { return streamer.get(); }
};

class DemoMusic : public testing::Test {
protected:
  static void SetUpTestSuite() {
    device = new Qel::AL::Device;
    context = new Qel::AL::Context(*device);
  }
  static void TearDownTestSuite() {
    delete context;
    delete device;
  }

  DemoMusic() {
    QelTest::write_bytes(scratch / "notes.txt", "neither Ogg Vorbis nor MP3\n");
    files.add_directory(Qel::FS::Path(sounds), false);
    files.add_directory(Qel::FS::Path(scratch.str()), false);
    resources.add_source(files);
  }

  void load(const std::string &timeline) {
    Sequencer::Loader loader(demo.get_sequencer(), demo);
    QelTest::load_text(loader, timeline, "test.demo");
  }

  static Qel::AL::Device *device;
  static Qel::AL::Context *context;

  QelTest::ScratchDir scratch;
  Qel::DataFile::DirectorySource files;
  Qel::DataFile::Collection resources;
  IdleView view;
  MusicDemo demo{view, resources};
};

Qel::AL::Device *DemoMusic::device = nullptr;
Qel::AL::Context *DemoMusic::context = nullptr;

TEST_F(DemoMusic, OpensTheTimelineMusicOnTheFirstFrame) {
  load("music \"track.ogg\"; segment 0 100 { };");
  demo.enable_music();
  ASSERT_NE(demo.source(), nullptr);
  EXPECT_EQ(demo.decoder(), nullptr);
  demo.tick();
  ASSERT_NE(demo.decoder(), nullptr);
  EXPECT_EQ(demo.decoder()->get_frequency(), 44100u);
  EXPECT_EQ(demo.source()->get_state(), Source::PLAYING);
  EXPECT_EQ(demo.source()->get_buffers_queued(), 4u);

  // Later frames keep the one decoder and its queue.
  Qel::AL::SoundDecoder *decoder = demo.decoder();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  demo.tick();
  EXPECT_EQ(demo.decoder(), decoder);
  EXPECT_EQ(demo.source()->get_buffers_queued(), 4u);
  EXPECT_GE(demo.music_streamer()->get_position(), 44096u);
}

TEST_F(DemoMusic, TakesANameSetBeforeTheTimelineMusic) {
  load("music \"track.ogg\";");
  demo.set_music("track.mp3");
  demo.enable_music();
  demo.tick();
  ASSERT_NE(demo.decoder(), nullptr);
  // An MP3 file's decoder knows no total size beforehand; the Ogg one does.
  EXPECT_EQ(demo.decoder()->get_size(), 0u);
}

TEST_F(DemoMusic, ThrowsTheNameOfMissingMusicOutOfTheFirstFrame) {
  load("music \"missing.ogg\";");
  demo.enable_music();
  try {
    demo.tick();
    ADD_FAILURE() << "no error";
  } catch (const Qel::IO::file_not_found &e) {
    EXPECT_EQ(std::string(e.what()), "missing.ogg");
  }
  EXPECT_EQ(demo.decoder(), nullptr);
}

TEST_F(DemoMusic, RefusesMusicThatIsNeitherOggVorbisNorMp3) {
  load("music \"notes.txt\";");
  demo.enable_music();
  EXPECT_THROW(demo.tick(), Qel::AL::unsupported_sound);
}

TEST_F(DemoMusic, RefusesMusicOfAForgedSamplingRateNamingTheFile) {
  // stereo-44100.ogg with 4294967280 Hz in its header.
  load("music \"rate-4294967280.ogg\";");
  demo.enable_music();
  try {
    demo.tick();
    ADD_FAILURE() << "no error";
  } catch (const Qel::AL::unsupported_sound &e) {
    EXPECT_STREQ(e.what(), "rate-4294967280.ogg: unsupported sampling rate 4294967280 Hz");
  }
  EXPECT_EQ(demo.decoder(), nullptr);
}

TEST_F(DemoMusic, StaysSilentWithoutEnableMusic) {
  load("music \"missing.ogg\"; segment 0 100 { };");
  demo.tick();
  demo.tick();
  EXPECT_EQ(demo.source(), nullptr);
  EXPECT_EQ(demo.music_streamer(), nullptr);
  EXPECT_EQ(demo.stream(), nullptr);
  EXPECT_EQ(demo.decoder(), nullptr);
}

TEST_F(DemoMusic, OpensNothingWithoutAMusicStatement) {
  load("segment 0 100 { };");
  demo.enable_music();
  demo.tick();
  EXPECT_NE(demo.music_streamer(), nullptr);
  EXPECT_EQ(demo.stream(), nullptr);
  EXPECT_EQ(demo.source()->get_buffers_queued(), 0u);
}

TEST_F(DemoMusic, StartsTheMusicWhereASeekLeftTheShow) {
  load("music \"track.ogg\"; segment 0 100 { };");
  demo.enable_music();
  // 8 seconds at 120 beats per minute are beat 16.
  demo.seek(8000000);
  demo.tick();
  EXPECT_EQ(demo.get_sequencer().get_current_beat(), 16.0f);
  ASSERT_NE(demo.decoder(), nullptr);

  // The decoder went to 8 s of 16-bit stereo at 44100 Hz, 8 x 4 x 44100 bytes, and the
  // streamer has read 4 buffers from there: what comes next is oggdec's decoding there.
  const std::uint32_t next = 8 * 4 * 44100 + 4 * 44096;
  const std::string reference = QelTest::read_bytes(sounds + "/track.ogg.raw");
  ASSERT_GT(reference.size(), next + 4096);
  std::string ours(4096, '\0');
  std::uint32_t got = 0;
  while (got < ours.size()) {
    const std::uint32_t count = demo.decoder()->read(ours.data() + got, static_cast<std::uint32_t>(ours.size()) - got);
    ASSERT_NE(count, 0u);
    got += count;
  }
  EXPECT_EQ(ours, reference.substr(next, 4096));
}

TEST_F(DemoMusic, DoesNotReopenMusicThatHasEnded) {
  // One second of 16-bit mono, 88200 bytes: buffers of 44096, 44096 and 8 bytes, and the end
  // seen within the first play.
  load("music \"mono-44100.ogg\"; segment 0 100 { };");
  demo.enable_music();
  demo.tick();
  Qel::AL::SoundDecoder *decoder = demo.decoder();
  Qel::IO::Seekable *stream = demo.stream();
  ASSERT_NE(decoder, nullptr);
  EXPECT_TRUE(decoder->eof());
  EXPECT_EQ(demo.music_streamer()->get_time(), 0);
  EXPECT_EQ(demo.source()->get_buffers_queued(), 3u);

  for (int frame = 0; frame < 3; ++frame)
    demo.tick();
  EXPECT_EQ(demo.decoder(), decoder);
  EXPECT_EQ(demo.stream(), stream);
  EXPECT_EQ(demo.source()->get_buffers_queued(), 3u);
}

TEST_F(DemoMusic, LetsGoOfAnMp3TrackAtItsEnd) {
  // One second of MP3: less than 4 buffers, so its end comes within the first play.
  load("music \"mono.mp3\"; segment 0 100 { };");
  demo.enable_music();
  demo.tick();
  ASSERT_NE(demo.decoder(), nullptr);
  EXPECT_TRUE(demo.decoder()->eof());
  EXPECT_EQ(demo.music_streamer()->get_time(), 0);
  EXPECT_EQ(demo.source()->get_state(), Source::PLAYING);
  EXPECT_EQ(demo.source()->get_buffers_queued(), 3u);
}

}  // namespace

}  // namespace music_test
}  // namespace
