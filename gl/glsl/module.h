#ifndef QEL_GL_GLSL_MODULE_H
#define QEL_GL_GLSL_MODULE_H

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "gl/glsl/diagnostic.h"
#include "gl/glsl/features.h"
#include "gl/glsl/source_map.h"
#include "gl/glsl/syntax.h"

namespace Qel::GL::SL {

// One stage of a shader and its syntax tree, with what the passes learn about it.
struct Stage {
  enum Type : std::uint32_t { SHARED, VERTEX, TESS_CONTROL, TESS_EVAL, GEOMETRY, FRAGMENT, COMPUTE };

  explicit Stage(Type type);
  // A copy has its own tree (cloned statements, no block variables); its name maps still
  // refer to the original's declarations until resolution rebuilds them.
  Stage(const Stage &) = default;

  // "shared", "vertex", "tess_control", "tess_eval", "geometry", "fragment", "compute";
  // the type must be one of those seven.
  static const char *get_stage_name(Type type);

  Type type;
  // The stage before this one in its module; null for the shared and the first stage.
  Stage *previous = nullptr;
  // The root of the tree; it has no parent.
  Block content;
  NameMap<TypeDeclaration *> types;
  // Each block instance under "<interface> <block name>" and under its instance name.
  NameMap<VariableDeclaration *> interface_blocks;
  // Keyed by name followed by signature.
  NameMap<FunctionDeclaration *> functions;
  std::map<std::string, std::int32_t> locations;
  std::map<std::string, std::int32_t> texture_bindings;
  std::map<std::string, std::int32_t> uniform_block_bindings;
  std::uint32_t n_clip_distances = 0;
  Features required_features;
  // In the order they were added.
  std::vector<Diagnostic> diagnostics;
};

// A parsed source: the declarations shared by all stages and the stages it defines.
struct Module {
  Module();

  SourceMap source_map;
  Stage shared;
  // A list, so stages keep their addresses as others are added: they point at each other.
  std::list<Stage> stages;
};

}  // namespace Qel::GL::SL

#endif
