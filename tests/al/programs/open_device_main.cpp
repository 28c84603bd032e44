// Opens the default OpenAL device and prints what happened: "opened", or the error's message.
// OpenAL Soft reads its driver choice once per process, so tests that choose a driver run this.
#include "al/device.h"

#include <cstdio>
#include <stdexcept>

int main() {
  try {
    Qel::AL::Device device;
    std::puts("opened");
    return 0;
  } catch (const std::runtime_error &e) {
    std::puts(e.what());
    return 1;
  }
}
