#ifndef QEL_GL_GLSL_COMPILER_H
#define QEL_GL_GLSL_COMPILER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/optimize_loop.h"

namespace Qel::IO {
class Base;
}

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL::SL {

class ModuleCache;

// The shading-language compiler: one source (with the modules it imports) compiled for
// one target. Load a source, optionally give specialization values, compile in a mode,
// then read the results. The getters that need a compiled module throw
// Qel::GL::invalid_operation "Compiler::<getter>" until a compile has succeeded.
class Compiler {
public:
  enum Mode : std::int32_t {
    // The combined text of a module, compiled again later for a program.
    MODULE,
    // Per-stage GLSL for the OpenGL driver; the only mode taking specialization values.
    PROGRAM,
    SPIRV
  };

  explicit Compiler(const Features &features);
  Compiler(const Compiler &) = delete;
  Compiler &operator=(const Compiler &) = delete;
  ~Compiler();

  // Loads a source, dropping any loaded before; imports come from the renderer's built-in
  // texts. Parse errors and missing imports pass through, leaving an empty module.
  void set_source(const std::string &text, const std::string &name);
  // The same from a stream; imports come from the collection, or the built-in texts
  // without one.
  void load_source(IO::Base &input, DataFile::Collection *resources, const std::string &name);
  void load_source(IO::Base &input, const std::string &name);
  // Values for specialization constants by name, used by the next compile, which must
  // then be in mode PROGRAM.
  void specialize(const std::map<std::string, std::int32_t> &values);
  // Runs the whole pipeline. A source whose stages hold errors, or that needs what the
  // target lacks, throws invalid_shader_source with every diagnostic, one
  // "name:line: message" line each; the module keeps the diagnostics in its stages.
  void compile(Mode mode);

  // The merged module before compile; the compiled module after.
  Module *get_module() { return module.get(); }
  // Every stage's GLSL behind a "#pragma QEL stage(<name>)" line, after one
  // "#pragma QEL source(<index>, \"<name>\")" line per source: a text that compiles again
  // to the same module, source names included.
  std::string get_combined_glsl() const;
  // Qel::key_error with the stage's name when the module has no stage of the type.
  std::string get_stage_glsl(Stage::Type type) const;
  // The whole module as one SPIR-V module, after a compile in mode SPIRV; no words when
  // no stage is left (a module of shared declarations, or one whose stages were all
  // optimised away).
  std::vector<std::uint32_t> get_combined_spirv();
  // The types of the module's stages in stage order; empty before a source is loaded.
  std::vector<Stage::Type> get_stages() const;
  const std::map<std::string, std::int32_t> &get_vertex_attributes() const;
  const std::map<std::string, std::int32_t> &get_fragment_outputs() const;
  // Of all stages; where stages disagree, the first in stage order wins.
  const std::map<std::string, std::int32_t> &get_texture_bindings() const;
  const std::map<std::string, std::int32_t> &get_uniform_block_bindings() const;
  // Of the vertex stage; 0 without one.
  std::uint32_t get_n_clip_distances() const;
  // The tree of the stage as text. Qel::key_error with the stage's name when the module
  // has no stage of the type; works before compile too.
  std::string get_stage_dump(Stage::Type type, bool use_colors) const;

private:
  void clear();
  template <typename Input>
  void load(Input &input, DataFile::Collection *resources, const std::string &name);
  void append_module(const Module &source, ModuleCache &cache);
  void import_module(const std::string &name, ModuleCache &cache);
  void append_stage(const Stage &source);

  void generate(Stage &stage);
  void validate(Stage &stage);
  bool check_errors(Stage &stage);
  OptimizeResult optimize(Stage &stage);
  void finalize(Stage &stage, Mode mode);
  std::string get_diagnostics() const;

  void require_compiled(const char *operation) const;
  // The first stage of the type; null when there is none.
  const Stage *find_stage(Stage::Type type) const;
  const Stage &get_stage(Stage::Type type) const;

  Features features;
  std::unique_ptr<Module> module;
  // The main source and each module merged into module, in merging order.
  std::vector<std::string> module_names;
  bool compiled = false;
  bool specialized = false;
  std::map<std::string, std::int32_t> spec_values;
};

}  // namespace Qel::GL::SL

#endif
