/*
 * Tests the mapping between a sample size and channel count and OpenAL's format values, in both
 * directions. Pairs and values outside the four known formats are refused with
 * std::invalid_argument named after the function that failed. Also checks the message texts of
 * ogg_error, mp3_error and unsupported_sound.
 */
#include "al/except.h"
#include "al/format.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>

namespace {
namespace format_test {

using namespace Qel::AL;

namespace {

struct FormatCase {
  unsigned sample_size;
  unsigned channels;
  ALenum want;
};

// The OpenAL header's own values.
const FormatCase format_cases[] = {
    {1, 1, AL_FORMAT_MONO8},
    {2, 1, AL_FORMAT_MONO16},
    {1, 2, AL_FORMAT_STEREO8},
    {2, 2, AL_FORMAT_STEREO16},
};

}  // namespace

TEST(Format, CreatesOpenAlsValueForEachSizeAndChannelCount) {
  for (const auto &c : format_cases) {
    const Format f = create_format(c.sample_size, c.channels);
    EXPECT_EQ(static_cast<ALenum>(f), c.want) << c.sample_size << "x" << c.channels;
    EXPECT_EQ(get_sample_size(f), c.sample_size);
    EXPECT_EQ(get_n_channels(f), c.channels);
    EXPECT_EQ(get_unit_size(f), c.sample_size * c.channels);
  }
  // Pins the raw numbers too, compared as unsigned: 0x1103 for 16-bit stereo and 0x1100 for 8-bit
  // mono.
  EXPECT_EQ(create_format(2, 2), 0x1103u);
  EXPECT_EQ(create_format(1, 1), 0x1100u);
}

TEST(Format, RefusesOtherSizesAndValuesByName) {
  // Covers three channels, a three-byte sample, and a zero in either place.
  const std::pair<unsigned, unsigned> bad_pairs[] = {{2, 3}, {3, 1}, {0, 1}, {1, 0}};
  for (auto [size, channels] : bad_pairs) {
    try {
      create_format(size, channels);
      ADD_FAILURE() << size << "x" << channels;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "create_format");
    }
  }
  // One above the largest of the four known values.
  const Format bad = static_cast<Format>(0x1104);
  // The sample size is asked first, so the unit size fails with its name.
  for (auto [call, name] : {std::pair<unsigned (*)(Format), const char *>{get_unit_size, "get_sample_size"},
                            {get_sample_size, "get_sample_size"},
                            {get_n_channels, "get_n_channels"}}) {
    try {
      call(bad);
      ADD_FAILURE() << name;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), name);
    }
  }
}

namespace {

struct OggErrorCase {
  int code;
  const char *want;
};

// Codes without a fixed text, including -2, -135 and the positive 7, come out as "Unknown error
// (n)" after the call's name.
const OggErrorCase ogg_error_cases[] = {
    {-1, "ov_read: No data available"},
    {-3, "ov_read: Missing or corrupt data"},
    {-128, "ov_read: Read error"},
    {-129, "ov_read: Internal inconsistency"},
    {-130, "ov_read: Not implemented"},
    {-131, "ov_read: Invalid argument"},
    {-132, "ov_read: Not Vorbis data"},
    {-133, "ov_read: Corrupt Vorbis header"},
    {-134, "ov_read: Unsupported version"},
    {-137, "ov_read: Bad link"},
    {-138, "ov_read: Stream is not seekable"},
    {-2, "ov_read: Unknown error (-2)"},
    {-135, "ov_read: Unknown error (-135)"},
    {7, "ov_read: Unknown error (7)"},
};

}  // namespace

TEST(SoundErrors, OggErrorTellsTheCallAndTheCodesText) {
  for (const auto &c : ogg_error_cases)
    EXPECT_STREQ(ogg_error("ov_read", c.code).what(), c.want) << c.code;
}

TEST(SoundErrors, Mp3ErrorAndUnsupportedSoundCarryTheirTexts) {
  EXPECT_STREQ(mp3_error("mad_frame_decode", 2).what(), "mad_frame_decode: 2");
  // The code is printed in decimal, so 0x31 reads as 49.
  EXPECT_STREQ(mp3_error("mad_frame_decode", 0x31).what(), "mad_frame_decode: 49");
  EXPECT_STREQ(unsupported_sound("52 49 46 46 00 00 00 00").what(), "52 49 46 46 00 00 00 00");
  // Binding to a std::runtime_error reference shows ogg_error derives from it and that what()
  // keeps the full text.
  const std::runtime_error &as_runtime = ogg_error("ov_open_callbacks", -132);
  EXPECT_STREQ(as_runtime.what(), "ov_open_callbacks: Not Vorbis data");
}

}  // namespace format_test
}  // namespace
