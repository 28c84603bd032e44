// Mesa's shader cache would write into the home directory: GL test programs (and the reruns
// they start) run without it.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool shader_cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

}  // namespace
