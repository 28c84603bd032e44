#ifndef QEL_TESTS_GL_GLSL_SYNTAX_HELPERS_H
#define QEL_TESTS_GL_GLSL_SYNTAX_HELPERS_H

#include <string>

#include "core/refptr.h"
#include "gl/glsl/syntax.h"

namespace QelTest {

template <typename T>
Qel::RefPtr<T> make() {
  return Qel::RefPtr<T>(new T);
}

// The class of a node as its visit reports it.
std::string class_name(Qel::GL::SL::Node &node);

}  // namespace QelTest

#endif
