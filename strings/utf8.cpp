#include "strings/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Qel::StringCodec {

bool is_valid_code_point(UnicodeChar ch) {
  const auto c = static_cast<std::uint32_t>(ch);
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && (c & 0xFFFE) != 0xFFFE;
}

void Utf8::Encoder::encode_char(UnicodeChar ch, std::string &out) {
  if (!is_valid_code_point(ch)) return error(ch, "UTF-8", out);
  const auto c = static_cast<std::uint32_t>(ch);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, 2);
  } else if (c < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[] = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                          static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, 4);
  }
}

// Runs of ASCII, the bulk of most texts, skip the per-character call.
void Utf8::Encoder::encode(const UnicodeString &text, std::string &out) {
  out.reserve(out.size() + text.size());
  for (UnicodeChar ch : text) {
    if (static_cast<std::uint32_t>(ch) < 0x80)
      out.push_back(static_cast<char>(ch));
    else
      Utf8::Encoder::encode_char(ch, out);
  }
}

void Utf8::Encoder::transliterate(UnicodeChar, std::string &out) { out += "\xEF\xBF\xBD"; }

UnicodeChar Utf8::Decoder::decode_char(const std::string &in, std::string::const_iterator &i) {
  if (i == in.end()) return -1;
  const auto lead = static_cast<unsigned char>(*i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if (lead < 0xC0) return error(i, 1, "stray UTF-8 tail byte");

  // The length is the count of leading one bits: 2 for 110xxxxx up to 8 for 0xFF.
  unsigned length = 1;
  while (length < 8 && (lead & (0x80u >> length))) ++length;
  // Five bytes and more carry over 31 bits; 64 bits hold every such value exactly.
  std::uint64_t value = lead & (0x7Fu >> length);
  auto j = i + 1;
  for (unsigned n = 1; n < length; ++n, ++j) {
    if (j == in.end() || (static_cast<unsigned char>(*j) & 0xC0) != 0x80)
      return error(i, n, "incomplete UTF-8 character");
    value = value << 6 | (static_cast<unsigned char>(*j) & 0x3F);
  }
  if (value < 0x80 || (value >> (5 * length - 4)) == 0)
    return error(i, length, "denormalized UTF-8 sequence");
  if (value > 0x10FFFF || !is_valid_code_point(static_cast<UnicodeChar>(value)))
    return error(i, length, "undefined UTF-8 character");
  i = j;
  return static_cast<UnicodeChar>(value);
}

// Runs of ASCII, the bulk of most texts, are found a word at a time and widened through a
// small block appended at once; other characters take the per-character call.
void Utf8::Decoder::decode(const std::string &in, UnicodeString &out) {
  out.reserve(out.size() + in.size());
  const char *const data = in.data();
  const std::size_t size = in.size();
  constexpr std::size_t block_size = 256;
  UnicodeChar block[block_size];
  for (std::size_t k = 0; k < size;) {
    std::size_t n = 0;
    for (std::uint64_t word; n < block_size && size - k >= 8; n += 8, k += 8) {
      std::memcpy(&word, data + k, 8);
      if (word & 0x8080808080808080u) break;
      for (std::size_t j = 0; j < 8; ++j) block[n + j] = static_cast<unsigned char>(data[k + j]);
    }
    if (n) {
      out.append(block, n);
      continue;
    }
    const auto byte = static_cast<unsigned char>(data[k]);
    if (byte < 0x80) {
      out.push_back(byte);
      ++k;
      continue;
    }
    auto i = in.begin() + static_cast<std::ptrdiff_t>(k);
    const UnicodeChar ch = Utf8::Decoder::decode_char(in, i);
    k = static_cast<std::size_t>(i - in.begin());
    if (ch != -1) out.push_back(ch);
  }
}

}  // namespace Qel::StringCodec
