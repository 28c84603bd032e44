#ifndef QEL_GL_RESOURCES_RESOURCE_MANAGER_H
#define QEL_GL_RESOURCES_RESOURCE_MANAGER_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/mutex.h"
#include "core/noncopyable.h"
#include "gl/resources/resource.h"

namespace Qel::DataFile {
class Collection;
}

namespace Qel::IO {
class Seekable;
}

namespace Qel::GL {

class ResourceObserver;

// A load that failed: "<name>: <message>", or "<name>: <exception type>: <what>" for one
// that failed by an exception.
class resource_load_error: public std::runtime_error {
public:
  resource_load_error(const std::string &name, const std::string &message);
  resource_load_error(const std::string &name, const std::exception &error);
  ~resource_load_error() override;
};

// Where a managed resource's data lives: a file name within a collection's sources.
struct ResourceLocation {
  DataFile::Collection *collection = nullptr;
  std::string name;
};

// The manager's record of one resource. The resource caches its address, so a record
// stays where it is for as long as the resource is managed, also when the resource moves.
class ManagedResource: private NonCopyable {
public:
  enum State: std::uint32_t {
    UNLOADED,
    // Waiting in the manager's queue for the loading thread.
    QUEUED,
    // Stream and loader exist; the steps are running.
    LOADING,
    // The loader reported completion; finishing waits for the rendering thread.
    LOAD_DONE,
    LOADED,
    // A step on the loading thread threw.
    LOAD_FAILED
  };

  explicit ManagedResource(Resource &resource);
  ~ManagedResource() override;

  // Appends an observer unless it is there already.
  void add_observer(ResourceObserver &observer);
  // Removes every occurrence, keeping the order of the rest.
  void remove_observer(ResourceObserver &observer);

  Resource *resource;
  ResourceLocation location;
  int load_priority;
  std::unique_ptr<IO::Seekable> io;
  std::unique_ptr<Resource::AsyncLoader> loader;
  // Written by the loading thread, read without a lock by the rendering thread.
  std::atomic<State> state{UNLOADED};
  std::uint32_t last_used = 0;
  std::uint64_t data_size = 0;
  // In order of registration; not owned.
  std::vector<ResourceObserver *> observers;
};

// Keeps a record for every resource handed to it: where its data lives, its load state,
// when it was last used and who observes it. Resources join and leave through their
// set_manager, destructor and move constructor; every operation runs on the rendering
// thread.
class ResourceManager: private NonCopyable {
public:
  enum LoadPolicy: std::uint32_t {
    // Load as soon as the location is set.
    LOAD_AT_LOCATION,
    // Load when the resource is first used while not loaded.
    LOAD_ON_USE,
    // Load only when asked to.
    LOAD_EXPLICITLY
  };

  using ResourceLocation = GL::ResourceLocation;
  using ManagedResource = GL::ManagedResource;

  ResourceManager() = default;
  // Takes every remaining resource out of management; their observers hear
  // resource_removed.
  ~ResourceManager() override;

  void set_load_policy(LoadPolicy policy) { load_policy = policy; }
  void set_background_loading(bool background) { background_loading = background; }
  // Bytes of GPU data to keep loaded at most; 0 for no budget.
  void set_size_budget(std::uint64_t budget) { size_budget = budget; }
  void set_min_idle_frames(unsigned frames) { min_idle_frames = frames; }
  // 0 keeps idle resources loaded.
  void set_max_idle_frames(unsigned frames) { max_idle_frames = frames; }

  // A fresh record for a resource that names this manager as its own;
  // invalid_operation "ResourceManager::add_resource" otherwise, key_error when the
  // resource has one already. Called by Resource::set_manager.
  void add_resource(Resource &resource);
  // Hands the record of `from` over to `to`, which carries its manager and record
  // already; invalid_operation "ResourceManager::move_resource" otherwise. Called by the
  // resource's move constructor.
  void move_resource(Resource &from, Resource &to);
  // Finishes or abandons a load in progress, tells the observers resource_removed and
  // forgets the record. The resource keeps whatever data it has.
  void remove_resource(Resource &resource);

  // The record of a resource; key_error naming its address when it has none.
  ManagedResource &get_managed_resource(const Resource &resource);
  // Null when no location was set.
  const ResourceLocation *get_resource_location(const Resource &resource);
  void set_resource_location(Resource &resource, const ResourceLocation &location);
  void set_resource_location(Resource &resource, DataFile::Collection &collection, const std::string &name);

  void observe_resource(const Resource &resource, ResourceObserver &observer);
  void unobserve_resource(const Resource &resource, ResourceObserver &observer);

private:
  // The record under the lock; key_error when absent.
  ManagedResource &find_record(const Resource &resource);

  LoadPolicy load_policy = LOAD_ON_USE;
  bool background_loading = false;
  Mutex map_mutex;
  // Nodes keep their records in place, also when a moved resource re-keys its record.
  std::map<const Resource *, ManagedResource> records;
  std::deque<ManagedResource *> pending_queue;
  std::uint64_t total_data_size = 0;
  std::uint64_t size_budget = 0;
  std::uint32_t frame = 0;
  std::uint32_t min_idle_frames = 0;
  std::uint32_t max_idle_frames = 0;
  std::uint32_t next_age_check = 0;
};

}  // namespace Qel::GL

#endif
