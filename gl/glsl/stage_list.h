#ifndef QEL_GL_GLSL_STAGE_LIST_H
#define QEL_GL_GLSL_STAGE_LIST_H

#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// Keeping a module's stage list in stage order with each stage's previous link pointing
// at the stage before it in the list.

// The module's first stage of the type, made empty and linked in at its place in the
// order when the module has none; the shared stage for SHARED.
Stage &get_or_insert_stage(Module &module, Stage::Type type);
// Removes every stage whose functions map is empty, relinking those that stay.
void drop_empty_stages(Module &module);

}  // namespace Qel::GL::SL

#endif
