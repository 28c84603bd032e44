#include "al/mp3_decoder.h"
#include "io/file.h"
#include "io/memory.h"
#include "tests/al/sound_helpers.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace mp3_decoder_test {

using namespace Qel;
using namespace Qel::AL;
using QelTest::decode_rest;
using QelTest::pcm16;
using QelTest::read_bytes;
using QelTest::sound_fixture;

namespace {

std::string decode_file(const std::string &name, std::uint32_t piece = 4096) {
  IO::BufferedFile file(sound_fixture(name), IO::READ);
  Mp3Decoder decoder(file);
  return decode_rest(decoder, piece);
}

struct Mp3Case {
  const char *file;
  const char *reference;  // sox -D of the same stream
  Format format;
  std::uint32_t frequency;
};

const Mp3Case mp3_cases[] = {
    {"mono.mp3", "mono.mp3.raw", MONO16, 44100},
    {"stereo.mp3", "stereo.mp3.raw", STEREO16, 44100},
    {"joint.mp3", "joint.mp3.raw", STEREO16, 44100},
    {"dual.mp3", "dual.mp3.raw", STEREO16, 44100},
    {"stereo-22050.mp3", "stereo-22050.mp3.raw", STEREO16, 22050},
    {"layer2.mp2", "layer2.mp2.raw", STEREO16, 44100},
    // The tags hold false frame headers of 32 kHz single channel.
    {"tagged.mp3", "stereo.mp3.raw", STEREO16, 44100},
    {"tagged-footer.mp3", "stereo.mp3.raw", STEREO16, 44100},
};

}  // namespace

TEST(Mp3Decoder, DecodesWithinFourStepsOfSox) {
  for (const auto &c : mp3_cases) {
    IO::BufferedFile file(sound_fixture(c.file), IO::READ);
    Mp3Decoder decoder(file);
    EXPECT_EQ(decoder.get_format(), c.format) << c.file;
    EXPECT_EQ(decoder.get_frequency(), c.frequency) << c.file;
    EXPECT_EQ(decoder.get_size(), 0u);
    const unsigned channels = get_n_channels(c.format);
    const auto ours = pcm16(decode_rest(decoder));
    const auto reference = pcm16(read_bytes(sound_fixture(c.reference)));
    const int lag = QelTest::best_lag(ours, reference, channels, 2 * 1152);
    const QelTest::Overlap overlap = QelTest::compare_at_lag(ours, reference, channels, lag);
    EXPECT_LE(overlap.max_difference, 4) << c.file << " at lag " << lag;
    // All but at most a frame of the reference lines up with ours.
    EXPECT_GE(overlap.frames + 1152, reference.size() / channels) << c.file << " at lag " << lag;
  }
}

TEST(Mp3Decoder, TagsDoNotChangeTheSound) {
  const std::string plain = decode_file("stereo.mp3");
  EXPECT_TRUE(decode_file("tagged.mp3") == plain);
  EXPECT_TRUE(decode_file("tagged-footer.mp3") == plain);
}

TEST(Mp3Decoder, ReadsWholeSampleFramesOnly) {
  IO::BufferedFile file(sound_fixture("stereo.mp3"), IO::READ);
  Mp3Decoder decoder(file);
  char bytes[4097];
  EXPECT_EQ(decoder.read(bytes, 3), 0u);
  const std::uint32_t got = decoder.read(bytes, sizeof(bytes));
  EXPECT_EQ(got, 4096u);
  // Pieces of any size give the same sound.
  EXPECT_TRUE(decode_file("stereo.mp3", 4097) == decode_file("stereo.mp3", 1 << 16));
  EXPECT_TRUE(decode_file("mono.mp3", 3) == decode_file("mono.mp3", 4096));
}

namespace {

struct ConversionCase {
  std::int32_t fixed;
  std::int16_t want;
};

// Fixed point with 28 fraction bits; rounding adds half a step of 2^-15 (0x1000) before the
// shift by 13.
const ConversionCase conversion_cases[] = {
    {0x0FFFF800, 32767},   // rounds up to 32768, clamped
    {0x10000000, 32767},   // 1.0
    {0x7FFFFFF0, 32767},   // far above
    {-0x10000000, -32768}, // -1.0
    {-0x20000000, -32768}, // below
    {0, 0},
    {0x2000, 1},           // one step
    {0x0FFF, 0},           // just under half a step
    {0x1000, 1},           // half a step rounds up
    {-0x1000, 0},          // half a step down rounds towards +inf
    {-0x1001, -1},
    {0x08000000, 16384},   // 0.5
};

}  // namespace

TEST(Mp3Decoder, ConvertsFixedPointRoundingAndClamping) {
  for (const auto &c : conversion_cases)
    EXPECT_EQ(Mp3Decoder::to_pcm16(c.fixed), c.want) << std::hex << c.fixed;
}

TEST(Mp3Decoder, SeeksToTheSampleFrameAsAReadFromTheStartGivesIt) {
  struct SeekCase {
    const char *file;
    unsigned unit;
    std::uint32_t frame;  // sample frame to seek to
  };
  const SeekCase cases[] = {
      {"stereo.mp3", 4, 1200},                // sample 48 of the second 1152-sample frame
      {"stereo.mp3", 4, 1152 * 30 + 7},       // deep: the bit reservoir and filters primed
      {"mono.mp3", 2, 1152 * 12 + 1151},      // the last sample of a frame
      {"stereo-22050.mp3", 4, 576 * 3 + 100}, // frames of 576 samples at 22.05 kHz
      {"stereo-22050.mp3", 4, 576 * 25},
      {"layer2.mp2", 4, 1152 * 9 + 500},
  };
  for (const auto &c : cases) {
    const std::string whole = decode_file(c.file);
    IO::BufferedFile file(sound_fixture(c.file), IO::READ);
    Mp3Decoder decoder(file);
    char bytes[100];
    decoder.read(bytes, sizeof(bytes));
    // A byte in the middle of a sample frame means that frame.
    decoder.seek(c.frame * c.unit + c.unit - 1);
    EXPECT_TRUE(decode_rest(decoder) == whole.substr(c.frame * c.unit)) << c.file << " " << c.frame;
  }
}

TEST(Mp3Decoder, SeekToTheStartRestartsWithTheFirstFrame) {
  const std::string whole = decode_file("stereo.mp3");
  IO::BufferedFile file(sound_fixture("stereo.mp3"), IO::READ);
  Mp3Decoder decoder(file);
  EXPECT_TRUE(decode_rest(decoder) == whole);
  EXPECT_TRUE(decoder.eof());
  decoder.seek(3);
  // The end flag stays; the sound comes again.
  EXPECT_TRUE(decoder.eof());
  EXPECT_TRUE(decode_rest(decoder) == whole);
  decoder.rewind();
  EXPECT_TRUE(decode_rest(decoder) == whole);
}

TEST(Mp3Decoder, ReadsNothingAfterASeekPastTheEnd) {
  IO::BufferedFile file(sound_fixture("stereo.mp3"), IO::READ);
  Mp3Decoder decoder(file);
  char bytes[400];
  ASSERT_EQ(decoder.read(bytes, sizeof(bytes)), 400u);
  decoder.seek(4 * 44100 * 5);
  EXPECT_EQ(decoder.read(bytes, sizeof(bytes)), 0u);
  EXPECT_TRUE(decoder.eof());
}

TEST(Mp3Decoder, EndsATruncatedFileAfterItsLastWholeFrameEveryTime) {
  // The script cuts the stream in the middle of frame 20.
  const std::string whole = decode_file("stereo.mp3");
  IO::BufferedFile file(sound_fixture("truncated.mp3"), IO::READ);
  Mp3Decoder decoder(file);
  const std::string got = decode_rest(decoder);
  EXPECT_EQ(got.size(), 20u * 1152 * 4);
  EXPECT_TRUE(got == whole.substr(0, got.size()));
  EXPECT_TRUE(decoder.eof());
  char bytes[4096];
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(decoder.read(bytes, sizeof(bytes)), 0u);
}

TEST(Mp3Decoder, PlaysSingleChannelFramesOnBothSidesOfAStereoStream) {
  // Frames of mono.mp3 follow those of stereo.mp3.
  const std::size_t stereo_frames = decode_file("stereo.mp3").size() / 4;
  const auto mixed = pcm16(decode_file("mixed.mp3"));
  const auto mono_reference = pcm16(read_bytes(sound_fixture("mono.mp3.raw")));
  ASSERT_GT(mixed.size() / 2, stereo_frames + mono_reference.size() / 2);
  std::vector<std::int16_t> tail;
  for (std::size_t i = stereo_frames; i < mixed.size() / 2; ++i) {
    ASSERT_EQ(mixed[2 * i], mixed[2 * i + 1]) << i;
    tail.push_back(mixed[2 * i]);
  }
  // Past its first frame, whose filters carry the stereo part over, it is the mono sound.
  tail.erase(tail.begin(), tail.begin() + 1152);
  const int lag = QelTest::best_lag(tail, mono_reference, 1, 2 * 1152);
  const QelTest::Overlap overlap = QelTest::compare_at_lag(tail, mono_reference, 1, lag);
  EXPECT_LE(overlap.max_difference, 4);
  EXPECT_GE(overlap.frames + 3 * 1152, mono_reference.size());
}

TEST(Mp3Decoder, RefusesDataWithoutAFrame) {
  const std::string cases[] = {
      std::string("\xFF\xFB\x90\x44", 4) + std::string(300, '\0'),
      std::string(5000, 'x'),
      // A tag that covers the whole file, its false headers included.
      read_bytes(sound_fixture("tagged.mp3")).substr(0, 1034),
      std::string(),
  };
  for (const std::string &bytes : cases) {
    IO::Memory stream(bytes.data(), bytes.size());
    try {
      Mp3Decoder decoder(stream);
      ADD_FAILURE() << bytes.size();
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), "no mp3 data");
    }
  }
}

}  // namespace mp3_decoder_test
}  // namespace
