/*
 * Checks how codecs are chosen and what they report. create_codec takes a codec name, accepted in
 * several spellings and cases, followed by an optional ":throw", ":ignore", ":trans" or
 * ":transliterate" mode. It rejects unknown names and any other mode text with
 * std::invalid_argument. guess_codec picks a codec class from byte patterns, and detect reports
 * whether bytes decode without error whatever the mode. translate_pair is checked on a small
 * table.
 */
#include "strings/codec.h"

#include "strings/jis_codecs.h"
#include "strings/single_byte_codecs.h"
#include "strings/utf16.h"
#include "strings/utf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace {
namespace codec_test {

namespace {

using namespace Qel::StringCodec;

// type is compared with typeid of the created object, so the dynamic codec class must match
// exactly.
struct CreateCase {
  const char *name;
  const std::type_info *type;
  ErrorMode mode;
  const char *display_name;
};

// The display name is the codec's own name, not the one asked for; "UTF-16BE" and "utf16le" give
// the same class with different names.
const CreateCase create_cases[] = {
    {"UTF-8", &typeid(Utf8), THROW, "UTF-8"},
    {"utf8", &typeid(Utf8), THROW, "UTF-8"},
    {"Utf_8:throw", &typeid(Utf8), THROW, "UTF-8"},
    {"Latin-1:ignore", &typeid(Iso88591), IGNORE, "ISO-8859-1"},
    {"ISO-8859-15:trans", &typeid(Iso885915), TRANSLITERATE, "ISO-8859-15"},
    {"latin9:transliterate", &typeid(Iso885915), TRANSLITERATE, "ISO-8859-15"},
    {"ascii", &typeid(Ascii), THROW, "ASCII"},
    {"ISO-2022-JP", &typeid(Iso2022Jp), THROW, "ISO-2022-JP"},
    {"iso646-fi", &typeid(Iso646Fi), THROW, "ISO-646-FI"},
    {"JIS X 0201", &typeid(JisX0201), THROW, "JIS X 0201"},
    {"jis_x_0208", &typeid(JisX0208), THROW, "JIS X 0208"},
    {"UTF-16", &typeid(Utf16), THROW, "UTF-16"},
    {"UTF-16BE", &typeid(Utf16), THROW, "UTF-16-BE"},
    {"utf16le", &typeid(Utf16), THROW, "UTF-16-LE"},
    {"Windows-1252", &typeid(Windows1252), THROW, "Windows-1252"},
    {"CP1252", &typeid(Windows1252), THROW, "Windows-1252"},
};

TEST(CreateCodec, ChoosesTheCodecAndModeByName) {
  for (const auto &c : create_cases) {
    std::unique_ptr<Codec> codec(create_codec(c.name));
    EXPECT_EQ(typeid(*codec), *c.type) << c.name;
    EXPECT_EQ(codec->get_error_mode(), c.mode) << c.name;
    EXPECT_STREQ(codec->get_name(), c.display_name) << c.name;
  }
}

TEST(CreateCodec, RefusesUnknownNamesAndModes) {
  // An empty mode, a mode in another case, an extra suffix and an unknown name all throw with the
  // same message. On an unexpected success the codec is deleted before the failure is recorded.
  for (const char *name : {"utf8:", "utf8:Ignore", "koi8r", "", "utf8:throw:x", "koi8r:bogus"}) {
    try {
      delete create_codec(name);
      ADD_FAILURE() << name;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "StringCodec::create_codec") << name;
    }
  }
}

// Encoders inherit the codec's mode unless create_encoder is given one. A default-constructed
// Ascii throws on a byte above 0x7F.
TEST(CreateCodec, ModeOfCodecReachesEncodersAndDecoders) {
  std::unique_ptr<Codec> codec(create_codec("ascii:trans"));
  std::unique_ptr<Codec::Encoder> encoder(codec->create_encoder());
  EXPECT_EQ(encoder->encode(UnicodeString{0xE9}), "e");
  std::unique_ptr<Codec::Encoder> throwing(codec->create_encoder(THROW));
  EXPECT_THROW(throwing->encode(UnicodeString{0xE9}), invalid_character);
  std::unique_ptr<Codec> plain(new Ascii);
  std::unique_ptr<Codec::Decoder> decoder(plain->create_decoder());
  EXPECT_THROW(decoder->decode("\x80"), invalid_sequence);
}

struct GuessCase {
  const char *bytes;
  const std::type_info *type;
};

// Empty or pure ASCII input gives Ascii. Valid UTF-8 gives Utf8, even when a sequence is cut off
// at the very end, but "\xC3\xC3" breaks inside the input and falls to Latin-1. A lone 0x80 gives
// Windows-1252, while the 0xFF cases give Latin-1.
const GuessCase guess_cases[] = {
    {"", &typeid(Ascii)},
    {"abc", &typeid(Ascii)},
    {"\xC3\xA9", &typeid(Utf8)},
    {"x\xE2\x82", &typeid(Utf8)},  // cut off at the very end
    {"\xE9\x41", &typeid(Iso88591)},
    {"\x80", &typeid(Windows1252)},
    {"\xFF\x41", &typeid(Iso88591)},
    {"\xFF\xFF\xFF", &typeid(Iso88591)},
    {"\xC3\xA9\xC3", &typeid(Utf8)},
    {"\xC3\xC3", &typeid(Iso88591)},
};

// A guessed codec is always created in THROW mode.
TEST(GuessCodec, FollowsTheBytePatterns) {
  for (const auto &c : guess_cases) {
    std::unique_ptr<Codec> codec(guess_codec(c.bytes));
    EXPECT_EQ(typeid(*codec), *c.type) << c.bytes;
    EXPECT_EQ(codec->get_error_mode(), THROW);
  }
}

struct DetectCase {
  const char *codec;
  std::string bytes;
  bool valid;
};

// Unlike guess_codec, detect fails UTF-8 cut off at the end. ISO-2022-JP text that ends in JIS X
// 0208 without escaping back to ASCII is still valid.
const DetectCase detect_cases[] = {
    {"utf8", "", true},
    {"utf8", "h\xC3\xA9", true},
    {"utf8", "a\xF0\x9F\x98\x80", true},
    {"utf8", "\xFF", false},
    {"utf8", "ab\xE2\x82", false},
    {"ascii", "abc", true},
    {"ascii", "a\x80", false},
    {"iso646fi", "a[", true},
    {"iso646fi", "a\xC4", false},
    {"latin1", "a\xFF", true},
    {"latin9", "a\xA4", true},
    {"windows1252", "a\x80", true},
    {"windows1252", "a\x81", false},
    {"jisx0201", "a\xB1", true},
    {"jisx0201", "a\x80", false},
    {"jisx0208", "\x24\x22", true},
    {"jisx0208", "\x24\x22\x24", false},
    {"jisx0208", "\x29\x21", false},
    {"utf16", std::string("\xFF\xFE", 2), true},
    {"utf16", std::string("\xFE\xFF\x00\x41", 4), true},
    {"utf16", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), true},
    {"utf16", std::string("\xFF\xFE\x41", 3), false},
    {"utf16", std::string("\xD8\x3D\x00\x41", 4), false},
    {"utf16le", std::string("\x41\x00", 2), true},
    {"utf16be", std::string("\xDC\x00", 2), false},
    {"iso2022jp", "\x1B$B\x24\x22\x1B(B", true},
    {"iso2022jp", "a\x1B$B\x24\x22", true},
    {"iso2022jp", "\x1B(J\x5C", true},
    {"iso2022jp", "\x1B$B\x24", false},
    {"iso2022jp", "\x1B$B\x29\x21\x1B(B", false},
    {"iso2022jp", "a\x80", false},
};

// Each case runs in all three modes and must give the same answer, so IGNORE and TRANSLITERATE
// cannot hide a bad sequence from detect.
TEST(Detect, TellsWhetherBytesDecodeWithoutError) {
  for (const auto &c : detect_cases) {
    for (const char *mode : {"", ":ignore", ":trans"}) {
      std::unique_ptr<Codec> codec(create_codec(std::string(c.codec) + mode));
      EXPECT_EQ(codec->detect(c.bytes), c.valid) << c.codec << mode << " " << ::testing::PrintToString(c.bytes);
    }
  }
}

// With true, 0x20AC maps to 0xA4. 0xA4 gives -1 because pair 0, the first holding 0xA4, holds it
// on the other side. With false, 0xA4 maps back to 0x20AC, and a value in no pair comes back
// unchanged.
TEST(TranslatePair, FirstPairHoldingTheValueDecides) {
  const int pairs[][2] = {{0x20AC, 0xA4}, {0xA4, 0x20}};
  EXPECT_EQ(translate_pair(pairs, 2, 0x20AC, true), 0xA4);
  EXPECT_EQ(translate_pair(pairs, 2, 0xA4, true), -1);  // its byte went to the euro sign
  EXPECT_EQ(translate_pair(pairs, 2, 0xA4, false), 0x20AC);
  EXPECT_EQ(translate_pair(pairs, 2, 0x41, true), 0x41);
}

}  // namespace

}  // namespace codec_test
}  // namespace
