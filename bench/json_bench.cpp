// Parsing a 20 MB data file as text and the same content as JSON, against nlohmann-json
// parsing the JSON.

#include "datafile/parser.h"
#include "io/memory.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <string>

namespace {

// Resource-like statements: named blocks with vertices, colours, flags, strings and
// nested material blocks. The same content goes into both texts; in JSON a statement is
// an object {"keyword": arguments} (one value or an array) and a block is an array of them.
struct Documents {
  // text and json carry the same statements in the two syntaxes.
  std::string text;
  std::string json;
};

// Writer appends each statement to both strings at once. first records whether the next JSON item
// in the open array comes without a comma.
class Writer {
public:
  explicit Writer(Documents &docs) : docs(docs) {}

  // open("mesh", "\"mesh_0\"") writes mesh "mesh_0" { to the text and {"mesh": ["mesh_0", [ to the
  // JSON. It then sets first, so the block's first statement has no comma.
  void open(const std::string &keyword, const std::string &arg) {
    docs.text += keyword + " " + arg + " {\n";
    docs.json += separator() + "{\"" + keyword + "\": [" + arg + ", [";
    first = true;
  }
  // Clearing first means the block's next sibling in the enclosing array gets a comma.
  void close() {
    docs.text += "};\n";
    docs.json += "]]}";
    first = false;
  }
  template <typename... Args>
  void statement(const std::string &keyword, const Args &...args) {
    std::string text_args, json_args;
    ((text_args += " " + args, json_args += (json_args.empty() ? "" : ", ") + args), ...);
    docs.text += keyword + text_args + ";\n";
    // A single argument stays a bare value. Several become an array, e.g. {"vertex": [1.0000,
    // 2.0000, 3.0000]}.
    docs.json += separator() + "{\"" + keyword + "\": " + (sizeof...(args) == 1 ? json_args : "[" + json_args + "]") + "}";
  }

private:
  // Returns an empty separator only for the first item after the start or after open. Every later
  // item gets ", ".
  std::string separator() {
    std::string s = first ? "" : ", ";
    first = false;
    return s;
  }

  Documents &docs;
  bool first = true;
};

// Four decimals, e.g. 12.5 becomes "12.5000".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

const Documents &documents() {
  // Built once and shared by all three benchmarks. Seed 42 makes the content the same on every
  // run.
  static const Documents docs = [] {
    Documents docs;
    // Opens the top-level array. first starts true, so the first mesh has no comma.
    docs.json = "[";
    Writer out(docs);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_int_distribution<int> small(0, 4096);
    // Stops once the text reaches 20u << 20 = 20,971,520 bytes. The JSON grows alongside it but
    // ends at its own size, which is why each benchmark reports its own length.
    for (int mesh = 0; docs.text.size() < 20u << 20; ++mesh) {
      out.open("mesh", "\"mesh_" + std::to_string(mesh) + "\"");
      out.statement("vertex_count", std::to_string(small(random)));
      for (int v = 0; v < 24; ++v)
        out.statement("vertex", number(coordinate(random)), number(coordinate(random)), number(coordinate(random)));
      // Material names cycle through 17 values.
      out.open("material", "\"stone_" + std::to_string(mesh % 17) + "\"");
      out.statement("diffuse", number(coordinate(random) / 100), number(0.5), number(0.25), std::string("1.0"));
      out.statement("shininess", std::to_string(small(random)));
      out.statement("texture", std::string("\"textures/stone_wall_diffuse.png\""));
      out.close();
      out.statement("enabled", std::string("true"));
      out.close();
    }
    docs.json += "]";
    return docs;
  }();
  return docs;
}

void BM_ParseDataFile_Qel(benchmark::State &state) {
  const std::string &text = documents().text;
  for (auto _ : state) {
    Qel::IO::Memory stream(text.data(), text.size());
    Qel::DataFile::Parser parser(stream, "bench.mesh");
    std::size_t count = 0;
    // Counts what parse returns until it returns a statement that is not valid.
    while (parser.parse().valid)
      ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  // Records the input length, so that throughputs on the two differently sized texts can be
  // compared.
  state.counters["bytes"] = static_cast<double>(text.size());
}

// The same content as JSON through our JSON syntax, beside the peer on the very same bytes.
void BM_ParseJson_Qel(benchmark::State &state) {
  const std::string &json = documents().json;
  for (auto _ : state) {
    Qel::IO::Memory stream(json.data(), json.size());
    Qel::DataFile::Parser parser(stream, "bench.json");
    std::size_t count = 0;
    while (parser.parse().valid)
      ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
  state.counters["bytes"] = static_cast<double>(json.size());
}

void BM_ParseDataFile_peer(benchmark::State &state) {
  const std::string &json = documents().json;
  for (auto _ : state) {
    // Builds the whole document tree on each pass. Its size is kept so that the parse is not
    // dropped.
    nlohmann::json document = nlohmann::json::parse(json);
    benchmark::DoNotOptimize(document.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
  state.counters["bytes"] = static_cast<double>(json.size());
}

}  // namespace

BENCHMARK(BM_ParseDataFile_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJson_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDataFile_peer)->Unit(benchmark::kMillisecond);
