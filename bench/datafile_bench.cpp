// Binary against text parsing of the same generated statements, and dispatch through a
// loader with a dozen keywords.
#include "datafile/argument_store.h"
#include "datafile/loader.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "strings/format.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace Qel::DataFile;

namespace {

// Statements in each generated file; the statements/s counters multiply it by the iterations, so
// the binary file's twelve definition records are not counted.
constexpr int statements = 20000;

// Writes value as big-endian groups of seven bits, setting the high bit on every byte but the
// last; the group count is the smallest, up to 9, whose signed range holds the value. For example,
// -1 fits [-64, 64) in one group and gives 0x7F, while 64 does not and gives 0x80 0x40.
void varint(std::string &out, long value) {
  int groups = 1;
  while (groups < 9 && (value < -(1L << (7 * groups - 1)) || value >= (1L << (7 * groups - 1))))
    ++groups;
  for (int g = groups - 1; g >= 0; --g)
    out += static_cast<char>(((static_cast<unsigned long>(value) >> (g * 7)) & 0x7F) | (g ? 0x80 : 0));
}

// A length-prefixed string: the byte count as a varint, then the raw bytes.
void string_arg(std::string &out, const std::string &text) {
  varint(out, static_cast<long>(text.size()));
  out += text;
}

// One line per statement, such as vertex3 3 1.5 -0.75 "name3";, cycling through twelve keywords;
// built once per process and shared by every benchmark that uses it.
const std::string &text_file() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < statements; ++i)
      t += Qel::format("vertex%d %d %g %g \"name%d\";\n", i % 12, i, i * 0.5, -i * 0.25, i);
    return t;
  }();
  return text;
}

const std::string &binary_file() {
  static const std::string bytes = [] {
    std::string b = "__bin;\n";
    // Twelve records, each tagged -1, that pair the id k + 1 with keyword vertexk and signature
    // iffs (an int, two floats, a string), each closed by a 0.
    for (int k = 0; k < 12; ++k) {
      varint(b, -1);
      varint(b, k + 1);
      string_arg(b, Qel::format("vertex%d", k));
      string_arg(b, "iffs");
      varint(b, 0);
    }
    varint(b, -3);
    varint(b, 64);
    varint(b, 0);
    // Each statement names its keyword by the id i % 12 + 1 given in the records above, then
    // carries the same values as line i of the text file.
    for (int i = 0; i < statements; ++i) {
      varint(b, i % 12 + 1);
      varint(b, i);
      for (double v : {i * 0.5, -i * 0.25}) {
        unsigned long bits;
        std::memcpy(&bits, &v, sizeof bits);
        // The double's bit pattern is written most significant byte first, so the bytes do not
        // depend on the host's byte order.
        for (int s = 56; s >= 0; s -= 8)
          b += static_cast<char>((bits >> s) & 0xFF);
      }
      string_arg(b, Qel::format("name%d", i));
      varint(b, 0);
    }
    return b;
  }();
  return bytes;
}

// Each iteration parses the whole data from a fresh stream and parser; summing valid keeps the
// results in use so the loop is not optimised away.
void parse_all(benchmark::State &state, const std::string &data) {
  for (auto _ : state) {
    Qel::IO::Memory stream(data.data(), data.size());
    Parser parser(stream, "bench");
    long count = 0;
    while (parser)
      count += parser.parse().valid;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<long>(state.iterations() * data.size()));
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * statements,
                                                      benchmark::Counter::kIsRate);
}

void BM_ParseBinary_Qel(benchmark::State &state) { parse_all(state, binary_file()); }
void BM_ParseText_peer(benchmark::State &state) { parse_all(state, text_file()); }

// Both execute overloads add the first argument as a long into one static sum shared by all twelve
// instances.
struct SumAction : LoaderAction {
  void execute(Loader &, const Statement &s) const override { sum += s.args[0].get<long>(); }
  void execute(Loader &, const ArgumentStore &a) const override { sum += a.get<long>(0); }
  std::string get_signature() const override { return "iffs"; }
  static inline long sum = 0;
};

// The loader and its twelve keywords are set up once, outside the timed loop, so each iteration
// only parses and dispatches.
void load_all(benchmark::State &state, const std::string &data) {
  Loader loader;
  for (int k = 0; k < 12; ++k)
    loader.add_keyword(Qel::format("vertex%d", k), new SumAction);
  for (auto _ : state) {
    Qel::IO::Memory stream(data.data(), data.size());
    Parser parser(stream, "bench");
    loader.load(parser);
  }
  benchmark::DoNotOptimize(SumAction::sum);
  state.SetBytesProcessed(static_cast<long>(state.iterations() * data.size()));
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * statements,
                                                      benchmark::Counter::kIsRate);
}

void BM_LoadBinaryDirect_Qel(benchmark::State &state) { load_all(state, binary_file()); }
void BM_LoadText_peer(benchmark::State &state) { load_all(state, text_file()); }

}  // namespace

BENCHMARK(BM_ParseBinary_Qel);
BENCHMARK(BM_ParseText_peer);
BENCHMARK(BM_LoadBinaryDirect_Qel);
BENCHMARK(BM_LoadText_peer);
