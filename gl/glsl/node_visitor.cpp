/*
 * Gives the visitor's virtual destructor a single out-of-line definition.
 */
#include "gl/glsl/node_visitor.h"

namespace Qel::GL::SL {

NodeVisitor::~NodeVisitor() = default;

}  // namespace Qel::GL::SL
