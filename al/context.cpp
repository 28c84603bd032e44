/*
 * Creates an OpenAL context on an opened device, makes it current, and destroys it along with the
 * object.
 */
#include "al/context.h"

#include "al/device.h"

#include <AL/alc.h>

#include <stdexcept>

namespace Qel::AL {

// A null attribute list asks OpenAL for its defaults.
Context::Context(Device &device) : context(alcCreateContext(static_cast<ALCdevice *>(device.device), nullptr)) {
  if (!context)
    throw std::runtime_error("Couldn't create OpenAL context");
  alcMakeContextCurrent(static_cast<ALCcontext *>(context));
}

Context::~Context() { alcDestroyContext(static_cast<ALCcontext *>(context)); }

}  // namespace Qel::AL
