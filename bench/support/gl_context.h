#ifndef QEL_BENCH_SUPPORT_GL_CONTEXT_H
#define QEL_BENCH_SUPPORT_GL_CONTEXT_H

// The window and OpenGL 4.5 core-profile device a GL benchmark draws with, made at the
// first use and kept for the program's run.

#include "gl/backends/opengl/extension.h"
#include "gl/core/device.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace QelBench {

struct GLContext {
  Qel::Graphics::Display display;
  Qel::Graphics::Window window{display, 64, 64};
  Qel::GL::Device device{window, options()};

  static Qel::Graphics::GLOptions options() {
    Qel::Graphics::GLOptions o;
    o.core_profile = true;
    o.gl_version = Qel::Graphics::GLVersion(4, 5);
    return o;
  }
};

inline GLContext &gl_context() {
  static GLContext context;
  return context;
}

// A GL entry point the back end does not wrap, for the bare peer.
template <typename F>
F gl_entry(const char *name) {
  return reinterpret_cast<F>(Qel::GL::get_proc_address(name));
}

}  // namespace QelBench

#endif
