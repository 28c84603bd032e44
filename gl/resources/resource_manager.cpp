#include "gl/resources/resource_manager.h"

#include <algorithm>
#include <typeinfo>
#include "core/demangle.h"
#include "core/except.h"
#include "gl/except.h"
#include "gl/resources/resource_observer.h"
#include "io/base.h"

namespace Qel::GL {

namespace {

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

void ManagedResource::add_observer(ResourceObserver &observer) {
  if (std::find(observers.begin(), observers.end(), &observer) == observers.end())
    observers.push_back(&observer);
}

void ManagedResource::remove_observer(ResourceObserver &observer) {
  std::erase(observers, &observer);
}

ResourceManager::~ResourceManager() {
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
  if (record.state == ManagedResource::QUEUED)
    std::erase(pending_queue, &record);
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
  MutexLock lock(map_mutex);
  find_record(resource).location = location;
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

ManagedResource &ResourceManager::find_record(const Resource &resource) {
  auto i = records.find(&resource);
  if (i == records.end())
    throw key_error(&resource);
  return i->second;
}

}  // namespace Qel::GL
