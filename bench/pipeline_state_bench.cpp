// The pipeline state's texture setter beside a flat array of 64 records with the same
// compare-and-store: 10,000 calls cycling over 64 bindings, once binding the other of two
// textures on every call and once the bound values again. Counters:
// allocations after the first pass (the state's records exist by then; must be 0) and
// the change bits left by the unchanged pass (must be 0). No GL call is made.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "gl/core/pipeline_state.h"

namespace GL = Qel::GL;

namespace {

constexpr unsigned calls = 10000;
constexpr std::int32_t bindings = 64;

// The setter stores addresses only; no texture or sampler needs to exist.
const GL::Texture *texture(unsigned n) { return reinterpret_cast<const GL::Texture *>(std::uintptr_t{64} * (n + 1)); }
const GL::Sampler *const sampler = reinterpret_cast<const GL::Sampler *>(std::uintptr_t{4096});

// What an apply does to the bits, without a device.
struct Recorded: GL::PipelineState {
  void applied() { changes = 0; }
};

// The peer: one record per binding in a fixed array, compared and stored.
struct FlatRecords {
  struct Record {
    const GL::Texture *texture = nullptr;
    const GL::Sampler *sampler = nullptr;
    bool changed = false;
  };
  std::array<Record, bindings> records;
  std::uint32_t changes = 0;

  void set_texture(std::int32_t binding, const GL::Texture *t, const GL::Sampler *s) {
    Record &r = records[static_cast<std::size_t>(binding)];
    if (r.texture == t && r.sampler == s)
      return;
    r = {t, s, true};
    changes |= 0x10;
  }
  void applied() { changes = 0; }
  std::uint32_t get_changes() const { return changes; }
};

// With toggling, every call binds the other of two textures than the binding holds.
template<typename State>
void set_all(State &state, std::array<unsigned, bindings> &bound, bool toggle) {
  for (unsigned i = 0; i < calls; ++i) {
    unsigned &which = bound[i % bindings];
    if (toggle)
      which ^= 1;
    state.set_texture(static_cast<std::int32_t>(i % bindings), texture(which), sampler);
  }
}

template<typename State>
void BM_SetTexture(benchmark::State &bench, bool toggle) {
  State state;
  std::array<unsigned, bindings> bound{};
  set_all(state, bound, false);
  const long before = QelBench::allocations;
  std::uint32_t left = 0;
  for (auto _: bench) {
    state.applied();
    set_all(state, bound, toggle);
    left |= state.get_changes();
    benchmark::ClobberMemory();
  }
  const long after = QelBench::allocations;
  bench.counters["allocations"] = static_cast<double>(after - before);
  bench.counters["change_bits"] = left;
  if (after != before)
    bench.SkipWithError("allocated after the first pass");
  else if (!toggle && left)
    bench.SkipWithError("unchanged values set a change bit");
}

void BM_SetTexture_PipelineState(benchmark::State &bench, bool toggle) { BM_SetTexture<Recorded>(bench, toggle); }
void BM_SetTexture_FlatArray(benchmark::State &bench, bool toggle) { BM_SetTexture<FlatRecords>(bench, toggle); }

}  // namespace

BENCHMARK_CAPTURE(BM_SetTexture_PipelineState, changing, true);
BENCHMARK_CAPTURE(BM_SetTexture_FlatArray, changing, true);
BENCHMARK_CAPTURE(BM_SetTexture_PipelineState, unchanged, false);
BENCHMARK_CAPTURE(BM_SetTexture_FlatArray, unchanged, false);
