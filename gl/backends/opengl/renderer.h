#ifndef QEL_GL_BACKENDS_OPENGL_RENDERER_H
#define QEL_GL_BACKENDS_OPENGL_RENDERER_H

#include "gl/backends/opengl/commands.h"

namespace Qel::GL {

// The GL half of a renderer: its commands.
class OpenGLRenderer {
public:
  // Withdraws the state, which resets what applied states set, so that the next frame
  // starts from a device with no recorded state.
  void end() { commands.use_pipeline(nullptr); }

protected:
  OpenGLCommands commands;
};

}  // namespace Qel::GL

#endif
