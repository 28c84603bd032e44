// Hundreds of resources through one manager and its loading thread, with policies, uses,
// removals and moves chosen at random while loads run; the sanitizers watch the threads
// and the heap, the test the manager's books.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "datafile/collection.h"
#include "gl/resources/resource_manager.h"
#include "tests/gl/resources/scripted_resource_helpers.h"

namespace {
namespace resource_stress_test {

using namespace Qel::GL;
using QelTest::ScriptedResource;
using QelTest::Step;

namespace {

constexpr unsigned stress_resource_count = 300;
constexpr unsigned stress_frames = 400;

std::vector<Step> stress_steps(std::mt19937 &random) {
  std::vector<Step> steps(1 + random() % 5);
  for (Step &step: steps) {
    step.on_rendering_thread = random() % 2;
    const unsigned roll = random() % 100;
    step.action = roll < 2 ? Step::THROW : roll < 3 ? Step::THROW_NON_STANDARD : Step::RUN;
  }
  return steps;
}

// What the manager counts as loaded is what its loaded records hold.
std::uint64_t stress_loaded_bytes(ResourceManager &manager, const std::vector<std::unique_ptr<ScriptedResource>> &resources) {
  std::uint64_t total = 0;
  for (const auto &r: resources)
    if (r->get_manager() == &manager && manager.get_managed_resource(*r).state == ManagedResource::LOADED)
      total += manager.get_managed_resource(*r).data_size;
  return total;
}

}  // namespace

TEST(ResourceManagerStress, RandomUseRemovalAndMovesWhileLoadsRun) {
  std::mt19937 random(5489);
  QelTest::MemorySource source;
  for (unsigned i = 0; i < 16; ++i)
    source.files["file" + std::to_string(i)] = std::string(1 + i * 7, 'x');
  Qel::DataFile::Collection collection;
  collection.add_source(source);
  QelTest::NamingObserver observer;

  std::optional<ResourceManager> manager(std::in_place);
  manager->set_max_idle_frames(30);
  manager->set_size_budget(2000);
  manager->set_min_idle_frames(2);
  std::vector<std::unique_ptr<ScriptedResource>> resources;
  auto join = [&](ScriptedResource &r) {
    r.set_manager(&*manager);
    if (random() % 10)
      manager->set_resource_location(r, collection, "file" + std::to_string(random() % 17));
    if (random() % 4 == 0)
      manager->observe_resource(r, observer);
  };
  for (unsigned i = 0; i < stress_resource_count; ++i) {
    resources.push_back(std::make_unique<ScriptedResource>(stress_steps(random), static_cast<int>(random() % 3)));
    join(*resources.back());
  }

  const ResourceManager::LoadPolicy policies[] = {ResourceManager::LOAD_AT_LOCATION, ResourceManager::LOAD_ON_USE,
                                                  ResourceManager::LOAD_EXPLICITLY};
  unsigned failures = 0;
  for (unsigned frame = 0; frame < stress_frames; ++frame) {
    if (frame % 50 == 0) {
      manager->set_load_policy(policies[random() % 3]);
      manager->set_background_loading(random() % 4 != 0);
    }
    for (unsigned n = 0; n < 20; ++n) {
      std::unique_ptr<ScriptedResource> &r = resources[random() % resources.size()];
      try {
        switch (random() % 8) {
        case 0: r->set_manager(nullptr); break;
        case 1:
          if (!r->get_manager())
            join(*r);
          break;
        case 2: r = std::make_unique<ScriptedResource>(std::move(*r)); break;
        case 3:
          if (r->get_manager())
            manager->load_resource(*r);
          break;
        default: manager->resource_used(*r); break;
        }
      } catch (...) {
        // No location, a file no source has, or whatever a step of a synchronous load threw.
        ++failures;
      }
    }
    try {
      manager->tick();
    } catch (const std::exception &) {
      ++failures;
    }
    ASSERT_EQ(manager->get_total_data_size(), stress_loaded_bytes(*manager, resources)) << "frame " << frame;
  }
  EXPECT_GT(failures, 0u);

  // Ending the manager with loads in flight finishes or abandons each.
  manager.reset();
  for (const auto &r: resources) {
    EXPECT_EQ(r->get_manager(), nullptr);
    EXPECT_TRUE(r->is_loaded());
  }
}

}  // namespace resource_stress_test
}  // namespace
