#ifndef QEL_TESTS_GL_ANIMATION_ANIMATION_HELPERS_H
#define QEL_TESTS_GL_ANIMATION_ANIMATION_HELPERS_H

#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "datafile/parser.h"
#include "io/memory.h"

#include <string>

namespace QelTest {

// A collection that knows the animation item types (".arma", ".pose", ".kframe", ".anim")
// and serves the texts given to add_file.
struct AnimationCollection {
  Qel::DataFile::Collection collection;
  Qel::DataFile::BuiltinSource source;

  AnimationCollection();
  // The text must outlive the collection (a literal).
  void add_file(const std::string &name, const char *text) { source.add_file(name, text); }
};

// Applies a data-file text, named `source` as if read from that file, through a loader.
template <typename L>
void load_text(L &loader, const std::string &text, const std::string &source = "test.txt") {
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, source);
  loader.load(parser);
}

// The message of the innermost exception a data-file load wraps, or "no error".
template <typename F>
std::string load_error(F f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

}  // namespace QelTest

#endif
