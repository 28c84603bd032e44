/*
 * Loads a source into one merged module and serves what a compile produced. Loading replaces the
 * module, then appends the source and every module it imports, depth first and each only once by
 * name, sharing their statements stage by stage. compile sets compiled; the getters of text,
 * SPIR-V, locations and bindings call require_compiled first and then read the stages of the
 * module, which find_stage searches by type.
 */
#include "gl/glsl/compiler.h"

#include <algorithm>

#include "core/except.h"
#include "gl/except.h"
#include "gl/glsl/dump_tree.h"
#include "gl/glsl/formatter.h"
#include "gl/glsl/module_cache.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/stage_list.h"
#include "strings/format.h"

namespace Qel::GL::SL {

Compiler::Compiler(const Features &features) : features(features) {}

Compiler::~Compiler() = default;

void Compiler::set_source(const std::string &text, const std::string &name) {
  load(text, nullptr, name);
}

void Compiler::load_source(IO::Base &input, DataFile::Collection *resources, const std::string &name) {
  load(input, resources, name);
}

void Compiler::load_source(IO::Base &input, const std::string &name) {
  load(input, nullptr, name);
}

template <typename Input>
void Compiler::load(Input &input, DataFile::Collection *resources, const std::string &name) {
  clear();
  // Whatever was compiled before is gone with the old module.
  compiled = false;
  // The main source's name is listed first, so a later import of the same name is skipped as
  // already merged.
  module_names.push_back(name);
  // The cache and its parsed modules go at the end: the merged module shares their
  // statements and copies everything else.
  ModuleCache cache(resources);
  append_module(cache.add_module(input, name), cache);
}

void Compiler::specialize(const std::map<std::string, std::int32_t> &values) {
  specialized = true;
  spec_values = values;
}

// The module is replaced outright, so a pointer taken from get_module before now refers to the
// freed one.
void Compiler::clear() {
  module = std::make_unique<Module>();
  module->source_map.set_name(0, "<generated>");
  module_names.clear();
}

// Imports first, depth first, so that each module's declarations stand in front of the
// code that uses them.
void Compiler::append_module(const Module &source, ModuleCache &cache) {
  module->source_map.merge_from(source.source_map);
  std::vector<std::string> imports;
  for (const RefPtr<Statement> &statement : source.shared.content.body)
    if (const auto *import = exact_cast<const Import>(statement.get()))
      imports.push_back(import->module);
  // Every import is merged before this module's own shared and stage statements, so imported
  // declarations come first. For example, A importing B and B importing C gives C, then B, then A.
  for (const std::string &name : imports)
    import_module(name, cache);
  append_stage(source.shared);
  for (const Stage &stage : source.stages)
    append_stage(stage);
}

void Compiler::import_module(const std::string &name, ModuleCache &cache) {
  // A recorded name returns at once, and a name is recorded before its module is appended, which
  // also ends import cycles.
  if (std::find(module_names.begin(), module_names.end(), name) != module_names.end())
    return;
  module_names.push_back(name);
  append_module(cache.get_module(name), cache);
}

void Compiler::append_stage(const Stage &source) {
  Stage &target = get_or_insert_stage(*module, source.type);
  // The first version named for a stage type is kept. Because imports are appended first, the
  // deepest import's version wins over later ones.
  if (source.required_features.glsl_version != Version() && target.required_features.glsl_version == Version())
    target.required_features.glsl_version = source.required_features.glsl_version;
  for (const RefPtr<Statement> &statement : source.content.body)
    if (!exact_cast<const Import>(statement.get()))
      target.content.body.push_back(statement);
}

std::string Compiler::get_combined_glsl() const {
  require_compiled("Compiler::get_combined_glsl");
  std::string glsl;
  const SourceMap &source_map = module->source_map;
  // Index 0 is the compiler's own text, which needs no name.
  unsigned end = source_map.get_base_index() + static_cast<unsigned>(source_map.get_source_names().size());
  for (unsigned index = 1; index < end; ++index)
    glsl += format("#pragma QEL source(%d, \"%s\")\n", index, source_map.get_name(index));
  for (const Stage &stage : module->stages) {
    glsl += format("#pragma QEL stage(%s)\n", Stage::get_stage_name(stage.type));
    // The COMPILER style is used only for this combined text, which is compiled again;
    // get_stage_glsl formats with the default style.
    glsl += Formatter(Formatter::COMPILER).apply(stage);
    glsl += "\n";
  }
  return glsl;
}

std::string Compiler::get_stage_glsl(Stage::Type type) const {
  require_compiled("Compiler::get_stage_glsl");
  return Formatter().apply(get_stage(type));
}

std::vector<std::uint32_t> Compiler::get_combined_spirv() {
  require_compiled("Compiler::get_combined_spirv");
  // Without an entry point SPIR-V has no module that anything could load.
  if (std::ranges::none_of(module->stages, [](const Stage &stage) { return stage.type != Stage::SHARED; }))
    return {};
  SpirVGenerator generator;
  generator.apply(*module, features);
  return generator.get_code();
}

std::vector<Stage::Type> Compiler::get_stages() const {
  std::vector<Stage::Type> types;
  // With a null module the list is empty instead of an error, and this getter needs no compile.
  if (module)
    for (const Stage &stage : module->stages)
      types.push_back(stage.type);
  return types;
}

const std::map<std::string, std::int32_t> &Compiler::get_vertex_attributes() const {
  require_compiled("Compiler::get_vertex_attributes");
  const Stage *stage = find_stage(Stage::VERTEX);
  // The map is the vertex stage's locations, so a module without that stage throws
  // invalid_operation even after a successful compile.
  if (!stage)
    throw invalid_operation("Compiler::get_vertex_attributes");
  return stage->locations;
}

const std::map<std::string, std::int32_t> &Compiler::get_fragment_outputs() const {
  require_compiled("Compiler::get_fragment_outputs");
  const Stage *stage = find_stage(Stage::FRAGMENT);
  if (!stage)
    throw invalid_operation("Compiler::get_fragment_outputs");
  return stage->locations;
}

const std::map<std::string, std::int32_t> &Compiler::get_texture_bindings() const {
  require_compiled("Compiler::get_texture_bindings");
  // These bindings are filled as compile finalizes each stage, merging every stage's bindings into
  // the shared stage.
  return module->shared.texture_bindings;
}

const std::map<std::string, std::int32_t> &Compiler::get_uniform_block_bindings() const {
  require_compiled("Compiler::get_uniform_block_bindings");
  return module->shared.uniform_block_bindings;
}

std::uint32_t Compiler::get_n_clip_distances() const {
  require_compiled("Compiler::get_n_clip_distances");
  const Stage *stage = find_stage(Stage::VERTEX);
  return stage ? stage->n_clip_distances : 0;
}

std::string Compiler::get_stage_dump(Stage::Type type, bool use_colors) const {
  return DumpTree(use_colors).apply(get_stage(type));
}

void Compiler::require_compiled(const char *operation) const {
  if (!compiled)
    throw invalid_operation(operation);
}

const Stage *Compiler::find_stage(Stage::Type type) const {
  if (module)
    for (const Stage &stage : module->stages)
      if (stage.type == type)
        return &stage;
  return nullptr;
}

const Stage &Compiler::get_stage(Stage::Type type) const {
  const Stage *stage = find_stage(type);
  if (!stage)
    throw key_error(std::string(Stage::get_stage_name(type)));
  return *stage;
}

}  // namespace Qel::GL::SL
