/*
 * Turns a module's text into SPIR-V and reads its interface back as sets of text lines.
 * compile_to_spirv makes the SpirVModule, and declarations, fragment_outputs, stages and constants
 * each turn its variables, entry points, raw words or specialisation constants into one line per
 * item. type_name and describe give the one spelling of types and structures that all these lines
 * share. Returning std::set sorts the lines and merges duplicates, so a test's expected table need
 * not follow declaration order, and listed joins a set into newline-ended text for a failure
 * message.
 */
#include "tests/gl/support/module_reflection.h"

#include <cstdint>
#include <map>
#include <vector>
#include "gl/core/data_type.h"
#include "gl/glsl/compiler.h"

using namespace Qel::GL;

namespace QelTest {

SpirVModule compile_to_spirv(const std::string &source, const std::string &name) {
  SL::Compiler compiler(SL::Features::latest(VULKAN));
  compiler.set_source(source, name);
  compiler.compile(SL::Compiler::SPIRV);
  // The stages' entry points all come back in this one module and are told apart later by their
  // execution model in globals_of_stage.
  return SpirVModule(compiler.get_combined_spirv());
}

std::string type_name(std::uint32_t type) {
  static const std::map<std::uint32_t, std::string> names = {
      {INT, "int"},
      {UNSIGNED_INT, "uint"},
      {FLOAT, "float"},
      {BOOL, "bool"},
      {FLOAT_VEC2, "vec2"},
      {FLOAT_VEC3, "vec3"},
      {FLOAT_VEC4, "vec4"},
      {UNSIGNED_INT_VEC4, "uvec4"},
      {FLOAT_MAT3, "mat3"},
      {FLOAT_MAT4, "mat4"},
      {SAMPLER_1D, "sampler1D"},
      {SAMPLER_2D, "sampler2D"},
      {SAMPLER_2D_ARRAY, "sampler2DArray"},
      {SAMPLER_2D_SHADOW, "sampler2DShadow"},
      {SAMPLER_CUBE, "samplerCube"},
  };
  const auto i = names.find(type);
  // A code missing from the table gives "type " and its number, so an unexpected type still shows
  // in a failing comparison instead of an empty name.
  return i != names.end() ? i->second : "type " + std::to_string(type);
}

std::string describe(const SpirVModule::Structure &structure) {
  std::string text = structure.name + " {";
  for (const SpirVModule::StructMember &member : structure.members) {
    text += " " + member.name + ": ";
    // A member that is itself a structure is written out in full by recursion, e.g. "Outer {
    // inner: Inner { x: float; }; }"; any other member gives only its type name.
    text += member.structure ? describe(*member.structure) : type_name(member.type);
    // An array_size of zero means no suffix; otherwise "[4]" follows the type, as in "w:
    // vec4[4];".
    if (member.array_size)
      text += "[" + std::to_string(member.array_size) + "]";
    text += ";";
  }
  return text + " }";
}

namespace {

// SPIR-V execution model and storage class numbers as the standard numbers them; only these are
// looked at.
constexpr std::uint32_t vertex_model = 0, geometry_model = 3, fragment_model = 4;
constexpr std::uint32_t uniform_constant_class = 0, input_class = 1, uniform_class = 2, output_class = 3,
                        push_constant_class = 9;

// Collects the ids of the globals listed by every entry point of the given model, so a variable
// used by two stages counts for each.
std::set<std::uint32_t> globals_of_stage(const SpirVModule &module, std::uint32_t model) {
  std::set<std::uint32_t> ids;
  for (const SpirVModule::EntryPoint &entry : module.get_entry_points())
    if (entry.stage == model)
      for (const SpirVModule::Variable *global : entry.globals)
        ids.insert(global->id);
  return ids;
}

std::string array_of(const SpirVModule::Variable &variable) {
  return variable.array_size ? "[" + std::to_string(variable.array_size) + "]" : "";
}

// A variable decorated as a built-in, or one with the reserved gl_ prefix, is left out of every
// listing.
bool is_builtin(const SpirVModule::Variable &variable) {
  return variable.builtin >= 0 || variable.name.starts_with("gl_");
}

}  // namespace

std::set<std::string> declarations(const SpirVModule &module) {
  std::set<std::string> lines;
  const std::set<std::uint32_t> vertex_globals = globals_of_stage(module, vertex_model);
  // Each variable gives at most one line: the first matching branch wins, and variables of other
  // storage classes give none.
  for (const SpirVModule::Variable &variable : module.get_variables()) {
    if (is_builtin(variable))
      continue;
    // A uniform or push-constant variable without a structure matches none of the later branches
    // either, so it gives no line.
    if (variable.storage_class == uniform_class && variable.structure)
      lines.insert("set " + std::to_string(variable.descriptor_set) + " block " + describe(*variable.structure));
    else if (variable.storage_class == push_constant_class && variable.structure)
      lines.insert("push_constant block " + describe(*variable.structure));
    else if (variable.storage_class == uniform_constant_class)
      lines.insert("set " + std::to_string(variable.descriptor_set) + " " + type_name(variable.type) + " " +
                   variable.name + array_of(variable));
    else if (variable.storage_class == input_class && vertex_globals.count(variable.id))
      lines.insert("location " + std::to_string(variable.location) + " in " + type_name(variable.type) + " " +
                   variable.name + array_of(variable));
  }
  return lines;
}

std::set<std::string> fragment_outputs(const SpirVModule &module) {
  std::set<std::string> lines;
  const std::set<std::uint32_t> fragment_globals = globals_of_stage(module, fragment_model);
  for (const SpirVModule::Variable &variable : module.get_variables())
    if (!is_builtin(variable) && variable.storage_class == output_class && fragment_globals.count(variable.id))
      lines.insert("location " + std::to_string(variable.location) + " out " + type_name(variable.type) + " " +
                   variable.name + array_of(variable));
  return lines;
}

std::set<std::string> stages(const SpirVModule &module) {
  static const std::map<std::uint32_t, std::string> model_names = {
      {vertex_model, "vertex"}, {geometry_model, "geometry"}, {fragment_model, "fragment"}};
  // Execution modes of geometry stages: Triangles, OutputVertices, OutputTriangleStrip.
  static const std::map<std::uint32_t, std::string> mode_names = {
      {22, "geometry in triangles"}, {26, "geometry out at most"}, {29, "geometry out triangle_strip"}};
  std::set<std::string> lines;
  for (const SpirVModule::EntryPoint &entry : module.get_entry_points()) {
    const auto name = model_names.find(entry.stage);
    // A model missing from the name table is listed as "model " and its number.
    lines.insert(name != model_names.end() ? name->second : "model " + std::to_string(entry.stage));
  }
  constexpr std::uint32_t op_execution_mode = 16;
  const std::vector<std::uint32_t> &code = module.get_code();
  // Walks the instructions after the five-word SPIR-V header; each instruction's first word holds
  // its word count in the high 16 bits and its opcode in the low 16. The loop also stops at a word
  // whose count is zero, which would otherwise never advance i.
  for (std::size_t i = 5; i < code.size() && code[i] >> 16;) {
    const std::uint32_t count = code[i] >> 16;
    // OpExecutionMode is the entry point id, the mode, then literals: count 3 is a mode alone and
    // a fourth word is its first literal, so OutputVertices with 18 gives "geometry out at most
    // 18". Modes outside the table give no line.
    if ((code[i] & 0xFFFF) == op_execution_mode && count >= 3) {
      const auto mode = mode_names.find(code[i + 2]);
      if (mode != mode_names.end())
        lines.insert(mode->second + (count > 3 ? " " + std::to_string(code[i + 3]) : std::string()));
    }
    i += count;
  }
  return lines;
}

std::set<std::string> constants(const SpirVModule &module) {
  std::set<std::string> names;
  for (const SpirVModule::Constant &constant : module.get_spec_constants())
    names.insert(type_name(constant.type) + " " + constant.name + " = " + std::to_string(constant.value));
  return names;
}

std::string listed(const std::set<std::string> &lines) {
  // Lines come in the set's sorted order, each ending in a newline; an empty set gives empty text.
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

}  // namespace QelTest
