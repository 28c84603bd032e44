// Reading a 64 MiB file through the buffered file beside stdio on the same file.
#include "io/file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 64 << 20 is 67,108,864 bytes. The file is written as whole 1 MiB chunks, and every benchmark
// reports file_size per pass, so this must stay a multiple of the chunk size.
constexpr std::size_t file_size = 64 << 20;
// Both block benchmarks read in this size, so each pass makes 16,384 full reads.
constexpr std::size_t block_size = 4096;

// One scratch file for the whole run, removed at exit.
const std::string &bench_file() {
  // Built once, on the first call, by a lambda. mkstemp replaces the XXXXXX in templ with a unique
  // name.
  static const std::string name = [] {
    std::string templ = "/tmp/qel-io-bench-XXXXXX";
    int fd = mkstemp(templ.data());
    std::vector<char> chunk(1 << 20);
    // The fixed seed gives the same bytes on every run. One 1 MiB chunk of them is written again
    // and again.
    unsigned x = 12345;
    for (auto &c : chunk)
      c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
    for (std::size_t i = 0; i < file_size / chunk.size(); ++i)
      if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
        std::abort();
    close(fd);
    return templ;
  }();
  // Constructed after name, so destroyed before it at exit, and the file is unlinked while the
  // name still exists.
  static const struct Remover {
    ~Remover() { unlink(name.c_str()); }
  } remover;
  return name;
}

void BM_GetByte_Qel(benchmark::State &state) {
  for (auto _ : state) {
    // Opened inside the loop, as the stdio peer is, so each pass starts at offset 0 and both pay
    // the cost of opening.
    Qel::IO::BufferedFile file(bench_file());
    unsigned sum = 0;
    // get returns -1 at the end, as getc returns EOF. The sum keeps each byte in use.
    for (int c; (c = file.get()) != -1;)
      sum += c;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * file_size);
}

void BM_GetByte_peer(benchmark::State &state) {
  for (auto _ : state) {
    FILE *file = std::fopen(bench_file().c_str(), "rb");
    unsigned sum = 0;
    for (int c; (c = std::getc(file)) != EOF;)
      sum += c;
    std::fclose(file);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * file_size);
}

void BM_ReadBlock_Qel(benchmark::State &state) {
  std::vector<char> buf(block_size);
  for (auto _ : state) {
    Qel::IO::BufferedFile file(bench_file());
    std::size_t total = 0;
    // A return of 0 ends the file.
    while (std::size_t n = file.do_read(buf.data(), buf.size()))
      total += n;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * file_size);
}

void BM_ReadBlock_peer(benchmark::State &state) {
  std::vector<char> buf(block_size);
  for (auto _ : state) {
    FILE *file = std::fopen(bench_file().c_str(), "rb");
    std::size_t total = 0;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), file))
      total += n;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * file_size);
}

BENCHMARK(BM_GetByte_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetByte_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBlock_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBlock_peer)->Unit(benchmark::kMillisecond);

}  // namespace
