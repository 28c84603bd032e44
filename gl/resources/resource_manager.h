#ifndef QEL_GL_RESOURCES_RESOURCE_MANAGER_H
#define QEL_GL_RESOURCES_RESOURCE_MANAGER_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/mutex.h"
#include "core/noncopyable.h"
#include "core/semaphore.h"
#include "core/thread.h"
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

  // Opens the location and makes the loader: resource_load_error "<name>: open failed"
  // when no source has the file, std::logic_error "no loader created" for a kind that
  // loads nothing. The state is LOADING only when both exist.
  void start_loading();
  // Runs steps while they want this thread (the rendering thread, or the loading
  // thread); true once the loader reported completion (LOAD_DONE).
  bool process(bool on_rendering_thread);
  // Frees loader and stream. Success makes the record LOADED with the resource's data
  // size and tells the observers; failure unloads the resource quietly. Returns the
  // bytes now loaded, read before any observer could drop the record.
  std::uint64_t finish_loading(bool success);
  // Drops the resource's data and tells the observers.
  void unload();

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
// thread, which also ticks the manager once per frame.
//
// It loads by its policy, either at once on the calling thread or in steps shared between
// its loading thread and tick, and unloads resources idle for too long (max_idle_frames)
// or, the stalest and largest first, while the loaded data exceeds the size budget.
//
// A fresh manager loads on use, in the background, with no size budget and no age limit;
// min_idle_frames is 1, so only a request left waiting a whole frame counts as stale.
// Frames count from 0; the first tick is frame 1.
class ResourceManager: private NonCopyable {
public:
  class LoadingThread;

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

  ResourceManager();
  // Stops the loading thread, then takes every remaining resource out of management
  // (loads in progress are finished or abandoned; observers hear resource_removed).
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
  // Finishes or abandons a load in progress (waiting while the loading thread runs one of
  // its steps), tells the observers resource_removed and forgets the record. The
  // resource keeps whatever data it has; loaded data no longer counts against the budget.
  void remove_resource(Resource &resource);

  // The record of a resource; key_error naming its address when it has none.
  ManagedResource &get_managed_resource(const Resource &resource);
  // Null when no location was set.
  const ResourceLocation *get_resource_location(const Resource &resource);
  // Replaces the location; under LOAD_AT_LOCATION the resource then loads.
  void set_resource_location(Resource &resource, const ResourceLocation &location);
  void set_resource_location(Resource &resource, DataFile::Collection &collection, const std::string &name);

  // Loads an unloaded resource: queued for the loading thread with background loading
  // (lower priorities first), otherwise completely on this thread. Nothing for one
  // queued, loading or loaded; std::runtime_error "no location" without a location.
  // The request counts as a use in this frame.
  // A load that fails on this thread leaves the resource unloaded.
  void load_resource(Resource &resource);
  // Once per draw or binding of a managed resource: no lock, no search. Unless the
  // policy is LOAD_EXPLICITLY an unloaded resource starts loading ("no location"
  // without one); the use is counted for the idle passes. Nothing for an unmanaged one.
  void resource_used(const Resource &resource);

  void observe_resource(const Resource &resource, ResourceObserver &observer);
  void unobserve_resource(const Resource &resource, ResourceObserver &observer);

  // Once per frame: finishes what the loading thread prepared (resource_load_error for a
  // load that failed there, one per tick, the rest of the tick skipped), hands queued
  // requests over (dropping them all when even the freshest went stale), then unloads
  // what idled too long or pushes the data over the budget.
  void tick();

  std::uint32_t get_frame() const { return frame; }
  std::uint64_t get_total_data_size() const { return total_data_size; }
  const std::deque<ManagedResource *> &get_pending_queue() const { return pending_queue; }

private:
  // The record under the lock; key_error when absent.
  ManagedResource &find_record(const Resource &resource);
  void load_record(ManagedResource &record);
  void load_synchronously(ManagedResource &record);
  void dispatch();
  void age_pass();
  void budget_pass();

  LoadPolicy load_policy = LOAD_ON_USE;
  bool background_loading = true;
  Mutex map_mutex;
  // Nodes keep their records in place, also when a moved resource re-keys its record.
  std::map<const Resource *, ManagedResource> records;
  std::deque<ManagedResource *> pending_queue;
  std::uint64_t total_data_size = 0;
  std::uint64_t size_budget = 0;
  std::uint32_t frame = 0;
  std::uint32_t min_idle_frames = 1;
  std::uint32_t max_idle_frames = 0;
  // 0: due at once.
  std::uint32_t next_age_check = 0;
  std::unique_ptr<LoadingThread> thread;
};

// Inline: it runs for every draw of every managed texture and mesh.
inline void ResourceManager::resource_used(const Resource &resource) {
  ManagedResource *record = resource.managed;
  if (!record)
    return;
  if (record->state == ManagedResource::UNLOADED && load_policy != LOAD_EXPLICITLY)
    load_record(*record);
  record->last_used = frame;
  if (max_idle_frames && !next_age_check)
    next_age_check = frame + max_idle_frames + 1;
}

// The background half of a resource manager: runs the steps that need no GL context on
// its own thread, while sync, called from the manager's tick, runs the ones that do,
// finishes completed loads and reports loads that failed on the thread. A load may pass
// between the two threads several times, as its loader asks. Every operation but the
// thread's body runs on the rendering thread.
class ResourceManager::LoadingThread: public Thread {
public:
  // Starts the thread, which sleeps until a record arrives.
  LoadingThread();
  // Terminates the thread unless that happened already.
  ~LoadingThread() override;

  // Starts the record's load on this thread (its exceptions pass, nothing is queued),
  // then queues it for whichever thread its first step needs.
  void add_resource(ManagedResource &record);
  // Throws the oldest load failure of the thread, if any (one per call); otherwise runs
  // every waiting rendering-thread step and finishes completed and failed loads. True
  // when it finished any. A step that throws here finishes its load as a failure and
  // leaves as resource_load_error.
  bool sync();
  // Bytes of the loads finished since the last call.
  std::uint64_t take_loaded_size();
  // Takes a record back and finishes its load (a success when it is LOAD_DONE). While
  // the thread works on it, waits in 1 ms sleeps.
  void remove_resource(ManagedResource &record);
  // Stops and joins the thread (waiting for a running step), then forgets both queues
  // without finishing their records.
  void terminate();

  // The manager hands records over only while the pending count is below the capacity,
  // which grows while the thread idles with every slot taken and shrinks (to 2 at least)
  // while more than two records wait for it.
  bool has_room() const { return pending_count < capacity; }
  std::uint32_t get_capacity() const { return capacity; }
  std::uint32_t get_pending_count() const { return pending_count; }

protected:
  void main() override;

private:
  // False while the record is the front of the load queue, which the thread works on.
  bool try_take_back(ManagedResource &record);
  void append_to_load_queue(ManagedResource &record);
  void add_loaded_size(std::uint64_t size);

  Semaphore semaphore{1};
  Mutex queue_mutex;
  std::deque<ManagedResource *> load_queue;
  std::deque<ManagedResource *> sync_queue;
  std::uint32_t capacity = 2;
  std::uint32_t pending_count = 0;
  // Oldest first.
  std::list<resource_load_error> errors;
  Mutex size_mutex;
  std::uint64_t loaded_size = 0;
  std::atomic<bool> done{false};
  bool terminated = false;
};

}  // namespace Qel::GL

#endif
