/*
 * Tests OggDecoder against the raw fixture files that sit beside each stream. It covers format and
 * rate, the size known before reading, reading to the end, seeking by byte and by time, damaged
 * and truncated streams, and refused sampling rates named with the file. It also covers non-Vorbis
 * streams. FailingStream imitates a device that breaks past a byte limit, to show the stream's own
 * exceptions come out of the decoder unchanged.
 */
#include "al/except.h"
#include "al/ogg_decoder.h"
#include "io/except.h"
#include "io/file.h"
#include "io/memory.h"
#include "tests/al/sound_helpers.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace ogg_decoder_test {

using namespace Qel;
using namespace Qel::AL;
using QelTest::decode_rest;
using QelTest::read_bytes;
using QelTest::sound_fixture;

namespace {

struct OggCase {
  const char *file;
  Format format;
  std::uint32_t frequency;
};

const OggCase ogg_cases[] = {
    {"mono-44100.ogg", MONO16, 44100},
    {"stereo-44100.ogg", STEREO16, 44100},
    {"stereo-22050.ogg", STEREO16, 22050},
    {"noise.ogg", STEREO16, 44100},
};

}  // namespace

TEST(OggDecoder, DecodesAsOggdecDoesAndKnowsItsSize) {
  for (const auto &c : ogg_cases) {
    const std::string reference = read_bytes(sound_fixture(c.file + std::string(".raw")));
    IO::BufferedFile file(sound_fixture(c.file), IO::READ);
    OggDecoder decoder(file, c.file);
    EXPECT_EQ(decoder.get_format(), c.format) << c.file;
    EXPECT_EQ(decoder.get_frequency(), c.frequency) << c.file;
    // oggdec -R writes every sample frame of the stream.
    EXPECT_EQ(decoder.get_size(), reference.size()) << c.file;
    EXPECT_FALSE(decoder.eof());
    EXPECT_TRUE(decode_rest(decoder, 5000) == reference) << c.file;
    EXPECT_TRUE(decoder.eof());
    char byte[4];
    EXPECT_EQ(decoder.read(byte, sizeof(byte)), 0u);
  }
}

TEST(OggDecoder, SeeksToTheSampleFrameOfTheByteAndKeepsTheEndFlag) {
  const std::string reference = read_bytes(sound_fixture("stereo-44100.ogg.raw"));
  IO::BufferedFile file(sound_fixture("stereo-44100.ogg"), IO::READ);
  OggDecoder decoder(file, "stereo-44100.ogg");
  // A seek alone does not set the end flag.
  decoder.seek(4 * 500);
  EXPECT_FALSE(decoder.eof());
  // Byte offsets in the middle of a sample frame start at that frame.
  for (std::uint32_t position : {4u * 1000, 4u * 30000 + 3, 4u * 7 + 1, 0u, 4u * 44099}) {
    decoder.seek(position);
    const std::string rest = decode_rest(decoder);
    // The expected rest starts at the position rounded down to a whole 4-byte stereo frame: 4 *
    // 30000 + 3 = 120003 starts at 120000. The positions are unordered, so backward seeks are
    // tested too.
    EXPECT_TRUE(rest == reference.substr(position / 4 * 4)) << position;
    EXPECT_TRUE(decoder.eof());
  }
  // After the loop has read to the end, a seek leaves the end flag set; decoding after rewind
  // still gives the whole reference.
  decoder.seek(4 * 100);
  EXPECT_TRUE(decoder.eof());
  decoder.rewind();
  EXPECT_TRUE(decode_rest(decoder) == reference);
}

TEST(OggDecoder, SeeksByTimeInWholeSampleFrames) {
  const std::string reference = read_bytes(sound_fixture("mono-44100.ogg.raw"));
  IO::BufferedFile file(sound_fixture("mono-44100.ogg"), IO::READ);
  OggDecoder decoder(file, "mono-44100.ogg");
  // 0.25 s at 44100 Hz is 11025 frames of 2 bytes.
  decoder.seek_time(250000);
  EXPECT_TRUE(decode_rest(decoder) == reference.substr(22050));
}

namespace {

// Damaged stretches, each of which oggdec steps over with a warning of a hole.
const char *const damaged_files[] = {
    "damaged.ogg",      // 16 bytes of one page
    "track-noise.ogg",  // 4 KiB of noise over several pages
};

}  // namespace

TEST(OggDecoder, PlaysOnPastADamagedStretchAsOggdecDoes) {
  for (const char *name : damaged_files) {
    const std::string reference = read_bytes(sound_fixture(name + std::string(".raw")));
    IO::BufferedFile file(sound_fixture(name), IO::READ);
    OggDecoder decoder(file, name);
    EXPECT_TRUE(decode_rest(decoder, 5000) == reference) << name;
    EXPECT_TRUE(decoder.eof()) << name;
  }
}

namespace {

struct RateCase {
  const char *file;
  const char *error;  // none when the rate plays
};

// The rates forged into the header of stereo-44100.ogg.
const RateCase rate_cases[] = {
    {"rate-192000.ogg", nullptr},
    {"rate-192001.ogg", "rate-192001.ogg: unsupported sampling rate 192001 Hz"},
    {"rate-400000000.ogg", "rate-400000000.ogg: unsupported sampling rate 400000000 Hz"},
    {"rate-4294967280.ogg", "rate-4294967280.ogg: unsupported sampling rate 4294967280 Hz"},
};

}  // namespace

// A decoder that opens must belong to a case with no error and report 192000 Hz. A refused rate,
// even one near 2^32, appears in full after the file name.
TEST(OggDecoder, RefusesSamplingRatesNoOutputPlaysNamingTheFile) {
  for (const RateCase &c : rate_cases) {
    IO::BufferedFile file(sound_fixture(c.file), IO::READ);
    try {
      OggDecoder decoder(file, c.file);
      EXPECT_EQ(c.error, nullptr) << c.file;
      EXPECT_EQ(decoder.get_frequency(), 192000u) << c.file;
    } catch (const unsupported_sound &e) {
      EXPECT_STREQ(e.what(), c.error) << c.file;
    }
  }
}

// A valid Ogg stream holding other data fails in ov_open_callbacks with the "Not Vorbis data"
// text.
TEST(OggDecoder, RefusesAnOggStreamThatIsNotVorbis) {
  IO::BufferedFile file(sound_fixture("flac.oga"), IO::READ);
  try {
    OggDecoder decoder(file, "flac.oga");
    ADD_FAILURE() << "opened";
  } catch (const ogg_error &e) {
    EXPECT_STREQ(e.what(), "ov_open_callbacks: Not Vorbis data");
  }
}

// Repeated reads after the end keep returning 0.
TEST(OggDecoder, DecodesATruncatedFileAsFarAsItGoes) {
  const std::string reference = read_bytes(sound_fixture("truncated.ogg.raw"));
  IO::BufferedFile file(sound_fixture("truncated.ogg"), IO::READ);
  OggDecoder decoder(file, "truncated.ogg");
  EXPECT_TRUE(decode_rest(decoder) == reference);
  char bytes[64];
  EXPECT_EQ(decoder.read(bytes, sizeof(bytes)), 0u);
  EXPECT_EQ(decoder.read(bytes, sizeof(bytes)), 0u);
}

namespace {

// A memory stream that fails, once armed, when a read reaches past a limit, as a broken
// file would.
class FailingStream : public IO::Memory {
public:
  // limit counts bytes from the stream start. A read that ends exactly at limit still passes.
  FailingStream(const std::string &bytes, std::size_t limit)
      : IO::Memory(bytes.data(), bytes.size()), limit(limit) {}

  // Checks before reading, so a failing read consumes nothing and moves no position.
  std::size_t do_read(char *buffer, std::size_t size) override {
    if (armed && static_cast<std::size_t>(tell()) + size > limit)
      throw std::runtime_error("device gone");
    return IO::Memory::do_read(buffer, size);
  }

  bool armed = true;

private:
  std::size_t limit;
};

}  // namespace

TEST(OggDecoder, PassesTheStreamsExceptionsOutAroundTheLibrary) {
  const std::string bytes = read_bytes(sound_fixture("noise.ogg"));
  // A limit of 100 bytes breaks while the decoder opens the stream.
  FailingStream early(bytes, 100);
  try {
    OggDecoder decoder(early, "noise.ogg");
    ADD_FAILURE() << "opened";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "device gone");
  }

  // The stream is disarmed while the decoder opens, so opening succeeds. It is armed again before
  // decoding, which reaches half the file. The "device gone" text, rather than an ogg_error text,
  // shows the stream's exception passes through the library unchanged.
  FailingStream late(bytes, bytes.size() / 2);
  late.armed = false;
  OggDecoder decoder(late, "noise.ogg");
  late.armed = true;
  try {
    decode_rest(decoder);
    ADD_FAILURE() << "decoded";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "device gone");
  }
}

}  // namespace ogg_decoder_test
}  // namespace
