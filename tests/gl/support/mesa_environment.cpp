// Mesa works from threads of its own. Its shader cache's writer, still at work when a test
// ends, and under load some driver thread as the leak checker stops the world, crash the
// checker's tracer (signal 11, after every test passed). GL test programs (and the reruns
// they start) therefore run without the cache, which also keeps them from writing into the
// home directory, and without the leak check; address and undefined-behaviour checks stay.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool shader_cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options() {
  return "detect_leaks=0";
}
#endif
