/*
 * Converts between code points and the one-byte character sets ASCII, ISO-646-FI, ISO-8859-1,
 * ISO-8859-15, Windows-1252 and JIS X 0201. Each encoder writes one byte per accepted code point
 * through put_byte and hands any other code point to error. Each transliterate appends a
 * replacement string instead. Decoders return -1 at the end of input, and where they report an
 * error they leave the iterator on the offending byte. ISO-646-FI and ISO-8859-15 share one pair
 * table between encoder and decoder, and Windows-1252 keeps a table for its bytes 0x80 to 0x9F.
 */
#include "strings/single_byte_codecs.h"

namespace Qel::StringCodec {

namespace {

// The cast keeps only the low eight bits, so every caller checks the range before calling.
void put_byte(UnicodeChar ch, std::string &out) { out += static_cast<char>(ch); }

}  // namespace

// ASCII

void Ascii::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  // Negative values are rejected along with those above 0x7F, since the cast in put_byte would
  // otherwise wrap them into a byte.
  if (ch < 0 || ch > 0x7F) return error(ch, "ASCII", out);
  put_byte(ch, out);
}

void Ascii::Encoder::transliterate(UnicodeChar ch, std::string &out) {
  // ASCII forms of the Latin-1 letters 0xC0 to 0xFF.
  static const char *const forms[64] = {
      "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
      "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "T", "ss",
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
      "d", "n", "o", "o", "o", "o", "o", "/", "o", "u", "u", "u", "u", "y", "t", "y"};
  // The index is the offset from 0xC0: 0xC6 gives forms[6], "AE", and 0xDF gives "ss". Anything
  // outside that block becomes a single question mark.
  out += ch >= 0xC0 && ch <= 0xFF ? forms[ch - 0xC0] : "?";
}

UnicodeChar Ascii::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  const auto byte = static_cast<unsigned char>(*i);
  // A byte with the top bit set is left unconsumed, and error receives its length of one.
  if (byte >= 0x80) return error(i, 1, "undefined ASCII character");
  ++i;
  return byte;
}

// ISO 646, Finnish variant

namespace {

// Each row pairs a code point with the byte this set uses for it, and the last argument of
// translate_pair picks the direction. The count 9 passed alongside the table must match its rows.
const int iso646fi_pairs[][2] = {{0xC4, 0x5B}, {0xC5, 0x5D}, {0xD6, 0x5C}, {0xDC, 0x5E}, {0xE4, 0x7B},
                                 {0xE5, 0x7D}, {0xE9, 0x60}, {0xF6, 0x7C}, {0xFC, 0x7E}};

}  // namespace

void Iso646Fi::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  const int byte = translate_pair(iso646fi_pairs, 9, ch, true);
  // Whatever translate_pair yields must still fit in seven bits, so an unpaired code point above
  // 0x7F ends in error.
  if (byte < 0 || byte > 0x7F) return error(ch, "ISO-646-FI", out);
  put_byte(byte, out);
}

void Iso646Fi::Encoder::transliterate(UnicodeChar, std::string &out) { out += '?'; }

UnicodeChar Iso646Fi::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  const auto byte = static_cast<unsigned char>(*i);
  if (byte >= 0x80) return error(i, 1, "undefined ISO-646-FI character");
  ++i;
  return translate_pair(iso646fi_pairs, 9, byte, false);
}

// ISO-8859-1

void Iso88591::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  if (ch < 0 || ch > 0xFF) return error(ch, "ISO-8859-1", out);
  put_byte(ch, out);
}

void Iso88591::Encoder::transliterate(UnicodeChar, std::string &out) { out += '?'; }

UnicodeChar Iso88591::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  // Every byte decodes to the code point of the same number, so this decoder never reports an
  // error.
  return static_cast<unsigned char>(*i++);
}

// ISO-8859-15

namespace {

// Rows are read as in iso646fi_pairs, and the count 8 passed with the table must match its rows.
const int iso885915_pairs[][2] = {{0x20AC, 0xA4}, {0x160, 0xA6}, {0x161, 0xA8}, {0x17D, 0xB4},
                                  {0x17E, 0xB8},  {0x152, 0xBC}, {0x153, 0xBD}, {0x178, 0xBE}};

}  // namespace

void Iso885915::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  const int byte = translate_pair(iso885915_pairs, 8, ch, true);
  if (byte < 0 || byte > 0xFF) return error(ch, "ISO-8859-15", out);
  put_byte(byte, out);
}

void Iso885915::Encoder::transliterate(UnicodeChar, std::string &out) { out += '?'; }

UnicodeChar Iso885915::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  // The iterator moves before the lookup, so each byte is consumed whatever translate_pair
  // returns.
  return translate_pair(iso885915_pairs, 8, static_cast<unsigned char>(*i++), false);
}

// Windows-1252

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where the byte is undefined.
const UnicodeChar windows1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void Windows1252::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  // Code points 0 to 0x7F and 0xA0 to 0xFF are their own bytes. Only the search of
  // windows1252_high turns an index into a byte, so 0x20AC at index 0 becomes 0x80. Zero entries
  // never match, because 0 already returned above.
  if ((ch >= 0 && ch <= 0x7F) || (ch >= 0xA0 && ch <= 0xFF)) return put_byte(ch, out);
  for (int i = 0; i < 32; ++i)
    if (windows1252_high[i] == ch) return put_byte(0x80 + i, out);
  error(ch, "Windows-1252", out);
}

void Windows1252::Encoder::transliterate(UnicodeChar, std::string &out) { out += '?'; }

UnicodeChar Windows1252::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  const auto byte = static_cast<unsigned char>(*i);
  if (byte < 0x80 || byte > 0x9F) {
    ++i;
    return byte;
  }
  // Bytes 0x80 to 0x9F index the table from 0, and a zero entry marks a byte with no character.
  const UnicodeChar ch = windows1252_high[byte - 0x80];
  if (!ch) return error(i, 1, "undefined Windows-1252 character");
  ++i;
  return ch;
}

// JIS X 0201

void JisX0201::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  // 0x5C and 0x7E are excluded because in this set those bytes stand for 0xA5 and 0x203E.
  if (ch >= 0 && ch <= 0x7F && ch != 0x5C && ch != 0x7E) return put_byte(ch, out);
  if (ch == 0xA5) return put_byte(0x5C, out);
  if (ch == 0x203E) return put_byte(0x7E, out);
  // Subtracting 0xFEC0 maps 0xFF61 to 0xFF9F onto bytes 0xA1 to 0xDF; for example, 0xFF61 becomes
  // 0xA1.
  if (ch >= 0xFF61 && ch <= 0xFF9F) return put_byte(ch - 0xFEC0, out);
  error(ch, "JIS X 0201", out);
}

void JisX0201::Encoder::transliterate(UnicodeChar, std::string &out) { out += '?'; }

UnicodeChar JisX0201::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  const auto byte = static_cast<unsigned char>(*i);
  UnicodeChar ch;
  // Bytes 0x80 to 0xA0 and 0xE0 to 0xFF have no character and go to error without advancing.
  if (byte == 0x5C)
    ch = 0xA5;
  else if (byte == 0x7E)
    ch = 0x203E;
  else if (byte < 0x80)
    ch = byte;
  else if (byte >= 0xA1 && byte <= 0xDF)
    ch = byte + 0xFEC0;
  else
    return error(i, 1, "undefined JIS X 0201 character");
  ++i;
  return ch;
}

}  // namespace Qel::StringCodec
