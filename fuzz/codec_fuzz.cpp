// Decoders of every codec. The first byte picks the codec (or the guess from the bytes)
// and the error mode; the rest is decoded whole, then character by character, then
// checked with detect. Only codec_error may fail, and every character decoded must be a
// code point.
#include "strings/codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Qel::StringCodec;

const char *const codec_names[] = {
    "ASCII", "ISO-2022-JP", "ISO-646-FI", "ISO-8859-1", "ISO-8859-15", "JIS X 0201",
    "JIS X 0208", "UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "Windows-1252",
};
constexpr unsigned codec_count = sizeof codec_names / sizeof codec_names[0];
const ErrorMode modes[] = {THROW, IGNORE, TRANSLITERATE, DEFAULT};

void check(UnicodeChar ch) {
  if (ch < -1 || ch > 0x10FFFF)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  const unsigned choice = data[0] % (codec_count + 1);
  const ErrorMode mode = modes[(data[0] >> 4) % 4];
  std::unique_ptr<Codec> codec(choice == codec_count ? guess_codec(bytes) : create_codec(codec_names[choice]));
  std::unique_ptr<Codec::Decoder> decoder(codec->create_decoder(mode));
  try {
    for (UnicodeChar ch : decoder->decode(bytes))
      check(ch);
  } catch (const codec_error &) {
  }
  decoder->reset();
  try {
    for (auto i = bytes.cbegin(); i != bytes.cend();) {
      const auto before = i;
      const UnicodeChar ch = decoder->decode_char(bytes, i);
      check(ch);
      // The cursor moves forward and stays inside the input.
      if (i <= before || i > bytes.cend())
        std::abort();
    }
  } catch (const codec_error &) {
  }
  (void)codec->detect(bytes);
  return 0;
}
