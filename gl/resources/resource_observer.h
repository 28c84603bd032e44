#ifndef QEL_GL_RESOURCES_RESOURCE_OBSERVER_H
#define QEL_GL_RESOURCES_RESOURCE_OBSERVER_H

namespace Qel::GL {

class Resource;

// Hears what a resource manager does to a resource it manages. Observers register per
// resource with the manager; every call comes on the rendering thread.
class ResourceObserver {
public:
  virtual ~ResourceObserver();

  // Loading finished; the resource's data size is known.
  virtual void resource_loaded(Resource &) {}
  // The manager dropped the data (stale or over its budget).
  virtual void resource_unloaded(Resource &) {}
  // The resource leaves the manager, which forgets the observer with it: stop using it.
  virtual void resource_removed(Resource &) {}
};

}  // namespace Qel::GL

#endif
