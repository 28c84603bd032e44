#ifndef QEL_GRAPHICS_X11_GL_CONTEXT_PRIVATE_H
#define QEL_GRAPHICS_X11_GL_CONTEXT_PRIVATE_H

#include <GL/glx.h>
#include "graphics/gl_context.h"

namespace Qel::Graphics {

struct GLContext::Private {
  GLXContext context = nullptr;
  ::Window subwindow = 0;     // child of the window, of the context's visual
  GLXWindow glx_window = 0;   // 0 before GLX 1.3
  Colormap colormap = 0;
};

}  // namespace Qel::Graphics

#endif
