// Mesa writes its shader cache from a thread of its own, which can still be at work when a
// test ends; the leak checker's tracer then crashes reading that thread. GL test programs
// (and the reruns they start) therefore run without the cache, which also keeps them from
// writing into the home directory.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool shader_cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

}  // namespace
