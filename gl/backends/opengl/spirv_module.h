#ifndef QEL_GL_BACKENDS_OPENGL_SPIRV_MODULE_H
#define QEL_GL_BACKENDS_OPENGL_SPIRV_MODULE_H

#include "core/noncopyable.h"

namespace Qel::GL {

// The GL half of a SPIR-V module: the driver takes the words as they are, so it holds
// nothing.
class OpenGLSpirVModule: public NonCopyable { };

}  // namespace Qel::GL

#endif
