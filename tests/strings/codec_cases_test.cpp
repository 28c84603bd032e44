/*
 * Table-driven checks of every codec reached through create_codec. Each encode case feeds code
 * points to an encoder and expects either bytes or an invalid_character whose message names the
 * code point and the codec. Each decode case feeds bytes and expects either code points or an
 * invalid_sequence whose message lists the offending bytes and a reason. Separate tests cover what
 * the tables cannot show: where decode_char leaves its iterator after a throw or a skip, that a
 * UTF-16 encoder writes its mark once even across reset, and that an ISO-2022-JP reset drops the
 * shift state without writing anything. A seeded random test requires whole-text UTF-8 decoding to
 * give the same characters and the same first error as a loop over decode_char, in every error
 * mode.
 */
#include "strings/codec.h"

#include "strings/jis_codecs.h"
#include "strings/utf16.h"
#include "strings/utf8.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace {
namespace codec_cases_test {

namespace {

using namespace Qel::StringCodec;

// The name given to create_codec, with its mode; the input; the output, or the
// message of the error when error is set.
struct EncodeCase {
  const char *codec;
  // May hold values that are not code points, such as -5, 0x110000 or a lone surrogate, so that
  // the refusal paths are reached.
  UnicodeString text;
  std::string want;
  bool error = false;
};

// Refusal messages are "U+", at least four uppercase hex digits, then the codec's display name in
// parentheses: 0xE9 gives "U+00E9 (ASCII)" and 0x110000 gives "U+110000 (UTF-8)". Noncharacters
// such as U+1FFFF are refused by plain utf8, while ":trans" writes the bytes of U+FFFD instead.
// UTF-16 encoders write a mark first, and plain "utf16" writes big-endian. latin9 refuses U+00A4
// because byte A4 belongs to the euro sign. ISO-2022-JP switches sets with escapes; after a yen
// sign in the Roman set, a backslash forces ESC ( B, while "A" stays in that set until the closing
// ESC ( B.
const EncodeCase encode_cases[] = {
    {"utf8", {0x41, 0xE9}, "A\xC3\xA9"},
    {"utf8", {0x7FF, 0x800, 0xFFFD}, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD"},
    {"utf8", {0x1F600}, "\xF0\x9F\x98\x80"},
    {"utf8", {0x10FFFD}, "\xF4\x8F\xBF\xBD"},
    {"utf8", {0xD800}, "U+D800 (UTF-8)", true},
    {"utf8", {0x110000}, "U+110000 (UTF-8)", true},
    {"utf8", {0x1FFFF}, "U+1FFFF (UTF-8)", true},
    {"utf8:trans", {0xFFFE}, "\xEF\xBF\xBD"},
    {"utf8:ignore", {0x41, -5, 0x42}, "AB"},
    {"ascii:trans", {0xE9, 0xDF, 0xD7, 0xD8, 0xD9, 0xF7, 0x20AC, 0xC6, 0xFF}, "essxOU/?AEy"},
    {"ascii", {0xE9}, "U+00E9 (ASCII)", true},
    {"iso646fi", {0xE9, 0xC4, 0x41}, "\x60\x5B\x41"},
    {"iso646fi", {0x5B}, "U+005B (ISO-646-FI)", true},
    {"iso646fi", {0xA0}, "U+00A0 (ISO-646-FI)", true},
    {"latin1", {0xFF, 0x41}, "\xFF\x41"},
    {"latin1:trans", {0x100}, "?"},
    {"latin9", {0x20AC, 0xE9}, "\xA4\xE9"},
    {"latin9", {0xA4}, "U+00A4 (ISO-8859-15)", true},
    {"cp1252", {0x20AC, 0x178, 0xA0}, "\x80\x9F\xA0"},
    {"cp1252", {0x81}, "U+0081 (Windows-1252)", true},
    {"jisx0201", {0xA5, 0x203E, 0xFF71, 0x41}, "\x5C\x7E\xB1\x41"},
    {"jisx0201", {0x5C}, "U+005C (JIS X 0201)", true},
    {"jisx0208", {0x3042, 0x5C}, "\x24\x22\x21\x40"},
    {"jisx0208", {0xFF3C}, "U+FF3C (JIS X 0208)", true},
    {"jisx0208:trans", {0x10000}, "\x21\x29"},
    {"utf16le", {0x41, 0x42}, std::string("\xFF\xFE\x41\x00\x42\x00", 6)},
    {"utf16be", {0x1F600}, std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
    {"utf16", {0x41}, std::string("\xFE\xFF\x00\x41", 4)},
    {"utf16le:trans", {0xDC00, 0x41}, std::string("\xFD\xFF\xFF\xFE\x41\x00", 6)},
    {"utf16", {0xFFFF}, "U+FFFF (UTF-16)", true},
    {"iso2022jp", {0x41, 0x3042, 0x42}, "A\x1B$B\x24\x22\x1B(BB"},
    {"iso2022jp", {0xA5, 0x41}, "\x1B(J\x5C\x41\x1B(B"},
    {"iso2022jp", {0xA5, 0x5C}, "\x1B(J\x5C\x1B(B\x5C"},
    {"iso2022jp", {0x3042, 0x41}, "\x1B$B\x24\x22\x1B(BA"},
    {"iso2022jp:trans", {0x3042, 0xE9}, "\x1B$B\x24\x22\x1B(B?"},
    {"iso2022jp", {0xE9}, "U+00E9 (ISO-2022-JP)", true},
};

// Cases without an error compare the returned string. Cases with an error encode into a string
// that already holds text, which checks both the message and that nothing was appended.
TEST(Encoders, WriteOrRefuseEachCodePoint) {
  for (const auto &c : encode_cases) {
    std::unique_ptr<Codec> codec(create_codec(c.codec));
    std::unique_ptr<Codec::Encoder> encoder(codec->create_encoder());
    if (!c.error) {
      EXPECT_EQ(encoder->encode(c.text), c.want) << c.codec;
      continue;
    }
    // The sentinel must survive a refusal, so encode(text, out) may not leave the bytes of
    // characters encoded before the bad one in out.
    std::string out = "kept";
    try {
      encoder->encode(c.text, out);
      // ADD_FAILURE records the failure but lets the loop go on to the remaining cases, unlike a
      // fatal assertion.
      ADD_FAILURE() << c.codec << " did not throw";
    } catch (const invalid_character &e) {
      EXPECT_EQ(e.what(), c.want) << c.codec;
      EXPECT_EQ(out, "kept") << c.codec;
    }
  }
}

// error is null for a case that must decode to want, and otherwise the exact message expected from
// invalid_sequence.
struct DecodeCase {
  const char *codec;
  std::string bytes;
  UnicodeString want;
  const char *error = nullptr;
};

// Messages list the bytes read, in uppercase hex, and then a reason. Overlong forms are
// "denormalized"; a surrogate (ED A0 80) and a noncharacter (EF BF BE) are "undefined". In E2 82
// 41 only E2 82 are blamed, so ":ignore" drops them and keeps "A". ":trans" turns a stray byte or
// a sequence cut off at the end into a single U+FFFD. Plain "utf16" consumes one leading mark to
// choose the byte order and reads big-endian without one, while utf16be and utf16le return the
// mark as U+FEFF. In ISO-2022-JP, an unknown escape or a lone ESC passes through as characters.
const DecodeCase decode_cases[] = {
    {"utf8", "A\xC3\xA9\xF0\x9F\x98\x80", {0x41, 0xE9, 0x1F600}},
    {"utf8", "\xC0\x80", {}, "C0 80 (denormalized UTF-8 sequence)"},
    {"utf8", "\xE0\x9F\xBF", {}, "E0 9F BF (denormalized UTF-8 sequence)"},
    {"utf8", "\xF8\x88\x80\x80\x80", {}, "F8 88 80 80 80 (undefined UTF-8 character)"},
    {"utf8", "\xF8\x80\x80\x80\x80", {}, "F8 80 80 80 80 (denormalized UTF-8 sequence)"},
    {"utf8", "\xFF\xBF\xBF\xBF\xBF\xBF\xBF\xBF", {}, "FF BF BF BF BF BF BF BF (undefined UTF-8 character)"},
    {"utf8", "\xE2\x82\x41", {}, "E2 82 (incomplete UTF-8 character)"},
    {"utf8:ignore", "\xE2\x82\x41", {0x41}},
    {"utf8", "\xED\xA0\x80", {}, "ED A0 80 (undefined UTF-8 character)"},
    {"utf8", "\xEF\xBF\xBE", {}, "EF BF BE (undefined UTF-8 character)"},
    {"utf8", "\x80", {}, "80 (stray UTF-8 tail byte)"},
    {"utf8:trans", "\x80" "a", {0xFFFD, 0x61}},
    {"utf8:trans", "\xF0\x9F", {0xFFFD}},
    {"ascii", "a\x80", {}, "80 (undefined ASCII character)"},
    {"iso646fi", "\x5B\x7E", {0xC4, 0xFC}},
    {"iso646fi", "\xC4", {}, "C4 (undefined ISO-646-FI character)"},
    {"latin1", "\xFF\x80", {0xFF, 0x80}},
    {"latin9", "\xA4\xA5", {0x20AC, 0xA5}},
    {"cp1252", "\x80\x9F\xA0", {0x20AC, 0x178, 0xA0}},
    {"cp1252", "\x81", {}, "81 (undefined Windows-1252 character)"},
    {"jisx0201", "\x5C\xB1\x7E", {0xA5, 0xFF71, 0x203E}},
    {"jisx0201", "\x80", {}, "80 (undefined JIS X 0201 character)"},
    {"jisx0208", "\x24\x22\x21\x40", {0x3042, 0x5C}},
    {"jisx0208", "\x29\x21", {}, "29 21 (undefined JIS X 0208 character)"},
    {"jisx0208", "\x7F\x21", {}, "7F 21 (invalid JIS X 0208 ku-ten)"},
    {"jisx0208", "\x24", {}, "24 (incomplete JIS X 0208 character)"},
    {"utf16", std::string("\xFF\xFE\x41\x00", 4), {0x41}},
    {"utf16", std::string("\x00\x41", 2), {0x41}},
    {"utf16", "\xFF\xFE", {}},
    {"utf16", std::string("\xFE\xFF\xFE\xFF", 4), {0xFEFF}},
    {"utf16be", std::string("\xFE\xFF\x00\x41", 4), {0xFEFF, 0x41}},
    {"utf16le", std::string("\xFF\xFE", 2), {0xFEFF}},
    {"utf16be", std::string("\xD8\x3D\xDE\x00", 4), {0x1F600}},
    {"utf16", std::string("\xD8\x3D\x00\x41", 4), {}, "D8 3D (incomplete UTF-16 surrogate pair)"},
    {"utf16:ignore", std::string("\xD8\x3D\x00\x41", 4), {0x41}},
    {"utf16", std::string("\xDC\x00", 2), {}, "DC 00 (stray UTF-16 trail surrogate)"},
    {"utf16", std::string("\x00\x41\x42", 3), {}, "42 (incomplete UTF-16 character)"},
    {"utf16", std::string("\xFF\xFF", 2), {0xFFFF}},
    {"iso2022jp", "\x1B(J\x5C", {0xA5}},
    {"iso2022jp", "\x1B(X", {0x1B, 0x28, 0x58}},
    {"iso2022jp", "a\x1B", {0x61, 0x1B}},
    {"iso2022jp", "\x1B$@\x24\x22\x1B(Bz", {0x3042, 0x7A}},
    {"iso2022jp", "\x1B$B\x24", {}, "24 (incomplete JIS X 0208 character)"},
    {"iso2022jp", "\x80", {}, "80 (undefined ASCII character)"},
};

TEST(Decoders, ReadOrRefuseEachCharacter) {
  for (const auto &c : decode_cases) {
    std::unique_ptr<Codec> codec(create_codec(c.codec));
    std::unique_ptr<Codec::Decoder> decoder(codec->create_decoder());
    if (!c.error) {
      // The bytes are printed raw after the codec name, so a failing case can be told apart from
      // the others with the same codec.
      EXPECT_EQ(decoder->decode(c.bytes), c.want) << c.codec << " " << c.bytes;
      continue;
    }
    try {
      decoder->decode(c.bytes);
      ADD_FAILURE() << c.codec << " did not throw";
    } catch (const invalid_sequence &e) {
      EXPECT_STREQ(e.what(), c.error) << c.codec;
    }
  }
}

// In THROW mode, decode_char leaves the iterator at the start of the bad sequence (offset 1 here),
// so a caller can report that position or resume there with another decoder.
TEST(Decoders, ThrowingLeavesTheCursorAtTheCharacter) {
  Utf8::Decoder decoder;
  const std::string bytes = "a\xE2\x82\x41";
  auto i = bytes.cbegin();
  EXPECT_EQ(decoder.decode_char(bytes, i), 0x61);
  // The same iterator is then handed to a separate IGNORE decoder, which starts again at that
  // offset.
  EXPECT_THROW(decoder.decode_char(bytes, i), invalid_sequence);
  EXPECT_EQ(i - bytes.cbegin(), 1);
  Utf8::Decoder lenient(IGNORE);
  // A return of -1 means a sequence was skipped and no character was produced.
  EXPECT_EQ(lenient.decode_char(bytes, i), -1);
  EXPECT_EQ(i - bytes.cbegin(), 3);  // past the two bytes read, not the one that broke them
  EXPECT_EQ(lenient.decode_char(bytes, i), 0x41);
  // At the end of the input, decode_char returns -1 and does not move the iterator.
  EXPECT_EQ(lenient.decode_char(bytes, i), -1);
  EXPECT_EQ(i, bytes.cend());
}

// reset does not write a second FF FE, so the expected bytes hold one mark followed by "A" and "B"
// in little-endian order.
TEST(Encoders, Utf16MarkIsWrittenOnceAndResetDoesNotRearmIt) {
  Utf16::Encoder encoder(THROW, Utf16::LITTLE);
  std::string out;
  encoder.encode_char(0x41, out);
  encoder.reset();
  encoder.encode_char(0x42, out);
  EXPECT_EQ(out, std::string("\xFF\xFE\x41\x00\x42\x00", 6));
}

// After reset the encoder counts itself back in ASCII. "A" therefore follows the JIS X 0208 bytes
// directly, and neither reset nor the next character writes ESC ( B.
TEST(Encoders, Iso2022JpResetForgetsTheModeWithoutOutput) {
  Iso2022Jp::Encoder encoder;
  std::string out;
  encoder.encode_char(0x3042, out);
  encoder.reset();
  encoder.encode_char(0x41, out);
  EXPECT_EQ(out, "\x1B$B\x24\x22" "A");
}

}  // namespace

namespace {

// What decode gives, taken one character at a time: the results except -1, or the
// message of the first error thrown.
std::string decoded_by_characters(Qel::StringCodec::Utf8::Decoder &decoder, const std::string &in) {
  // Each decoded value is written in decimal followed by a blank, and -1 results are left out. A
  // thrown message is appended after the characters already written, which gives the same format
  // that decoded_whole builds.
  std::string out;
  try {
    // The loop relies on every decode_char call advancing i or throwing. In THROW mode the first
    // bad sequence ends it.
    for (auto i = in.begin(); i != in.end();)
      if (auto ch = decoder.decode_char(in, i); ch != -1) out += std::to_string(ch) + " ";
  } catch (const Qel::StringCodec::codec_error &e) {
    out += e.what();
  }
  return out;
}

// Builds the same text from one decode call. On an error it prints what text already holds, so the
// comparison in the random test requires decode to leave exactly the characters before the bad
// sequence in text.
std::string decoded_whole(Qel::StringCodec::Utf8::Decoder &decoder, const std::string &in) {
  std::string out;
  Qel::StringCodec::UnicodeString text;
  try {
    decoder.decode(in, text);
  } catch (const Qel::StringCodec::codec_error &e) {
    for (auto ch : text) out += std::to_string(ch) + " ";
    return out + e.what();
  }
  for (auto ch : text) out += std::to_string(ch) + " ";
  return out;
}

}  // namespace

TEST(Decoders, Utf8WholeTextDecodesAsCharacterByCharacter) {
  // Long ASCII runs with a multi-byte, broken or stray byte now and then, at every
  // offset within a word.
  const char *const extras[] = {"\xC3\xA9", "\xF0\x9F\x98\x80", "\xE2\x82", "\x80", "\xFF", "\xC0\x80"};
  // A fixed seed makes the inputs, and so any failure, repeatable.
  std::mt19937 rng(24);
  for (int n = 0; n < 300; ++n) {
    std::string in;
    // Zero to five parts, each a run of 0 to 39 copies of one lowercase letter followed by one
    // extra sequence, so the extras land at many byte offsets.
    for (int parts = static_cast<int>(rng() % 6); parts-- > 0;) {
      in.append(rng() % 40, static_cast<char>('a' + rng() % 26));
      in += extras[rng() % std::size(extras)];
    }
    // A final run of 0 to 19 'z's; when it is empty, a truncated or stray extra ends the input.
    in.append(rng() % 20, 'z');
    for (auto mode : {Qel::StringCodec::THROW, Qel::StringCodec::IGNORE, Qel::StringCodec::TRANSLITERATE}) {
      // Two decoders in the same mode, so neither helper sees state left by the other.
      Qel::StringCodec::Utf8::Decoder by_characters(mode), whole(mode);
      EXPECT_EQ(decoded_whole(whole, in), decoded_by_characters(by_characters, in))
          << ::testing::PrintToString(in) << " mode " << mode;
    }
  }
}

}  // namespace codec_cases_test
}  // namespace
