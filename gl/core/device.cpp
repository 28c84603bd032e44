#include "gl/core/device.h"

#include "gl/backends/opengl/extension.h"
#include "gl/backends/opengl/pipeline_state.h"
#include "gl/except.h"

namespace Qel::GL {

Device *Device::current = nullptr;

Device::Device(Graphics::Window &window):
  Device(window, create_default_options())
{ }

Device::Device(Graphics::Window &window, const Graphics::GLOptions &options):
  OpenGLDevice(window, options)
{
  // Current before the information is filled: the extension tests read this device.
  current = this;
  info.api = get_backend_api();
  try {
    fill_info(info);
  } catch (...) {
    if (current == this)
      current = nullptr;
    throw;
  }
}

Device::~Device() {
  // A state applied here must not reach back into a device that no longer exists.
  OpenGLPipelineState::forget_last(*this);
  if (current == this)
    current = nullptr;
}

Device &Device::get_current() {
  if (!current)
    throw invalid_operation("no current device");
  return *current;
}

}  // namespace Qel::GL
