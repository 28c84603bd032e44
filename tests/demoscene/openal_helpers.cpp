#include <cstdlib>

namespace {

// OpenAL Soft takes its driver from the environment when first used: the null driver mixes
// without a sound card. Set before main, so before any test opens a device.
const bool null_driver = [] { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();

}  // namespace
