/*
 * Checks the OpenAL wrappers against the state OpenAL reports back. Buffers must report the bytes
 * loaded, sources must move through initial, playing, paused and stopped, and setters must read
 * back through alGet calls. Whole Ogg and MP3 sounds must decode to exactly the bytes of a
 * reference. The OpenAl fixture makes one Device and one Context per suite and deletes them after,
 * so every TEST_F case runs while both exist. The device test instead runs a separate program
 * under a chosen ALSOFT_DRIVERS value and compares what it prints.
 */
#include "al/buffer.h"
#include "al/context.h"
#include "al/device.h"
#include "al/sound.h"
#include "al/sound_decoder.h"
#include "al/source.h"
#include "datafile/parser.h"
#include "io/file.h"
#include "tests/al/sound_helpers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace openal_test {

using namespace Qel;
using namespace Qel::AL;
using QelTest::read_bytes;
using QelTest::sound_fixture;

namespace {

// One device and context for the program, as the launcher holds them.
class OpenAl : public testing::Test {
protected:
  // The Context is built from the Device, so the Device comes first, and TearDownTestSuite deletes
  // them in the reverse order.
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

Device *OpenAl::device = nullptr;
Context *OpenAl::context = nullptr;

}  // namespace

TEST_F(OpenAl, BufferRecordsTheBytesLoaded) {
  Buffer buffer;
  EXPECT_EQ(buffer.get_size(), 0u);
  const std::vector<char> silence(4096, 0);
  // 4096 bytes of 16-bit stereo are 1024 sample frames, about 23 ms at 44100 Hz.
  buffer.data(STEREO16, silence.data(), 4096, 44100);
  EXPECT_EQ(buffer.get_size(), 4096u);
  ALint bytes = 0;
  alGetBufferi(buffer.get_id(), AL_SIZE, &bytes);
  EXPECT_EQ(bytes, 4096);
}

TEST_F(OpenAl, NewSourceIsInitialAndPlaysItsQueue) {
  Source source;
  EXPECT_EQ(source.get_state(), AL_INITIAL);
  EXPECT_EQ(source.get_buffers_queued(), 0u);

  Buffer first, second;
  // 8820 bytes of 16-bit mono at 44100 Hz are 4410 frames, a tenth of a second.
  const std::vector<char> silence(8820, 0);
  first.data(MONO16, silence.data(), silence.size(), 44100);
  second.data(MONO16, silence.data(), silence.size(), 44100);
  source.queue_buffers(std::vector<Buffer *>{&first, &second});
  EXPECT_EQ(source.get_buffers_queued(), 2u);
  EXPECT_EQ(source.get_buffers_processed(), 0u);
  source.play();
  EXPECT_EQ(source.get_state(), AL_PLAYING);
  source.pause();
  EXPECT_EQ(source.get_state(), AL_PAUSED);
  source.stop();
  EXPECT_EQ(source.get_state(), AL_STOPPED);
  // Stopping marks every queued buffer processed.
  EXPECT_EQ(source.get_buffers_processed(), 2u);
  source.unqueue_buffer(first);
  EXPECT_EQ(source.get_buffers_queued(), 1u);
  source.clear_buffers();
  EXPECT_EQ(source.get_buffers_queued(), 0u);
  // The queue is empty here, and rewind puts the stopped source back in AL_INITIAL.
  source.rewind();
  EXPECT_EQ(source.get_state(), AL_INITIAL);
}

TEST_F(OpenAl, SourceSettingsReachOpenAl) {
  Source source;
  source.set_position(1, 2, 3);
  source.set_velocity(-1, 0.5f, 0);
  source.set_looping(true);
  source.set_gain(0.25f);
  source.set_rolloff_factor(2);
  Buffer buffer;
  const std::vector<char> silence(400, 0);
  buffer.data(STEREO16, silence.data(), silence.size(), 22050);
  source.set_buffer(buffer);

  const ALuint id = source.get_id();
  ALint attached = 0;
  ALfloat position[3] = {}, velocity[3] = {}, gain = 0, rolloff = 0;
  ALint looping = 0;
  alGetSourcei(id, AL_BUFFER, &attached);
  // AL_BUFFER comes back as an ALint, so it is cast before it is compared with the unsigned buffer
  // name.
  EXPECT_EQ(static_cast<ALuint>(attached), buffer.get_id());
  alGetSourcefv(id, AL_POSITION, position);
  alGetSourcefv(id, AL_VELOCITY, velocity);
  alGetSourcef(id, AL_GAIN, &gain);
  alGetSourcef(id, AL_ROLLOFF_FACTOR, &rolloff);
  alGetSourcei(id, AL_LOOPING, &looping);
  EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(std::vector<float>(velocity, velocity + 3), (std::vector<float>{-1, 0.5f, 0}));
  EXPECT_EQ(gain, 0.25f);
  EXPECT_EQ(rolloff, 2.0f);
  EXPECT_EQ(looping, AL_TRUE);
  // Nothing was played, so both the byte offset and the time offset still read 0.
  EXPECT_EQ(source.get_offset(), 0u);
  EXPECT_EQ(source.get_time_offset(), 0);
}

TEST_F(OpenAl, WholeOggSoundHoldsEverySampleFrame) {
  for (const char *name : {"mono-44100.ogg", "stereo-22050.ogg"}) {
    // Each fixture has a .raw twin holding the expected decoded bytes. Sound must match it byte
    // for byte, and Buffer::load_data must load the same byte count.
    const std::string reference = read_bytes(sound_fixture(name + std::string(".raw")));
    Sound sound;
    sound.load_file(sound_fixture(name));
    ASSERT_EQ(sound.get_size(), reference.size()) << name;
    EXPECT_TRUE(std::string(sound.get_data(), sound.get_size()) == reference) << name;

    Buffer buffer;
    buffer.load_data(sound_fixture(name));
    EXPECT_EQ(buffer.get_size(), reference.size()) << name;
  }
}

TEST_F(OpenAl, WholeMp3SoundGrowsToItsEnd) {
  IO::BufferedFile file(sound_fixture("stereo.mp3"), IO::READ);
  std::unique_ptr<SoundDecoder> decoder(SoundDecoder::open_io(file, "stereo.mp3"));
  const std::string whole = QelTest::decode_rest(*decoder);
  // The reference decode must exceed 131072 bytes, so the Sound compared below is longer than
  // that.
  ASSERT_GT(whole.size(), 65536u * 2);

  IO::BufferedFile again(sound_fixture("stereo.mp3"), IO::READ);
  Sound sound;
  sound.load_io(again, "stereo.mp3");
  EXPECT_EQ(sound.get_format(), STEREO16);
  EXPECT_EQ(sound.get_frequency(), 44100u);
  ASSERT_EQ(sound.get_size(), whole.size());
  EXPECT_TRUE(std::string(sound.get_data(), sound.get_size()) == whole);
}

TEST_F(OpenAl, FailedLoadLeavesTheSoundEmpty) {
  Sound sound;
  sound.load_file(sound_fixture("mono-44100.ogg"));
  ASSERT_GT(sound.get_size(), 0u);
  // The second load throws, and the sound must then hold nothing: both the earlier data and its
  // size are gone.
  EXPECT_THROW(sound.load_file(sound_fixture("rate-400000000.ogg")), std::runtime_error);
  EXPECT_EQ(sound.get_size(), 0u);
  EXPECT_EQ(sound.get_data(), nullptr);
}

TEST_F(OpenAl, BufferLoaderDecodesSoundData) {
  // The file holds "sound_data" with mono-44100.ogg in base64.
  IO::BufferedFile file(sound_fixture("mono-44100.buffer"), IO::READ);
  DataFile::Parser parser(file, "mono-44100.buffer");
  Buffer buffer;
  Buffer::Loader loader(buffer);
  loader.load(parser);
  EXPECT_EQ(buffer.get_size(), read_bytes(sound_fixture("mono-44100.ogg.raw")).size());
}

namespace {

std::string open_device_with(const std::string &drivers) {
  const std::string command = "ALSOFT_DRIVERS=" + drivers + " " + QelTest::test_program("open_device_main");
  // popen runs the command through the shell, so the ALSOFT_DRIVERS assignment reaches only the
  // child's environment.
  std::FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return "popen failed";
  std::string out;
  char chunk[256];
  // Collects everything the child prints until fread returns 0.
  while (std::size_t n = std::fread(chunk, 1, sizeof(chunk), pipe))
    out.append(chunk, n);
  // The exit status is not checked; only the printed text is compared.
  pclose(pipe);
  return out;
}

}  // namespace

TEST(OpenAlDevice, FailsWithItsMessageWithoutADriver) {
  // An unknown driver name must produce the Device's error message, while the "null" driver opens.
  EXPECT_EQ(open_device_with("no-such-driver"), "Couldn't get OpenAL device\n");
  EXPECT_EQ(open_device_with("null"), "opened\n");
}

}  // namespace openal_test
}  // namespace
