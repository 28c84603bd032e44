/*
 * Encodes and decodes UTF-16 in a chosen byte order, using surrogate pairs for code points above
 * 0xFFFF. The encoder writes a byte-order mark before its first valid character. A decoder built
 * with AUTO settles its order from the first two bytes and skips a mark found there. The Utf16
 * codec passes its own order and resolved error mode to each encoder and decoder it creates.
 */
#include "strings/utf16.h"

#include "strings/utf8.h"

namespace Qel::StringCodec {

// Anything but LITTLE, AUTO included, is stored as BIG.
Utf16::Encoder::Encoder(ErrorMode mode, Endian endian)
    : Codec::Encoder(mode), endian_(endian == LITTLE ? LITTLE : BIG) {}

void Utf16::Encoder::put_unit(unsigned unit, std::string &out) const {
  const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
  if (endian_ == LITTLE) {
    out += low;
    out += high;
  } else {
    out += high;
    out += low;
  }
}

void Utf16::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  if (!is_valid_code_point(ch)) return error(ch, "UTF-16", out);
  if (mark_pending_) {
    put_unit(0xFEFF, out);
    mark_pending_ = false;
  }
  const auto c = static_cast<unsigned>(ch);
  if (c <= 0xFFFF) {
    put_unit(c, out);
  } else {
    // For 0x1F600 the subtraction leaves 0xF600, giving lead 0xD83D and trail 0xDE00.
    put_unit(0xD800 + ((c - 0x10000) >> 10), out);
    put_unit(0xDC00 + (c & 0x3FF), out);
  }
}

void Utf16::Encoder::transliterate(UnicodeChar, std::string &out) { put_unit(0xFFFD, out); }

unsigned Utf16::Decoder::unit_at(std::string::const_iterator i) const {
  const auto first = static_cast<unsigned char>(i[0]), second = static_cast<unsigned char>(i[1]);
  // Callers ensure two bytes remain. AUTO reads as big-endian, so a little-endian mark shows as
  // 0xFFFE.
  return endian_ == LITTLE ? second << 8 | first : first << 8 | second;
}

UnicodeChar Utf16::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  if (in.end() - i < 2) return error(i, 1, "incomplete UTF-16 character");
  unsigned unit = unit_at(i);
  if (endian_ == AUTO) {
    endian_ = unit == 0xFFFE ? LITTLE : BIG;
    if (unit == 0xFFFE || unit == 0xFEFF) {
      i += 2;
      return decode_char(in, i);
    }
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // A missing trail reads as 0 and so fails the range test below.
    const unsigned trail = in.end() - i >= 4 ? unit_at(i + 2) : 0;
    if (trail < 0xDC00 || trail > 0xDFFF) return error(i, 2, "incomplete UTF-16 surrogate pair");
    i += 4;
    return static_cast<UnicodeChar>(0x10000 + ((unit & 0x3FF) << 10) + (trail & 0x3FF));
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) return error(i, 2, "stray UTF-16 trail surrogate");
  i += 2;
  return static_cast<UnicodeChar>(unit);
}

const char *Utf16::get_name() const {
  switch (endian_) {
  case BIG: return "UTF-16-BE";
  case LITTLE: return "UTF-16-LE";
  default: return "UTF-16";
  }
}

Codec::Encoder *Utf16::create_encoder(ErrorMode mode) const {
  return new Encoder(resolve_mode(mode), endian_);
}

Codec::Decoder *Utf16::create_decoder(ErrorMode mode) const {
  return new Decoder(resolve_mode(mode), endian_);
}

}  // namespace Qel::StringCodec
