#ifndef QEL_TESTS_GL_ANIMATION_ANIMATION_HELPERS_H
#define QEL_TESTS_GL_ANIMATION_ANIMATION_HELPERS_H

#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "datafile/parser.h"
#include "io/memory.h"
#include "tests/support/data_file_text.h"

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

}  // namespace QelTest

#endif
