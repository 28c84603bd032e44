#ifndef QEL_TESTS_GL_MATERIALS_LIGHT_HELPERS_H
#define QEL_TESTS_GL_MATERIALS_LIGHT_HELPERS_H

#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "datafile/parser.h"
#include "gl/materials/program_data.h"
#include "io/memory.h"
#include "tests/support/data_file_text.h"

#include <string>
#include <vector>

namespace QelTest {

// A stored uniform as read back: its element type and its values, floats or ints as the
// type says. An absent uniform has type 0 and no values.
struct StoredUniform {
  unsigned type = 0;
  std::vector<float> floats;
  std::vector<int> ints;
};
StoredUniform stored(const Qel::GL::ProgramData &data, const std::string &name);

// A collection that knows the light kinds as items handed out as Light too, and lightings
// (".lightn"), and serves the texts given to add_file.
struct LightCollection {
  Qel::DataFile::Collection collection;
  Qel::DataFile::BuiltinSource source;

  LightCollection();
  // The text must outlive the collection (a literal).
  void add_file(const std::string &name, const char *text) { source.add_file(name, text); }
};

}  // namespace QelTest

#endif
