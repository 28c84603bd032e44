#ifndef QEL_AL_DEVICE_H
#define QEL_AL_DEVICE_H

#include "core/noncopyable.h"

#include <string>

namespace Qel::AL {

// An open OpenAL output device. std::runtime_error "Couldn't get OpenAL device" when it
// cannot be opened.
class Device : private NonCopyable {
public:
  // The default device.
  Device();
  explicit Device(const std::string &name);
  ~Device();

private:
  friend class Context;

  // The ALCdevice, opaque here so that no OpenAL header leaks into its users.
  void *device;
};

}  // namespace Qel::AL

#endif
