/*
 * Maintains a resource's link to a ResourceManager. set_manager registers the resource and caches
 * its record, move construction has the manager transfer the record to the new object, and
 * destruction removes it from the manager.
 */
#include "gl/resources/resource.h"

#include <utility>
#include "gl/resources/resource_manager.h"

namespace Qel::GL {

Resource::AsyncLoader::~AsyncLoader() = default;

Resource::Resource(Resource &&other):
  NonCopyable(),
  manager(other.manager),
  managed(other.managed)
{
  if (manager) {
    manager->move_resource(other, *this);
    // The record pointer is looked up again for this object after the manager has moved it over.
    managed = &manager->get_managed_resource(*this);
  }
  other.manager = nullptr;
  other.managed = nullptr;
}

Resource::~Resource() {
  if (manager)
    manager->remove_resource(*this);
}

void Resource::set_manager(ResourceManager *new_manager) {
  if (manager) {
    manager->remove_resource(*this);
    manager = nullptr;
    managed = nullptr;
  }
  if (!new_manager)
    return;
  // The manager checks that the resource names it before it makes the record.
  manager = new_manager;
  try {
    manager->add_resource(*this);
  } catch (...) {
    // Resetting manager on a failed add keeps manager and managed null together.
    manager = nullptr;
    throw;
  }
  managed = &manager->get_managed_resource(*this);
}

// An unmanaged resource counts as loaded. A managed one counts as loaded only once its record
// reaches LOADED.
bool Resource::is_loaded() const {
  if (!manager)
    return true;
  return managed && managed->state == ManagedResource::LOADED;
}

}  // namespace Qel::GL
