// Qel::format against snprintf into a buffer, on the same three arguments.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "strings/format.h"

namespace {

// The first pair of benchmarks formats these same values, both producing "halvorin.demo:1234: beat
// 37.625".
const std::string name = "halvorin.demo";
const int line = 1234;
const double beat = 37.625;

void BM_Format_Qel(benchmark::State &state) {
  for (auto _ : state) {
    std::string text = Qel::format("%s:%d: beat %.3f", name, line, beat);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Format_Qel);

void BM_Format_snprintf(benchmark::State &state) {
  for (auto _ : state) {
    // 128 bytes on the stack hold either output in full, so snprintf never truncates here and uses
    // no heap memory.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s:%d: beat %.3f", name.c_str(), line, beat);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Format_snprintf);

// Integers only, where no floating-point digits are involved.
void BM_FormatInts_Qel(benchmark::State &state) {
  for (auto _ : state) {
    // %08x pads to eight hex digits, so both sides produce "1234 0000beef label".
    std::string text = Qel::format("%d %08x %s", line, 0xbeefu, "label");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatInts_Qel);

void BM_FormatInts_snprintf(benchmark::State &state) {
  for (auto _ : state) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%d %08x %s", line, 0xbeefu, "label");
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_FormatInts_snprintf);

}  // namespace
