// Reading numbers from text: Qel::lexical_cast against std::from_chars, strtol and strtod on
// the same texts.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "strings/lexical.h"

namespace {

const std::vector<std::string> &integer_texts() {
  // 1024 texts, made once from seed 1. Shifting right by a random 0–63 bits spreads the values
  // from 64-bit magnitudes down to a single digit.
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 rng(1);
    std::vector<std::string> t;
    for (int i = 0; i < 1024; ++i) t.push_back(std::to_string(static_cast<long>(rng() >> (rng() % 64))));
    return t;
  }();
  return texts;
}

const std::vector<std::string> &float_texts() {
  // The integer part is below 1,000,000 and the fraction has up to four digits. Since %d drops
  // leading zeros, 5 gives ".5" and not ".0005".
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 rng(2);
    std::vector<std::string> t;
    for (int i = 0; i < 1024; ++i) {
      char s[64];
      int n = std::snprintf(s, sizeof s, "%d.%d", static_cast<int>(rng() % 1000000), static_cast<int>(rng() % 10000));
      // Every fourth text gets an exponent from -20 to 19, written after the n characters already
      // there, e.g. "123.45e-7".
      if (i % 4 == 0) std::snprintf(s + n, sizeof s - n, "e%d", static_cast<int>(rng() % 40) - 20);
      t.push_back(s);
    }
    return t;
  }();
  return texts;
}

void BM_ReadInt_Qel(benchmark::State &state) {
  const auto &texts = integer_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    // i++ & 1023 cycles through the 1024 texts without a division. This relies on the count being
    // a power of two.
    long value = Qel::lexical_cast<long>(texts[i++ & 1023]);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadInt_Qel);

// The buffer's read without the cast's copy of the text: what the data-file parser does.
void BM_ReadIntBuffer_Qel(benchmark::State &state) {
  // The buffers are built before the timed loop, so only the read is measured.
  std::vector<Qel::LexicalBuffer> buffers;
  for (const auto &t : integer_texts()) buffers.emplace_back(t);
  std::size_t i = 0;
  for (auto _ : state) {
    long value;
    buffers[i++ & 1023].read(value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadIntBuffer_Qel);

void BM_ReadInt_from_chars(benchmark::State &state) {
  const auto &texts = integer_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string &t = texts[i++ & 1023];
    // Set to 0 first, because from_chars leaves value untouched when it fails, and the result is
    // not checked.
    long value = 0;
    std::from_chars(t.data(), t.data() + t.size(), value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadInt_from_chars);

void BM_ReadInt_strtol(benchmark::State &state) {
  const auto &texts = integer_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    // strtol needs the null-terminated c_str and reads in base 10.
    long value = std::strtol(texts[i++ & 1023].c_str(), nullptr, 10);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadInt_strtol);

void BM_ReadFloat_Qel(benchmark::State &state) {
  const auto &texts = float_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    double value = Qel::lexical_cast<double>(texts[i++ & 1023]);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadFloat_Qel);

void BM_ReadFloat_strtod(benchmark::State &state) {
  const auto &texts = float_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    // strtod also reads from c_str and ignores where parsing stopped.
    double value = std::strtod(texts[i++ & 1023].c_str(), nullptr);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadFloat_strtod);

}  // namespace
