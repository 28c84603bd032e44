// The per-draw calls of a resource manager on a managed, loaded resource:
// ResourceManager::resource_used and Resource::is_loaded, beside the peer they should
// come close to, a relaxed load of an atomic. Neither call may lock or search.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/resources/resource_manager.h"
#include "io/base.h"

namespace GL = Qel::GL;

namespace {

// Loads in one step and holds nothing.
class TinyResource: public GL::Resource {
public:
  class Loader: public AsyncLoader {
  public:
    bool needs_sync() const override { return true; }
    bool process() override { return true; }
  };

  ~TinyResource() override { set_manager(nullptr); }
  AsyncLoader *load(Qel::IO::Seekable &, const GL::Resources *) override { return new Loader; }
  std::uint64_t get_data_size() const override { return 64; }
  void unload() override { }
};

struct Loaded {
  Loaded() {
    source.add_file("tiny.dat", "tiny");
    collection.add_source(source);
    manager.set_background_loading(false);
    resource.set_manager(&manager);
    manager.set_resource_location(resource, collection, "tiny.dat");
    manager.load_resource(resource);
  }

  Qel::DataFile::BuiltinSource source;
  Qel::DataFile::Collection collection;
  GL::ResourceManager manager;
  TinyResource resource;
};

void BM_ResourceUsed_Qel(benchmark::State &state) {
  Loaded loaded;
  const GL::Resource *resource = &loaded.resource;
  for (auto _: state) {
    benchmark::DoNotOptimize(resource);
    loaded.manager.resource_used(*resource);
  }
  if (!loaded.resource.is_loaded())
    state.SkipWithError("not loaded");
}
BENCHMARK(BM_ResourceUsed_Qel);

void BM_IsLoaded_Qel(benchmark::State &state) {
  Loaded loaded;
  const GL::Resource *resource = &loaded.resource;
  for (auto _: state) {
    benchmark::DoNotOptimize(resource);
    benchmark::DoNotOptimize(resource->is_loaded());
  }
}
BENCHMARK(BM_IsLoaded_Qel);

// The peer: what either call has to do at least, one read of a shared atomic.
void BM_AtomicLoad_relaxed(benchmark::State &state) {
  std::atomic<std::uint32_t> value{4};
  std::atomic<std::uint32_t> *pointer = &value;
  for (auto _: state) {
    benchmark::DoNotOptimize(pointer);
    benchmark::DoNotOptimize(pointer->load(std::memory_order_relaxed));
  }
}
BENCHMARK(BM_AtomicLoad_relaxed);

}  // namespace
