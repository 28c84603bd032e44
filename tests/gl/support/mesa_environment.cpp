// Mesa works from threads of its own: the shader cache's writer and llvmpipe's rasterizer
// threads. Under load, one of them at work as a test program exits crashes the leak
// checker's tracer, which reads every thread. GL test programs (and the reruns they start)
// therefore run without the cache, which also keeps them from writing into the home
// directory, and rasterize on the calling thread, which also keeps parallel test runs from
// oversubscribing the machine.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool shader_cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;
[[maybe_unused]] const bool rasterizer_threads_off = setenv("LP_NUM_THREADS", "0", 0) == 0;

}  // namespace
