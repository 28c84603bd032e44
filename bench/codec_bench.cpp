// UTF-8 decoding and encoding of a mostly-ASCII text, beside glibc's iconv.
#include "strings/utf8.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <random>

namespace {

using namespace Qel::StringCodec;

// 64 << 20 = 67,108,864 bytes; the generator stops after the first word that reaches it, so the
// text can be slightly longer.
constexpr std::size_t text_size = 64 << 20;

// 64 MiB of UTF-8: ASCII words with an accented or CJK character now and then.
const std::string &utf8_text() {
  static const std::string text = [] {
    // A fixed seed makes the same text on every run.
    std::mt19937 rng(7);
    std::string out;
    const char *const extras[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xE3\x81\x82", "\xF0\x9F\x98\x80"};
    while (out.size() < text_size) {
      // Words of 2 to 9 lowercase letters, since rng() % 8 + 2 ranges from 2 to 9.
      for (int n = rng() % 8 + 2; n--;) out += static_cast<char>('a' + rng() % 26);
      // One separator in ten is a newline.
      out += rng() % 10 ? ' ' : '\n';
      // About one word in twenty is followed by one of the multi-byte sequences.
      if (rng() % 20 == 0) out += extras[rng() % 4];
    }
    return out;
  }();
  return text;
}

const UnicodeString &code_points() {
  // Decoded once and shared by both encode benchmarks as their input.
  static const UnicodeString text = Utf8::Decoder().decode(utf8_text());
  return text;
}

void BM_Utf8Decode_Qel(benchmark::State &state) {
  const std::string &in = utf8_text();
  Utf8::Decoder decoder;
  UnicodeString out;
  decoder.decode(in, out);  // touch the output's pages once, as iconv's buffer is reused
  for (auto _ : state) {
    out.clear();
    decoder.decode(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_Utf8Decode_iconv(benchmark::State &state) {
  const std::string &in = utf8_text();
  iconv_t cd = iconv_open("UCS-4LE", "UTF-8");
  // Four bytes per input byte is enough, because each input byte yields at most one 4-byte code
  // point.
  std::vector<char> out(in.size() * 4, 0);
  for (auto _ : state) {
    char *src = const_cast<char *>(in.data()), *dst = out.data();
    size_t left = in.size(), room = out.size();
    iconv(cd, &src, &left, &dst, &room);
    benchmark::DoNotOptimize(dst);
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_Utf8Encode_Qel(benchmark::State &state) {
  const UnicodeString &in = code_points();
  Utf8::Encoder encoder;
  std::string out;
  // A warm-up encode touches the output's memory before timing, as the decode benchmark does.
  encoder.encode(in, out);
  for (auto _ : state) {
    out.clear();
    encoder.encode(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Bytes are counted as the UTF-8 size for both encode benchmarks, so the two throughputs compare
  // directly.
  state.SetBytesProcessed(state.iterations() * utf8_text().size());
}

void BM_Utf8Encode_iconv(benchmark::State &state) {
  const UnicodeString &in = code_points();
  iconv_t cd = iconv_open("UTF-8", "UCS-4LE");
  // Sized to the original UTF-8 text, which is exactly the length the encoded output should have.
  std::vector<char> out(utf8_text().size());
  for (auto _ : state) {
    char *src = reinterpret_cast<char *>(const_cast<UnicodeChar *>(in.data())), *dst = out.data();
    size_t left = in.size() * sizeof(UnicodeChar), room = out.size();
    iconv(cd, &src, &left, &dst, &room);
    benchmark::DoNotOptimize(dst);
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * utf8_text().size());
}

BENCHMARK(BM_Utf8Decode_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Decode_iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Encode_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Encode_iconv)->Unit(benchmark::kMillisecond);

}  // namespace
