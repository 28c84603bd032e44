// Getting held items by name from a collection of 10,000 beside a bare std::map find (and a
// bare hash map find) on the same names in the same shuffled order.
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "strings/format.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int item_count = 10000;

struct Item {
  int value = 0;
};

// Names like resource paths, long enough that copying one would allocate.
const std::vector<std::string> &names() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> n;
    for (int i = 0; i < item_count; ++i)
      n.push_back(Qel::format("textures/level%d/surface_%05d.tex", i % 17, i * 7919 % item_count));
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

void BM_CollectionGet_Qel(benchmark::State &state) {
  Qel::DataFile::Collection coll;
  coll.add_type<Item>().suffix(".tex");
  for (int i = 0; i < item_count; ++i) {
    auto *item = new Item;
    item->value = i;
    coll.add(names()[i], item);
  }
  const auto &o = order();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(coll.get<Item>(*o[i]).value);
    if (++i == o.size())
      i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CollectionGet_peer(benchmark::State &state) {
  std::map<std::string, std::unique_ptr<Item>> map;
  for (int i = 0; i < item_count; ++i) {
    auto item = std::make_unique<Item>();
    item->value = i;
    map.emplace(names()[i], std::move(item));
  }
  const auto &o = order();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(*o[i])->second->value);
    if (++i == o.size())
      i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// For scale: the hashed index alone, as the collection keeps it beside its ordered map.
void BM_CollectionGet_hash_peer(benchmark::State &state) {
  std::vector<std::unique_ptr<Item>> owned;
  std::unordered_map<std::string_view, Item *> map;
  for (int i = 0; i < item_count; ++i) {
    owned.push_back(std::make_unique<Item>());
    owned.back()->value = i;
    map.emplace(names()[i], owned.back().get());
  }
  const auto &o = order();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(*o[i])->second->value);
    if (++i == o.size())
      i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CollectionGet_Qel);
BENCHMARK(BM_CollectionGet_peer);
BENCHMARK(BM_CollectionGet_hash_peer);

}  // namespace
