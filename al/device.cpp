/*
 * Opens an OpenAL output device, either by name or the default one, and closes it when the object
 * goes.
 */
#include "al/device.h"

#include <AL/alc.h>

#include <stdexcept>

namespace Qel::AL {

namespace {

void *open_device(const char *name) {
  ALCdevice *device = alcOpenDevice(name);
  if (!device)
    throw std::runtime_error("Couldn't get OpenAL device");
  return device;
}

}  // namespace

// A null name asks OpenAL for its default device.
Device::Device() : device(open_device(nullptr)) {}

Device::Device(const std::string &name) : device(open_device(name.c_str())) {}

Device::~Device() { alcCloseDevice(static_cast<ALCdevice *>(device)); }

}  // namespace Qel::AL
