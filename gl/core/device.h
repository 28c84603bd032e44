#ifndef QEL_GL_CORE_DEVICE_H
#define QEL_GL_CORE_DEVICE_H

#include "gl/backends/opengl/device.h"
#include "gl/core/device_info.h"

namespace Qel::GL {

// The graphics device: the GL context on a window and what the driver offers. One
// device is the current one, reached through get_current by every object that needs a
// limit or the binding record; a new device becomes current in place of the one before.
// It can be neither copied nor moved, since the current-device pointer holds its address.
class Device: public OpenGLDevice {
public:
  // With the back end's default options.
  explicit Device(Graphics::Window &);
  // Errors of the back end's queries leave no device current.
  Device(Graphics::Window &, const Graphics::GLOptions &);
  ~Device() override;

  // invalid_operation "no current device" when there is none.
  static Device &get_current();
  // The current device or null, for destructors: without a device the context and every
  // name in it are gone, so there is nothing left to delete.
  static Device *find_current() noexcept { return current; }

  const DeviceInfo &get_info() const { return info; }

private:
  DeviceInfo info;

  static Device *current;
};

}  // namespace Qel::GL

#endif
