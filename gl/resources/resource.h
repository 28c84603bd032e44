#ifndef QEL_GL_RESOURCES_RESOURCE_H
#define QEL_GL_RESOURCES_RESOURCE_H

#include <cstdint>
#include "core/noncopyable.h"

namespace Qel::IO {
class Seekable;
}

namespace Qel::GL {

class Resources;
class ResourceManager;

// Base of the GPU objects whose data can be loaded later and dropped again: textures and
// meshes. A resource without a manager is filled by its own loader and counts as loaded
// all the time; no manager exists yet, so every resource is such a one.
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
  Resource(Resource &&) noexcept { }

  virtual int get_load_priority() const { return 0; }
  // A loader reading from io, owned by the caller; null for kinds that load nothing.
  virtual AsyncLoader *load(IO::Seekable &io, const Resources *resources) = 0;
  virtual bool is_loaded() const { return true; }
  // Bytes of GPU data; 0 when the kind cannot tell.
  virtual std::uint64_t get_data_size() const = 0;
  // Frees the GPU data; the object stays usable for a later load.
  virtual void unload() = 0;
};

}  // namespace Qel::GL

#endif
