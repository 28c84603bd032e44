#include "strings/codec.h"

#include "strings/jis_codecs.h"
#include "strings/single_byte_codecs.h"
#include "strings/utf16.h"
#include "strings/utf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

using namespace Qel::StringCodec;

struct CreateCase {
  const char *name;
  const std::type_info *type;
  ErrorMode mode;
  const char *display_name;
};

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
  for (const char *name : {"utf8:", "utf8:Ignore", "koi8r", "", "utf8:throw:x", "koi8r:bogus"}) {
    try {
      delete create_codec(name);
      ADD_FAILURE() << name;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "StringCodec::create_codec") << name;
    }
  }
}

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

TEST(GuessCodec, FollowsTheBytePatterns) {
  for (const auto &c : guess_cases) {
    std::unique_ptr<Codec> codec(guess_codec(c.bytes));
    EXPECT_EQ(typeid(*codec), *c.type) << c.bytes;
    EXPECT_EQ(codec->get_error_mode(), THROW);
  }
}

TEST(Detect, TellsWhetherBytesDecodeWithoutError) {
  Utf8 utf8;
  EXPECT_TRUE(utf8.detect("h\xC3\xA9llo"));
  EXPECT_FALSE(utf8.detect("\xFF"));
  EXPECT_FALSE(utf8.detect("ab\xE2\x82"));
  EXPECT_TRUE(utf8.detect(""));
  Ascii ascii;
  EXPECT_FALSE(ascii.detect("a\x80"));
}

TEST(TranslatePair, FirstPairHoldingTheValueDecides) {
  const int pairs[][2] = {{0x20AC, 0xA4}, {0xA4, 0x20}};
  EXPECT_EQ(translate_pair(pairs, 2, 0x20AC, true), 0xA4);
  EXPECT_EQ(translate_pair(pairs, 2, 0xA4, true), -1);  // its byte went to the euro sign
  EXPECT_EQ(translate_pair(pairs, 2, 0xA4, false), 0x20AC);
  EXPECT_EQ(translate_pair(pairs, 2, 0x41, true), 0x41);
}

}  // namespace
