// Resources joining, moving within and leaving a resource manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/except.h"
#include "datafile/collection.h"
#include "gl/except.h"
#include "gl/resources/resource_manager.h"
#include "gl/resources/resource_observer.h"
#include "tests/support/data_file_text.h"

namespace {
namespace resource_manager_test {

using namespace Qel::GL;
using QelTest::error_of;

namespace {

// Formats the pointer with the stream's own pointer output, so the events and the expected strings
// are both built here and match for the same object.
std::string address_of(const void *object) {
  std::ostringstream text;
  text << object;
  return text.str();
}

// Goes through const void * so the overload above does the formatting; every observer event uses
// this form.
std::string address_of(const Resource &r) {
  return address_of(static_cast<const void *>(&r));
}

// A resource whose data is a flag, so a test sees whether anything dropped it.
class FlagResource: public Resource {
public:
  // Priority defaults to 0; joining a manager copies it into the record's load_priority, as the 7
  // in the joining test shows.
  explicit FlagResource(int priority = 0): priority(priority) { }
  FlagResource(FlagResource &&) = default;

  int get_load_priority() const override { return priority; }
  // Never makes a loader, so these tests move a record between states by writing its state field
  // by hand.
  AsyncLoader *load(Qel::IO::Seekable &, const Resources *) override { return nullptr; }
  // Reports 64 bytes while the flag is set and 0 once unload clears it; tests read has_data to see
  // that leaving a manager did not unload.
  std::uint64_t get_data_size() const override { return has_data ? 64 : 0; }
  void unload() override { has_data = false; }

  int priority;
  bool has_data = true;
};

// Writes down what it hears, as "<event> <resource address>".
class RecordingObserver: public ResourceObserver {
public:
  // Each callback appends one string, so a test compares the whole sequence, and a repeated notice
  // shows up as a repeated entry.
  void resource_loaded(Resource &r) override { events.push_back("loaded " + address_of(r)); }
  void resource_unloaded(Resource &r) override { events.push_back("unloaded " + address_of(r)); }
  void resource_removed(Resource &r) override { events.push_back("removed " + address_of(r)); }

  std::vector<std::string> events;
};

// What key_error says of a resource that is not registered: the key's type as the
// demangler writes `const Qel::GL::Resource *`, then the address as a decimal number.
std::string unregistered(const Resource &r) {
  // Unlike address_of, the address here is the integer value of the pointer in decimal, which is
  // the form the key error gives.
  return "Qel::GL::Resource const*(" + std::to_string(reinterpret_cast<std::uintptr_t>(&r)) + ")";
}

}  // namespace

// Without a manager, is_loaded is true whatever the data holds; clearing has_data does not change
// it.
TEST(Resource, AnUnmanagedResourceIsLoaded) {
  FlagResource resource;
  EXPECT_EQ(resource.get_manager(), nullptr);
  EXPECT_TRUE(resource.is_loaded());
  resource.has_data = false;
  EXPECT_TRUE(resource.is_loaded());
}

// Joining starts an UNLOADED record with no io, loader, location or observers and zero usage and
// size; is_loaded turns false although nothing was unloaded.
TEST(Resource, JoiningAManagerStartsAnUnloadedRecordWithoutLocation) {
  ResourceManager manager;
  FlagResource resource(7);
  resource.set_manager(&manager);
  EXPECT_EQ(resource.get_manager(), &manager);
  EXPECT_FALSE(resource.is_loaded());
  const ManagedResource &record = manager.get_managed_resource(resource);
  EXPECT_EQ(record.resource, &resource);
  EXPECT_EQ(record.state, ManagedResource::UNLOADED);
  EXPECT_EQ(record.load_priority, 7);
  EXPECT_EQ(record.io, nullptr);
  EXPECT_EQ(record.loader, nullptr);
  EXPECT_EQ(record.last_used, 0u);
  EXPECT_EQ(record.data_size, 0u);
  EXPECT_TRUE(record.observers.empty());
  EXPECT_EQ(manager.get_resource_location(resource), nullptr);
  EXPECT_TRUE(resource.has_data);
}

// Writes each of the six states straight into the record; only LOADED makes is_loaded true, and
// the state is streamed so a failure names it.
TEST(Resource, IsLoadedFollowsTheRecordState) {
  ResourceManager manager;
  FlagResource resource;
  resource.set_manager(&manager);
  ManagedResource &record = manager.get_managed_resource(resource);
  const ManagedResource::State states[] = {ManagedResource::UNLOADED, ManagedResource::QUEUED,
                                           ManagedResource::LOADING, ManagedResource::LOAD_DONE,
                                           ManagedResource::LOADED, ManagedResource::LOAD_FAILED};
  for (ManagedResource::State state: states) {
    record.state = state;
    EXPECT_EQ(resource.is_loaded(), state == ManagedResource::LOADED) << state;
  }
}

// Leaving sends exactly one "removed" notice and does not unload; the resource counts as loaded
// again because it is unmanaged, and the manager no longer knows it.
TEST(Resource, LeavingTheManagerKeepsTheDataAndTellsTheObservers) {
  ResourceManager manager;
  RecordingObserver observer;
  FlagResource resource;
  resource.set_manager(&manager);
  manager.observe_resource(resource, observer);
  manager.get_managed_resource(resource).state = ManagedResource::LOADED;

  resource.set_manager(nullptr);
  EXPECT_EQ(resource.get_manager(), nullptr);
  EXPECT_TRUE(resource.is_loaded());
  EXPECT_TRUE(resource.has_data);
  EXPECT_EQ(observer.events, std::vector<std::string>{"removed " + address_of(resource)});
  EXPECT_EQ(error_of([&] { manager.get_managed_resource(resource); }), unregistered(resource));
}

// Setting the same manager again is not a no-op: the old record is removed, with the observer
// told, and a fresh UNLOADED one starts with no observers or location.
TEST(Resource, RejoiningItsOwnManagerStartsAFreshRecord) {
  ResourceManager manager;
  Qel::DataFile::Collection collection;
  RecordingObserver observer;
  FlagResource resource;
  resource.set_manager(&manager);
  manager.set_resource_location(resource, collection, "wall.png");
  manager.observe_resource(resource, observer);
  manager.get_managed_resource(resource).state = ManagedResource::LOADED;
  ASSERT_TRUE(resource.is_loaded());

  resource.set_manager(&manager);
  EXPECT_EQ(observer.events, std::vector<std::string>{"removed " + address_of(resource)});
  const ManagedResource &record = manager.get_managed_resource(resource);
  EXPECT_EQ(record.state, ManagedResource::UNLOADED);
  EXPECT_TRUE(record.observers.empty());
  EXPECT_EQ(manager.get_resource_location(resource), nullptr);
  EXPECT_FALSE(resource.is_loaded());
  EXPECT_TRUE(resource.has_data);
}

// Joining a second manager drops the record from the first one, so lookups there fail with the key
// error.
TEST(Resource, GoingToAnotherManagerLeavesTheFirst) {
  ResourceManager first;
  ResourceManager second;
  FlagResource resource;
  resource.set_manager(&first);
  resource.set_manager(&second);
  EXPECT_EQ(resource.get_manager(), &second);
  EXPECT_EQ(error_of([&] { first.get_managed_resource(resource); }), unregistered(resource));
  EXPECT_EQ(second.get_managed_resource(resource).resource, &resource);
}

// A record filled by hand, with location, observer, state and size, must follow the object to its
// move target.
TEST(Resource, AMoveHandsTheRecordToTheNewObject) {
  ResourceManager manager;
  Qel::DataFile::Collection collection;
  RecordingObserver observer;
  std::string old_address;
  std::optional<FlagResource> moved;
  {
    FlagResource original(3);
    old_address = address_of(original);
    original.set_manager(&manager);
    manager.set_resource_location(original, collection, "rock.mesh");
    manager.observe_resource(original, observer);
    ManagedResource &record = manager.get_managed_resource(original);
    record.state = ManagedResource::LOADED;
    record.data_size = 4096;

    // The defaulted move runs Resource's move constructor; afterwards the source has no manager,
    // counts as loaded, and is unknown to the manager.
    moved.emplace(std::move(original));
    EXPECT_EQ(original.get_manager(), nullptr);
    EXPECT_TRUE(original.is_loaded());
    EXPECT_EQ(error_of([&] { manager.get_managed_resource(original); }), unregistered(original));
  }
  // Destroying the moved-from object said nothing to anybody.
  EXPECT_TRUE(observer.events.empty());

  FlagResource &resource = *moved;
  EXPECT_EQ(resource.get_manager(), &manager);
  EXPECT_TRUE(resource.is_loaded());
  const ManagedResource &record = manager.get_managed_resource(resource);
  EXPECT_EQ(record.resource, &resource);
  EXPECT_EQ(record.state, ManagedResource::LOADED);
  EXPECT_EQ(record.load_priority, 3);
  EXPECT_EQ(record.data_size, 4096u);
  EXPECT_EQ(record.observers, std::vector<ResourceObserver *>{&observer});
  const ResourceLocation *location = manager.get_resource_location(resource);
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(location->collection, &collection);
  EXPECT_EQ(location->name, "rock.mesh");

  // The address is read before reset destroys the object; destroying the moved, still managed
  // object sends its one "removed" notice.
  const std::string address = address_of(resource);
  moved.reset();
  EXPECT_EQ(observer.events, std::vector<std::string>{"removed " + address});
}

// The address is taken while the object lives, since the notice is sent during its destruction.
TEST(Resource, DestroyingAManagedResourceRemovesItsRecord) {
  ResourceManager manager;
  RecordingObserver observer;
  std::string address;
  {
    FlagResource resource;
    address = address_of(resource);
    resource.set_manager(&manager);
    manager.observe_resource(resource, observer);
  }
  EXPECT_EQ(observer.events, std::vector<std::string>{"removed " + address});
}

// Observing twice keeps a single entry, and unobserving an absent observer does nothing; on
// leaving, only second hears the removal.
TEST(ResourceManager, ObserversAreKeptOnceInOrderOfRegistration) {
  ResourceManager manager;
  RecordingObserver first;
  RecordingObserver second;
  FlagResource resource;
  resource.set_manager(&manager);
  manager.observe_resource(resource, first);
  manager.observe_resource(resource, second);
  manager.observe_resource(resource, first);
  EXPECT_EQ(manager.get_managed_resource(resource).observers, (std::vector<ResourceObserver *>{&first, &second}));
  manager.unobserve_resource(resource, first);
  EXPECT_EQ(manager.get_managed_resource(resource).observers, std::vector<ResourceObserver *>{&second});
  manager.unobserve_resource(resource, first);
  EXPECT_EQ(manager.get_managed_resource(resource).observers, std::vector<ResourceObserver *>{&second});
  resource.set_manager(nullptr);
  EXPECT_TRUE(first.events.empty());
  EXPECT_EQ(second.events.size(), 1u);
}

// The second call, using the ResourceLocation overload, replaces the first location; setting a
// location does not load anything.
TEST(ResourceManager, SetsAndReplacesLocations) {
  ResourceManager manager;
  Qel::DataFile::Collection first;
  Qel::DataFile::Collection second;
  FlagResource resource;
  resource.set_manager(&manager);
  manager.set_resource_location(resource, first, "a.png");
  manager.set_resource_location(resource, ResourceLocation{&second, "b.png"});
  const ResourceLocation *location = manager.get_resource_location(resource);
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(location->collection, &second);
  EXPECT_EQ(location->name, "b.png");
  EXPECT_FALSE(resource.is_loaded());
}

// Each per-resource call on a resource this manager does not hold fails with the key text, and the
// name streamed after the check labels which call failed.
TEST(ResourceManager, RefusesResourcesItDoesNotManage) {
  ResourceManager manager;
  RecordingObserver observer;
  FlagResource stranger;
  const std::string key = unregistered(stranger);
  const std::vector<std::pair<const char *, std::function<void()>>> calls = {
      {"get_managed_resource", [&] { manager.get_managed_resource(stranger); }},
      {"get_resource_location", [&] { manager.get_resource_location(stranger); }},
      {"set_resource_location", [&] { manager.set_resource_location(stranger, ResourceLocation{}); }},
      {"observe_resource", [&] { manager.observe_resource(stranger, observer); }},
      {"unobserve_resource", [&] { manager.unobserve_resource(stranger, observer); }},
      {"remove_resource", [&] { manager.remove_resource(stranger); }},
  };
  for (const auto &[name, call]: calls)
    EXPECT_EQ(error_of(call), key) << name;
  // add_resource fails differently: invalid_operation carrying the method name, checked once for
  // the message and once for the type.
  EXPECT_EQ(error_of([&] { manager.add_resource(stranger); }), "ResourceManager::add_resource");
  EXPECT_THROW(manager.add_resource(stranger), invalid_operation);
}

// A target with no manager is refused, and the source's record still points at the source.
TEST(ResourceManager, MovingNeedsTheSourcesManagerAndRecordOnTheTarget) {
  ResourceManager manager;
  FlagResource from;
  from.set_manager(&manager);
  FlagResource to;
  EXPECT_EQ(error_of([&] { manager.move_resource(from, to); }), "ResourceManager::move_resource");
  EXPECT_THROW(manager.move_resource(from, to), invalid_operation);
  EXPECT_EQ(manager.get_managed_resource(from).resource, &from);
}

// Destroying the manager clears every resource's manager and sends one "removed" notice per
// observed resource, two here; the data stays.
TEST(ResourceManager, EndingTakesEveryResourceOutOfManagement) {
  RecordingObserver observer;
  FlagResource first;
  FlagResource second;
  {
    ResourceManager manager;
    first.set_manager(&manager);
    second.set_manager(&manager);
    manager.observe_resource(first, observer);
    manager.observe_resource(second, observer);
  }
  EXPECT_EQ(first.get_manager(), nullptr);
  EXPECT_EQ(second.get_manager(), nullptr);
  EXPECT_TRUE(first.is_loaded());
  EXPECT_EQ(observer.events.size(), 2u);
}

// The name and ": " come first; an exception cause adds its demangled type name and ": " before
// its message.
TEST(ResourceLoadError, NamesTheResourceAndTheCause) {
  EXPECT_STREQ(resource_load_error("wall.png", "open failed").what(), "wall.png: open failed");
  EXPECT_STREQ(resource_load_error("wall.png", std::out_of_range("row 12")).what(),
               "wall.png: std::out_of_range: row 12");
  EXPECT_STREQ(resource_load_error("rock.mesh", invalid_operation("Mesh::draw")).what(),
               "rock.mesh: Qel::GL::invalid_operation: Mesh::draw");
}

}  // namespace resource_manager_test
}  // namespace
