// Getting stored items by name from the renderer's collection, with all its resource
// types registered, beside std::map<std::string, Qel::Variant>::find on the same names in
// the same shuffled order; both yield the item's typed pointer.
#include "core/refptr.h"
#include "core/variant.h"
#include "gl/render/camera.h"
#include "gl/resources/resources.h"
#include "strings/format.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace GL = Qel::GL;

namespace {

constexpr int item_count = 10000;

// Names like resource paths, long enough that copying one would allocate.
const std::vector<std::string> &names() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> n;
    for (int i = 0; i < item_count; ++i)
      n.push_back(Qel::format("cameras/shot%d/camera_%05d.camera", i % 17, i * 7919 % item_count));
    return n;
  }();
  return list;
}

// Look-ups in a fixed random order, so neither side gets the cache help of a sorted walk.
const std::vector<const std::string *> &order() {
  static const std::vector<const std::string *> list = [] {
    std::vector<const std::string *> o;
    for (const auto &n : names())
      o.push_back(&n);
    std::shuffle(o.begin(), o.end(), std::mt19937(12));
    return o;
  }();
  return list;
}

void BM_ResourcesGet_Qel(benchmark::State &state) {
  GL::Resources resources;
  for (const std::string &name : names())
    resources.add(name, new GL::Camera);
  const auto &o = order();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&resources.get<GL::Camera>(*o[i]));
    if (++i == o.size())
      i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ResourcesGet_peer(benchmark::State &state) {
  std::map<std::string, Qel::Variant> map;
  for (const std::string &name : names())
    map.emplace(name, Qel::Variant(Qel::RefPtr<GL::Camera>(new GL::Camera)));
  const auto &o = order();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(*o[i])->second.value<Qel::RefPtr<GL::Camera>>().get());
    if (++i == o.size())
      i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ResourcesGet_Qel);
BENCHMARK(BM_ResourcesGet_peer);
