/*
 * Gives every codec its shared behaviour: exception messages, whole-string loops over the
 * per-character encode_char and decode_char, and the error-mode dispatch both directions use. It
 * also provides detection by a trial decode, a factory by name and a guess from byte patterns. An
 * encoder or decoder gets its mode through resolve_mode. The string-returning encode also syncs,
 * so a stateful encoding ends in its initial state.
 */
#include "strings/codec.h"

#include "strings/format.h"
#include "strings/jis_codecs.h"
#include "strings/single_byte_codecs.h"
#include "strings/utf16.h"
#include "strings/utf8.h"

#include <memory>

namespace Qel::StringCodec {

codec_error::~codec_error() = default;

invalid_character::invalid_character(UnicodeChar ch, const std::string &encoding)
    : codec_error(format("U+%04X (%s)", ch, encoding)) {}

invalid_character::~invalid_character() = default;

namespace {

// Each byte becomes two upper-case hex digits, separated by spaces: bytes 0xC3 0x28 give "C3 28".
std::string hex_bytes(std::string::const_iterator begin, std::string::const_iterator end) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (auto i = begin; i != end; ++i) {
    if (i != begin) text += ' ';
    const auto byte = static_cast<unsigned char>(*i);
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

}  // namespace

invalid_sequence::invalid_sequence(std::string::const_iterator begin,
                                   std::string::const_iterator end,
                                   const std::string &description)
    : codec_error(format("%s (%s)", hex_bytes(begin, end), description)) {}

invalid_sequence::~invalid_sequence() = default;

Codec::Encoder::~Encoder() = default;

// Appends without syncing, so a caller building output in pieces must call sync at its end.
void Codec::Encoder::encode(const UnicodeString &text, std::string &out) {
  for (UnicodeChar ch : text) encode_char(ch, out);
}

void Codec::Encoder::sync(std::string &) {}

void Codec::Encoder::reset() {}

std::string Codec::Encoder::encode(const UnicodeString &text) {
  std::string out;
  encode(text, out);
  sync(out);
  return out;
}

// IGNORE appends nothing. Any mode but IGNORE and TRANSLITERATE throws, DEFAULT included.
void Codec::Encoder::error(UnicodeChar ch, const char *encoding, std::string &out) {
  if (mode_ == TRANSLITERATE)
    transliterate(ch, out);
  else if (mode_ != IGNORE)
    throw invalid_character(ch, encoding);
}

Codec::Decoder::~Decoder() = default;

void Codec::Decoder::decode(const std::string &in, UnicodeString &out) {
  // The loop ends only because decode_char moves the cursor on every call before the end. A -1
  // result marks a dropped error and is not appended.
  for (auto i = in.begin(); i != in.end();) {
    const UnicodeChar ch = decode_char(in, i);
    if (ch != -1) out += ch;
  }
}

void Codec::Decoder::reset() {}

UnicodeString Codec::Decoder::decode(const std::string &in) {
  UnicodeString out;
  decode(in, out);
  return out;
}

UnicodeChar Codec::Decoder::error(std::string::const_iterator &i, std::size_t length,
                                  const char *description) {
  // The length bytes must lie inside the input. The throw comes before the cursor moves, so the
  // caller's cursor still points at the bad bytes. With IGNORE and length 2, the cursor skips two
  // bytes and -1 comes back.
  const auto end = i + static_cast<std::ptrdiff_t>(length);
  if (mode_ != IGNORE && mode_ != TRANSLITERATE) throw invalid_sequence(i, end, description);
  i = end;
  return mode_ == TRANSLITERATE ? replacement_character : -1;
}

Codec::~Codec() = default;

// A decoder may use the last bytes without a character (an escape back to ASCII, a
// byte-order mark alone) and give -1 for the end it then meets; only an error is a
// failure. A decoder that drops errors gives -1 for them too, so errors are thrown.
bool Codec::detect(const std::string &bytes) const {
  // THROW regardless of the codec's own mode, so every error surfaces as an exception.
  std::unique_ptr<Decoder> decoder(create_decoder(THROW));
  try {
    for (auto i = bytes.begin(); i != bytes.end();)
      if (decoder->decode_char(bytes, i) == -1 && i != bytes.end()) return false;
  } catch (const codec_error &) {
    return false;
  }
  return true;
}

ErrorMode Codec::resolve_mode(ErrorMode mode) const {
  // An explicit request wins. A codec in IGNORE asked for DEFAULT gives IGNORE; a codec in DEFAULT
  // gives THROW.
  if (mode != DEFAULT) return mode;
  return mode_ != DEFAULT ? mode_ : THROW;
}

namespace {

// Exact lower-case matches only: an empty suffix ("utf8:") or "Ignore" throws.
ErrorMode parse_mode(const std::string &text) {
  if (text == "throw") return THROW;
  if (text == "ignore") return IGNORE;
  if (text == "trans" || text == "transliterate") return TRANSLITERATE;
  throw std::invalid_argument("StringCodec::create_codec");
}

// Lower-case letters and digits of the name; everything else is dropped.
std::string reduce_name(const std::string &name) {
  std::string reduced;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z')
      reduced += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      reduced += c;
  }
  return reduced;
}

}  // namespace

// Only the part before the first colon is reduced, so "UTF-8" and "Utf_8" both become "utf8", and
// "Latin-1:trans" gives an Iso88591 in TRANSLITERATE. Without a colon the mode is THROW, not
// DEFAULT.
Codec *create_codec(const std::string &name) {
  const auto colon = name.find(':');
  const ErrorMode mode = colon == std::string::npos ? THROW : parse_mode(name.substr(colon + 1));
  const std::string reduced = reduce_name(name.substr(0, colon));

  if (reduced == "ascii") return new Ascii(mode);
  if (reduced == "iso2022jp") return new Iso2022Jp(mode);
  if (reduced == "iso646fi") return new Iso646Fi(mode);
  if (reduced == "iso88591" || reduced == "latin1") return new Iso88591(mode);
  if (reduced == "iso885915" || reduced == "latin9") return new Iso885915(mode);
  if (reduced == "jisx0201") return new JisX0201(mode);
  if (reduced == "jisx0208") return new JisX0208(mode);
  if (reduced == "utf8") return new Utf8(mode);
  if (reduced == "utf16") return new Utf16(mode, Utf16::AUTO);
  if (reduced == "utf16be") return new Utf16(mode, Utf16::BIG);
  if (reduced == "utf16le") return new Utf16(mode, Utf16::LITTLE);
  if (reduced == "windows1252" || reduced == "cp1252") return new Windows1252(mode);
  throw std::invalid_argument("StringCodec::create_codec");
}

Codec *guess_codec(const std::string &bytes) {
  bool is_ascii = true, is_utf8 = true, is_latin1 = true;
  // pending counts continuation bytes still owed by the last lead byte. UTF-8 fails on an unowed
  // continuation, or on an ASCII or lead byte while one is owed.
  unsigned pending = 0;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      if (pending) is_utf8 = false;
      pending = 0;
    } else if (byte < 0xC0) {
      is_ascii = false;
      if (!pending)
        is_utf8 = false;
      else
        --pending;
      // Bytes 0x80 to 0x9F rule out ISO-8859-1, leaving Windows-1252.
      if (byte < 0xA0) is_latin1 = false;
    } else if (pending) {
      is_ascii = false;
      is_utf8 = false;
      pending = 0;
    } else {
      is_ascii = false;
      // Counts the 1 bits below the top one: 0xE3 (1110 0011) owes 2 continuation bytes.
      for (unsigned bit = 0x40; bit && (byte & bit); bit >>= 1) ++pending;
    }
  }
  // ASCII is checked first, since ASCII text also passes as UTF-8.
  if (is_ascii) return new Ascii(THROW);
  if (is_utf8) return new Utf8(THROW);
  if (is_latin1) return new Iso88591(THROW);
  return new Windows1252(THROW);
}

// With pairs {{0xA5, 0x5C}} and to_byte, 0xA5 gives 0x5C and 0x41 gives 0x41. 0x5C gives -1,
// because byte 0x5C already stands for 0xA5.
int translate_pair(const int (*pairs)[2], unsigned count, int value, bool to_byte) {
  const int from = to_byte ? 0 : 1;
  for (unsigned i = 0; i < count; ++i) {
    if (pairs[i][from] == value) return pairs[i][1 - from];
    if (pairs[i][1 - from] == value) return -1;
  }
  return value;
}

}  // namespace Qel::StringCodec
