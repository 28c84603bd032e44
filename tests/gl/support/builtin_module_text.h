#ifndef QEL_TESTS_GL_SUPPORT_BUILTIN_MODULE_TEXT_H
#define QEL_TESTS_GL_SUPPORT_BUILTIN_MODULE_TEXT_H

// The text of a file of the renderer's built-in library. Header-only: the support objects
// are built without the resource layer's dependencies.

#include <memory>
#include <string>
#include "gl/resources/resources.h"
#include "io/base.h"

namespace QelTest {

inline std::string builtin_module_text(const std::string &name) {
  const std::unique_ptr<Qel::IO::Seekable> io(Qel::GL::Resources::get_builtins().open(name));
  std::string text;
  char buffer[4096];
  while (std::size_t n = io->do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

}  // namespace QelTest

#endif
