#ifndef QEL_GL_RESOURCES_RESOURCE_H
#define QEL_GL_RESOURCES_RESOURCE_H

#include <cstdint>
#include "core/noncopyable.h"

namespace Qel::IO {
class Seekable;
}

namespace Qel::GL {

class ManagedResource;
class Resources;
class ResourceManager;

// Base of the GPU objects whose data can be loaded later and dropped again: textures and
// meshes. A resource without a manager is filled by its own loader and counts as loaded
// all the time; one handed to a ResourceManager is loaded and unloaded by it.
class Resource: public NonCopyable {
public:
  // Loads a resource in steps, alternating between steps that only read and decode and
  // steps that touch GL objects (needs_sync) on the thread that owns the context.
  class AsyncLoader {
  public:
    virtual ~AsyncLoader();
    virtual bool needs_sync() const = 0;
    // Runs the next step; true when loading is complete.
    virtual bool process() = 0;
  };

  Resource() = default;
  // The manager's record goes over to the new object; the old one is left unmanaged.
  Resource(Resource &&other);
  // Leaves the manager, whose observers hear resource_removed. A kind whose loads can be
  // in progress leaves it in its own destructor, while it can still be unloaded.
  ~Resource() override;

  // Moves the resource into, between or out of management. The old manager forgets it
  // (its observers hear resource_removed; loaded data stays); a new one starts a fresh
  // record without a location, also when it is the same manager.
  void set_manager(ResourceManager *manager);
  ResourceManager *get_manager() const { return manager; }

  virtual int get_load_priority() const { return 0; }
  // A loader reading from io, owned by the caller; null for kinds that load nothing.
  virtual AsyncLoader *load(IO::Seekable &io, const Resources *resources) = 0;
  // Always for an unmanaged resource; for a managed one, when its manager loaded it.
  virtual bool is_loaded() const;
  // Bytes of GPU data; 0 when the kind cannot tell.
  virtual std::uint64_t get_data_size() const = 0;
  // Frees the GPU data; the object stays usable for a later load.
  virtual void unload() = 0;

private:
  ResourceManager *manager = nullptr;
  // The manager's record of this object, kept so that per-frame calls need no search and
  // no lock; non-null exactly when manager is.
  ManagedResource *managed = nullptr;

  friend class ResourceManager;
};

}  // namespace Qel::GL

#endif
