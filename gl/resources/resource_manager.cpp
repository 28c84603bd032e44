#include "gl/resources/resource_manager.h"

#include <algorithm>
#include <typeinfo>
#include "core/demangle.h"
#include "core/except.h"
#include "datafile/collection.h"
#include "gl/except.h"
#include "gl/resources/resource_observer.h"
#include "gl/resources/resources.h"
#include "io/base.h"

namespace Qel::GL {

namespace {

// A load was started, and the loading thread's queues may hold the record.
bool is_in_flight(const ManagedResource &record) {
  const ManagedResource::State state = record.state;
  return record.loader &&
         (state == ManagedResource::LOADING || state == ManagedResource::LOAD_DONE ||
          state == ManagedResource::LOAD_FAILED);
}

std::string exception_type_name(const std::exception &error) {
  // GCC marks the names of types local to a translation unit with a leading '*'.
  const char *name = typeid(error).name();
  if (*name == '*')
    ++name;
  return Debug::demangle(name);
}

}  // namespace

resource_load_error::resource_load_error(const std::string &name, const std::string &message):
  std::runtime_error(name + ": " + message)
{ }

resource_load_error::resource_load_error(const std::string &name, const std::exception &error):
  std::runtime_error(name + ": " + exception_type_name(error) + ": " + error.what())
{ }

resource_load_error::~resource_load_error() = default;

ManagedResource::ManagedResource(Resource &r):
  resource(&r),
  load_priority(r.get_load_priority())
{ }

ManagedResource::~ManagedResource() = default;

void ManagedResource::start_loading() {
  if (!location.collection)
    throw std::runtime_error("no location");
  std::unique_ptr<IO::Seekable> stream(location.collection->open_raw(location.name));
  if (!stream)
    throw resource_load_error(location.name, "open failed");
  const auto *resources = dynamic_cast<const Resources *>(location.collection);
  std::unique_ptr<Resource::AsyncLoader> new_loader(resource->load(*stream, resources));
  if (!new_loader)
    throw std::logic_error("no loader created");
  io = std::move(stream);
  loader = std::move(new_loader);
  state = LOADING;
}

bool ManagedResource::process(bool on_rendering_thread) {
  while (state != LOAD_DONE) {
    if (loader->needs_sync() != on_rendering_thread)
      return false;
    if (loader->process())
      state = LOAD_DONE;
  }
  return true;
}

std::uint64_t ManagedResource::finish_loading(bool success) {
  // The loader may read the stream until it goes.
  loader.reset();
  io.reset();
  if (!success) {
    resource->unload();
    state = UNLOADED;
    return 0;
  }
  state = LOADED;
  data_size = resource->get_data_size();
  const std::uint64_t size = data_size;
  // A copy: an observer may unobserve itself, or drop the resource, while it hears.
  const std::vector<ResourceObserver *> listeners = observers;
  Resource &loaded = *resource;
  for (ResourceObserver *observer: listeners)
    observer->resource_loaded(loaded);
  return size;
}

void ManagedResource::unload() {
  resource->unload();
  state = UNLOADED;
  const std::vector<ResourceObserver *> listeners = observers;
  for (ResourceObserver *observer: listeners)
    observer->resource_unloaded(*resource);
}

void ManagedResource::add_observer(ResourceObserver &observer) {
  if (std::find(observers.begin(), observers.end(), &observer) == observers.end())
    observers.push_back(&observer);
}

void ManagedResource::remove_observer(ResourceObserver &observer) {
  std::erase(observers, &observer);
}

ResourceManager::ResourceManager():
  thread(std::make_unique<LoadingThread>())
{ }

ResourceManager::~ResourceManager() {
  // The thread first: records it still holds are then finished here, on this thread.
  thread->terminate();
  // Each resource erases its own record as it leaves.
  while (!records.empty())
    records.begin()->second.resource->set_manager(nullptr);
}

void ResourceManager::add_resource(Resource &resource) {
  if (resource.manager != this)
    throw invalid_operation("ResourceManager::add_resource");
  MutexLock lock(map_mutex);
  if (records.count(&resource))
    throw key_error(static_cast<const Resource *>(&resource));
  records.emplace(std::piecewise_construct, std::forward_as_tuple(&resource), std::forward_as_tuple(resource));
}

void ResourceManager::move_resource(Resource &from, Resource &to) {
  if (to.manager != this || to.managed != from.managed)
    throw invalid_operation("ResourceManager::move_resource");
  // A loader fills the object it was made for, which is about to be emptied: settle the
  // load first. Finished data moves with the object; anything else loads again later.
  ManagedResource &record = get_managed_resource(from);
  if (is_in_flight(record)) {
    thread->remove_resource(record);
    total_data_size += thread->take_loaded_size();
  }
  MutexLock lock(map_mutex);
  if (records.count(&to))
    throw key_error(static_cast<const Resource *>(&to));
  auto node = records.extract(&from);
  if (node.empty())
    throw key_error(static_cast<const Resource *>(&from));
  node.key() = &to;
  node.mapped().resource = &to;
  records.insert(std::move(node));
}

void ResourceManager::remove_resource(Resource &resource) {
  ManagedResource &record = get_managed_resource(resource);
  switch (record.state) {
  case ManagedResource::QUEUED:
    std::erase(pending_queue, &record);
    record.state = ManagedResource::UNLOADED;
    break;
  default:
    if (is_in_flight(record)) {
      thread->remove_resource(record);
      total_data_size += thread->take_loaded_size();
    }
    break;
  }
  // What leaves the manager no longer counts against its budget.
  if (record.state == ManagedResource::LOADED)
    total_data_size -= std::min(total_data_size, record.data_size);
  // A copy: an observer may unobserve itself while it hears of the removal.
  const std::vector<ResourceObserver *> observers = record.observers;
  for (ResourceObserver *observer: observers)
    observer->resource_removed(resource);
  MutexLock lock(map_mutex);
  if (!records.erase(&resource))
    throw key_error(static_cast<const Resource *>(&resource));
}

ManagedResource &ResourceManager::get_managed_resource(const Resource &resource) {
  MutexLock lock(map_mutex);
  return find_record(resource);
}

const ResourceLocation *ResourceManager::get_resource_location(const Resource &resource) {
  const ManagedResource &record = get_managed_resource(resource);
  return record.location.collection ? &record.location : nullptr;
}

void ResourceManager::set_resource_location(Resource &resource, const ResourceLocation &location) {
  {
    MutexLock lock(map_mutex);
    find_record(resource).location = location;
  }
  if (load_policy == LOAD_AT_LOCATION)
    load_resource(resource);
}

void ResourceManager::set_resource_location(Resource &resource, DataFile::Collection &collection,
                                            const std::string &name) {
  set_resource_location(resource, ResourceLocation{&collection, name});
}

void ResourceManager::observe_resource(const Resource &resource, ResourceObserver &observer) {
  get_managed_resource(resource).add_observer(observer);
}

void ResourceManager::unobserve_resource(const Resource &resource, ResourceObserver &observer) {
  get_managed_resource(resource).remove_observer(observer);
}

void ResourceManager::load_resource(Resource &resource) {
  load_record(get_managed_resource(resource));
}

void ResourceManager::tick() {
  ++frame;
  const std::uint32_t age_check = next_age_check;
  bool finished;
  try {
    finished = thread->sync();
  } catch (...) {
    // Loads finished before the failure count all the same.
    total_data_size += thread->take_loaded_size();
    throw;
  }
  total_data_size += thread->take_loaded_size();
  if (thread->has_room() && !pending_queue.empty())
    dispatch();
  if (!finished && frame < age_check)
    return;

  MutexLock lock(map_mutex);
  if (max_idle_frames && frame >= next_age_check)
    age_pass();
  if (size_budget)
    budget_pass();
}

ManagedResource &ResourceManager::find_record(const Resource &resource) {
  auto i = records.find(&resource);
  if (i == records.end())
    throw key_error(&resource);
  return i->second;
}

void ResourceManager::load_record(ManagedResource &record) {
  if (!record.location.collection)
    throw std::runtime_error("no location");
  // Whoever asks wants it now; counted from its last use, a request made long after it
  // would be dropped as stale at its first dispatch.
  record.last_used = frame;
  if (record.state != ManagedResource::UNLOADED)
    return;
  if (!background_loading) {
    load_synchronously(record);
    return;
  }
  record.state = ManagedResource::QUEUED;
  // Lower priorities first; equal ones keep their order of arrival.
  auto after = std::find_if(pending_queue.begin(), pending_queue.end(), [&](const ManagedResource *queued) {
    return queued->load_priority > record.load_priority;
  });
  pending_queue.insert(after, &record);
}

void ResourceManager::load_synchronously(ManagedResource &record) {
  record.start_loading();
  try {
    // Every step on this thread, whichever thread it asks for.
    while (!record.loader->process()) { }
  } catch (...) {
    // Otherwise the record would stay LOADING with its loader, and never load again.
    record.finish_loading(false);
    throw;
  }
  record.state = ManagedResource::LOAD_DONE;
  total_data_size += record.finish_loading(true);
}

void ResourceManager::dispatch() {
  std::stable_sort(pending_queue.begin(), pending_queue.end(), [](const ManagedResource *a, const ManagedResource *b) {
    return a->last_used > b->last_used;
  });
  if (std::uint64_t{pending_queue.front()->last_used} + min_idle_frames < frame) {
    // Nobody wanted even the freshest request lately: they load again on their next use.
    for (ManagedResource *record: pending_queue)
      record->state = ManagedResource::UNLOADED;
    pending_queue.clear();
    return;
  }
  while (thread->has_room() && !pending_queue.empty()) {
    ManagedResource &record = *pending_queue.front();
    pending_queue.pop_front();
    try {
      thread->add_resource(record);
    } catch (...) {
      // It has left the queue: unless it is unloaded, no later use would load it.
      record.state = ManagedResource::UNLOADED;
      throw;
    }
  }
}

void ResourceManager::age_pass() {
  for (auto &[resource, record]: records) {
    if (record.state == ManagedResource::LOADED && frame - record.last_used > max_idle_frames) {
      record.unload();
      total_data_size -= std::min(total_data_size, record.data_size);
    }
  }
  // The next pass is due when the oldest loaded resource can have gone stale.
  std::uint32_t oldest = frame;
  for (const auto &[resource, record]: records)
    if (record.state == ManagedResource::LOADED)
      oldest = std::min(oldest, record.last_used);
  next_age_check = oldest < frame ? oldest + max_idle_frames : 0;
}

void ResourceManager::budget_pass() {
  while (total_data_size > size_budget) {
    ManagedResource *victim = nullptr;
    std::uint64_t victim_score = 0;
    for (auto &[resource, record]: records) {
      const std::uint32_t idle = frame - record.last_used;
      if (record.state != ManagedResource::LOADED || idle <= min_idle_frames)
        continue;
      const std::uint64_t score = std::uint64_t{idle} * record.data_size;
      if (!victim || score > victim_score) {
        victim = &record;
        victim_score = score;
      }
    }
    if (!victim)
      return;
    victim->unload();
    total_data_size -= std::min(total_data_size, victim->data_size);
  }
}

}  // namespace Qel::GL
