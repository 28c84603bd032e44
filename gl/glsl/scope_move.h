#ifndef QEL_GL_GLSL_SCOPE_MOVE_H
#define QEL_GL_GLSL_SCOPE_MOVE_H

#include <list>

#include "core/refptr.h"
#include "gl/glsl/module.h"
#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// Moves all statements of a block into another block, in front of a position there. A
// moved declaration whose name the target or any scope around it already knows (a
// function, a type or an anonymous block's member among them) is renamed with its
// references, so that it neither hides an outer name from the statements after it nor
// clashes with a declaration of the target.
void move_into_scope(const Stage &stage, Block &from, Block &to, std::list<RefPtr<Statement>>::iterator position);

}  // namespace Qel::GL::SL

#endif
