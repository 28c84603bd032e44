/*
 * Encodes and decodes JIS X 0208 with two tables: a code-point-sorted array searched for the
 * row-cell, and a 94 by 94 array mapped back. The ISO-2022-JP encoder tracks the current set and
 * writes an escape sequence on each switch; sync returns it to ASCII. The decoder reads escape
 * sequences to pick a set and hands other bytes to a sub-decoder for that set, built with its own
 * error mode.
 */
#include "strings/jis_codecs.h"

#include "core/except.h"
#include "strings/jisx0208_table.h"
#include "strings/single_byte_codecs.h"

#include <algorithm>

namespace Qel::StringCodec {

namespace {

// Row in the high byte, cell in the low byte; 0 when the code point is not in the set.
unsigned jisx0208_row_cell(UnicodeChar ch) {
  if (ch < 0 || ch > 0xFFFF) return 0;
  const auto end = jisx0208_from_unicode + jisx0208_count;
  // lower_bound needs the table sorted by code_point. The 0 result for "not found" relies on no
  // pair having row_cell 0.
  const auto found = std::lower_bound(jisx0208_from_unicode, end, ch,
                                      [](const JisX0208Pair &pair, UnicodeChar c) { return pair.code_point < c; });
  return found != end && found->code_point == ch ? found->row_cell : 0;
}

// Adds 0x20 to each half: row 4, cell 2 (0x0402) gives bytes 0x24 0x22.
void put_row_cell(unsigned row_cell, std::string &out) {
  out += static_cast<char>((row_cell >> 8) + 0x20);
  out += static_cast<char>((row_cell & 0xFF) + 0x20);
}

}  // namespace

void JisX0208::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  const unsigned row_cell = jisx0208_row_cell(ch);
  if (!row_cell) return error(ch, "JIS X 0208", out);
  put_row_cell(row_cell, out);
}

void JisX0208::Encoder::transliterate(UnicodeChar, std::string &out) { out += "\x21\x29"; }

UnicodeChar JisX0208::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  // A lone last byte is reported with length 1, so only it is consumed.
  if (in.end() - i < 2) return error(i, 1, "incomplete JIS X 0208 character");
  const int row = static_cast<unsigned char>(i[0]) - 0x20, cell = static_cast<unsigned char>(i[1]) - 0x20;
  // Checked before indexing: bytes 0x21 0x21 give row 1, cell 1, entry [0][0].
  if (row < 1 || row > 94 || cell < 1 || cell > 94) return error(i, 2, "invalid JIS X 0208 ku-ten");
  const UnicodeChar ch = jisx0208_to_unicode[row - 1][cell - 1];
  if (!ch) return error(i, 2, "undefined JIS X 0208 character");
  // The cursor moves only on success; error() moves it itself.
  i += 2;
  return ch;
}

void Iso2022Jp::Encoder::switch_mode(int mode, std::string &out) {
  static const char *const escapes[] = {"\x1B(B", "\x1B(J", "\x1B$B"};
  // The escapes array is indexed by the enum values 0 to 2, so its order must match Mode.
  if (mode < ASCII || mode > JISX0208) throw std::invalid_argument("Iso2022Jp::Encoder::switch_mode");
  mode_ = static_cast<Mode>(mode);
  out += escapes[mode];
}

void Iso2022Jp::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  // These two bytes mean other characters in the Roman set, so they force ASCII.
  if (ch == 0x5C || ch == 0x7E) {
    if (mode_ != ASCII) switch_mode(ASCII, out);
    out += static_cast<char>(ch);
  } else if (ch >= 0 && ch <= 0x7F) {
    // The Roman set shares these characters, so it stays.
    if (mode_ == JISX0208) switch_mode(ASCII, out);
    out += static_cast<char>(ch);
  } else if (ch == 0xA5 || ch == 0x203E) {
    if (mode_ != JISX0201) switch_mode(JISX0201, out);
    // U+00A5 and U+203E are the Roman set's bytes 0x5C and 0x7E.
    out += ch == 0xA5 ? '\x5C' : '\x7E';
  } else if (const unsigned row_cell = jisx0208_row_cell(ch)) {
    if (mode_ != JISX0208) switch_mode(JISX0208, out);
    put_row_cell(row_cell, out);
  } else {
    error(ch, "ISO-2022-JP", out);
  }
}

void Iso2022Jp::Encoder::sync(std::string &out) {
  // Without this, output ending in JIS X 0208 would leave a reader in the two-byte set.
  if (mode_ != ASCII) switch_mode(ASCII, out);
}

void Iso2022Jp::Encoder::reset() { mode_ = ASCII; }

void Iso2022Jp::Encoder::transliterate(UnicodeChar, std::string &out) {
  if (mode_ != ASCII) switch_mode(ASCII, out);
  out += '?';
}

// Builds the ASCII sub-decoder so one exists before the first byte.
Iso2022Jp::Decoder::Decoder(ErrorMode mode) : Codec::Decoder(mode) { switch_set(ASCII); }

Iso2022Jp::Decoder::~Decoder() = default;

void Iso2022Jp::Decoder::switch_set(Mode mode) {
  mode_ = mode;
  const ErrorMode errors = get_error_mode();
  // A fresh sub-decoder per switch, carrying this decoder's error mode into the set.
  if (mode == JISX0208)
    set_decoder_ = std::make_unique<JisX0208::Decoder>(errors);
  else if (mode == JISX0201)
    set_decoder_ = std::make_unique<JisX0201::Decoder>(errors);
  else
    set_decoder_ = std::make_unique<Ascii::Decoder>(errors);
}

void Iso2022Jp::Decoder::reset() { switch_set(ASCII); }

UnicodeChar Iso2022Jp::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  // Loops because an escape yields no character; reading goes on to the next character or the end.
  while (i != in.end()) {
    if (*i != '\x1B') {
      if (!set_decoder_) throw internal_error("no sub-decoder");
      return set_decoder_->decode_char(in, i);
    }
    auto end = i + 1;
    if (end == in.end()) {
      i = end;
      return 0x1B;
    }
    while (end != in.end() && !(*end >= 0x40 && *end <= 0x5A)) ++end;
    if (end != in.end()) ++end;
    const std::string sequence(i + 1, end);
    if (sequence == "(B")
      switch_set(ASCII);
    else if (sequence == "(J")
      switch_set(JISX0201);
    else if (sequence == "$@" || sequence == "$B")
      switch_set(JISX0208);
    else {
      // An unknown sequence consumes only the ESC, returned as U+001B; the bytes after it are
      // decoded normally.
      ++i;
      return 0x1B;
    }
    i = end;
  }
  return -1;
}

}  // namespace Qel::StringCodec
