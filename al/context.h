#ifndef QEL_AL_CONTEXT_H
#define QEL_AL_CONTEXT_H

#include "core/noncopyable.h"

namespace Qel::AL {

class Device;

// An OpenAL context on a device, made current for the whole process when created.
// Destroy it before its device. std::runtime_error "Couldn't create OpenAL context" on failure.
class Context : private NonCopyable {
public:
  explicit Context(Device &device);
  ~Context();

private:
  // The ALCcontext, opaque as the device is.
  void *context;
};

}  // namespace Qel::AL

#endif
