#ifndef QEL_GL_GLSL_SOURCE_MAP_H
#define QEL_GL_GLSL_SOURCE_MAP_H

#include <cstdint>
#include <string>
#include <vector>

namespace Qel::GL::SL {

// Names the source texts of a module by their source index, and turns the indices in an
// OpenGL driver's compile log back into those names. Indices are small and consecutive;
// an index without a name reads as the empty string.
class SourceMap {
public:
  // A second call for the same index replaces the name.
  void set_name(unsigned index, const std::string &name);
  // Takes every named index of the other map; its unnamed ones overwrite nothing.
  void merge_from(const SourceMap &other);
  const std::string &get_name(unsigned index) const;

  // Rewrites the lines "<index>(<line>) : <message>" and "ERROR: <index>:<line>: <message>"
  // to "<name>:<line>: <message>" ("<unknown>" for an index without a name) and copies
  // every other line, each ending in '\n'. Empty lines are dropped.
  std::string translate_errors(const std::string &log) const;

  unsigned get_base_index() const { return base_index; }
  // Entry i names source index get_base_index() + i.
  const std::vector<std::string> &get_source_names() const { return source_names; }

private:
  std::uint32_t base_index = 0;
  std::vector<std::string> source_names;
};

}  // namespace Qel::GL::SL

#endif
