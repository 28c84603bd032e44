/*
 * Drives the translation of a whole module into SPIR-V words and keeps the id bookkeeping that the
 * other translation methods share. apply visits each stage's tree with this generator as the
 * visitor. Layout qualifiers collected during that visit become execution modes when the stage's
 * entry point is written. Ids come from one counter, and declared_ids maps tree nodes to them, so
 * a node used before its declaration (get_id) gets the same id that its declaration later
 * completes (allocate_id). Capabilities and extended instruction sets are written once each, into
 * their own sections of content, in whatever order they are asked for.
 */
#include "gl/glsl/spirv_generator.h"

#include <algorithm>

#include "core/except.h"
#include "gl/glsl/dependency_collector.h"
#include "gl/glsl/except.h"
#include "gl/glsl/spirv_codes.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

using namespace SpirV;

std::string SpirVGenerator::node_name(const Node *node) {
  // dynamic_cast accepts every kind of type declaration, while variables and functions must match
  // exactly; any other node yields a placeholder name.
  if (const auto *type = dynamic_cast<const TypeDeclaration *>(node))
    return type->name;
  if (const auto *variable = exact_cast<const VariableDeclaration>(node))
    return variable->name;
  if (const auto *function = exact_cast<const FunctionDeclaration>(node))
    return function->name;
  return "<node>";
}

SpirVGenerator::SpirVGenerator() : writer(content) {}

SpirVGenerator::~SpirVGenerator() = default;

void SpirVGenerator::apply(Module &module, const Features &target) {
  // Stored before the stages are visited, because execution modes and type choices read the target
  // while the code is generated.
  features = target;
  source_map = &module.source_map;
  // Every module needs Shader, so it is declared first and then deduplicated like any later
  // capability.
  add_capability(CAP_SHADER);
  for (Stage &stage : module.stages) {
    current_stage = &stage;
    // Layout qualifiers belong to the stage being visited, so those of an earlier stage must not
    // yield execution modes for this one.
    interface_layouts.clear();
    stage.content.visit(*this);
  }
  // next_id is passed as the id bound: it is one past the highest id handed out.
  writer.finalize(TOOL_NUMBER, next_id);
}

void SpirVGenerator::add_capability(std::uint32_t capability) {
  // The set makes repeated requests free: a capability is written only on its first insertion.
  if (used_capabilities.insert(capability).second)
    writer.write_op(content.capabilities, OP_CAPABILITY, capability);
}

std::uint32_t SpirVGenerator::import_extended_instructions(const std::string &name) {
  // The placeholder 0 is replaced by a fresh id only when the name is new; later calls return the
  // stored id without writing anything.
  auto [i, inserted] = imported_sets.emplace(name, 0);
  if (inserted) {
    i->second = next_free_id();
    writer.begin_op(content.ext_inst_imports, OP_EXT_INST_IMPORT);
    writer.write(i->second);
    writer.write_string(name);
    writer.end_op(OP_EXT_INST_IMPORT);
  }
  return i->second;
}

std::uint32_t SpirVGenerator::next_free_id() {
  // Ids stay below ID_MARKER so that setting that bit can tag a composite step as an id rather
  // than a literal index.
  if (next_id >= ID_MARKER)
    throw internal_error("too many ids");
  return next_id++;
}

std::uint32_t SpirVGenerator::allocate_id(Node &node, std::uint32_t type_id) {
  auto [i, inserted] = declared_ids.emplace(&node, Declaration());
  // A new node gets a fresh id. An entry whose type_id is still 0 was reserved by get_id for a
  // forward reference and is completed here. An entry that already has a type was declared twice.
  if (inserted)
    i->second.id = next_free_id();
  else if (i->second.type_id)
    throw key_error(node_name(&node));
  i->second.type_id = type_id;
  return i->second.id;
}

void SpirVGenerator::insert_id(Node &node, std::uint32_t id, std::uint32_t type_id) {
  // Takes an id made elsewhere; any earlier entry for the node, even a bare reservation, counts as
  // a duplicate.
  if (!declared_ids.emplace(&node, Declaration{id, type_id}).second)
    throw key_error(node_name(&node));
}

std::uint32_t SpirVGenerator::get_id(Node &node) {
  // Reserves an id with type_id 0 on first use, so a reference seen before its declaration still
  // resolves to the same id.
  auto [i, inserted] = declared_ids.emplace(&node, Declaration());
  if (inserted)
    i->second.id = next_free_id();
  return i->second.id;
}

const SpirVGenerator::Declaration &SpirVGenerator::get_declaration(Node *node) const {
  auto i = declared_ids.find(node);
  if (i == declared_ids.end())
    throw key_error(node_name(node));
  return i->second;
}

std::uint32_t SpirVGenerator::get_type_id(TypeDeclaration *type) const {
  return get_declaration(type).id;
}

void SpirVGenerator::visit(InterfaceLayout &layout) {
  interface_layouts.push_back(&layout);
}

void SpirVGenerator::write_entry_point(FunctionDeclaration &function, std::uint32_t function_id) {
  static const std::map<Stage::Type, std::uint32_t> models = {
      {Stage::VERTEX, MODEL_VERTEX},     {Stage::TESS_CONTROL, MODEL_TESS_CONTROL},
      {Stage::TESS_EVAL, MODEL_TESS_EVAL}, {Stage::GEOMETRY, MODEL_GEOMETRY},
      {Stage::FRAGMENT, MODEL_FRAGMENT}, {Stage::COMPUTE, MODEL_GL_COMPUTE}};
  // Stages without an execution model are refused rather than written with a wrong model.
  auto model = models.find(current_stage->type);
  if (model == models.end())
    throw internal_error("unknown stage");

  // Every global the function reaches belongs to the interface, Private ones included;
  // ascending ids keep two compilations word for word alike.
  std::vector<std::uint32_t> interface;
  // Constants are skipped since they are not variables in the interface.
  for (Node *node : DependencyCollector().apply(function))
    if (auto *variable = exact_cast<VariableDeclaration>(node); variable && !variable->constant) {
      interface.push_back(get_id(*variable));
      // A Vulkan gl_InstanceID also reads its companion base-instance variable, so that id is
      // listed too.
      if (auto base = base_instance_ids.find(variable); base != base_instance_ids.end())
        interface.push_back(base->second);
    }
  std::sort(interface.begin(), interface.end());
  // Several functions may reach the same global; duplicates are removed after sorting.
  interface.erase(std::unique(interface.begin(), interface.end()), interface.end());

  writer.begin_op(content.entry_points, OP_ENTRY_POINT);
  writer.write(model->second);
  writer.write(function_id);
  writer.write_string(function.name);
  for (std::uint32_t id : interface)
    writer.write(id);
  writer.end_op(OP_ENTRY_POINT);
  // Execution modes name the function id, so they follow the entry point that declares it.
  write_execution_modes(function_id);
}

void SpirVGenerator::write_execution_modes(std::uint32_t function_id) {
  Stage::Type stage = current_stage->type;
  if (stage == Stage::FRAGMENT)
    writer.write_op(content.exec_modes, OP_EXECUTION_MODE, function_id,
                    features.target_api == VULKAN ? MODE_ORIGIN_UPPER_LEFT : MODE_ORIGIN_LOWER_LEFT);
  else if (stage == Stage::GEOMETRY) {
    add_capability(CAP_GEOMETRY);
    // A geometry shader runs one invocation per primitive here.
    writer.write_op(content.exec_modes, OP_EXECUTION_MODE, function_id, MODE_INVOCATIONS, 1);
  } else if (stage == Stage::TESS_CONTROL || stage == Stage::TESS_EVAL)
    add_capability(CAP_TESSELLATION);

  static const std::map<std::string, std::uint32_t> plain_modes = {
      {"cw", MODE_VERTEX_ORDER_CW},
      {"ccw", MODE_VERTEX_ORDER_CCW},
      {"lines", MODE_INPUT_LINES},
      {"lines_adjacency", MODE_INPUT_LINES_ADJACENCY},
      {"triangles", MODE_TRIANGLES},
      {"triangles_adjacency", MODE_INPUT_TRIANGLES_ADJACENCY},
      {"quads", MODE_QUADS},
      {"isolines", MODE_ISOLINES},
      {"line_strip", MODE_OUTPUT_LINE_STRIP},
      {"triangle_strip", MODE_OUTPUT_TRIANGLE_STRIP},
      {"equal_spacing", MODE_SPACING_EQUAL},
      {"fractional_even_spacing", MODE_SPACING_FRACTIONAL_EVEN},
      {"fractional_odd_spacing", MODE_SPACING_FRACTIONAL_ODD}};
  // x starts at 0 to tell whether any local_size_x was given; an unset y or z keeps the default of
  // 1.
  std::uint32_t local_size[3] = {0, 1, 1};
  for (const InterfaceLayout *layout : interface_layouts)
    for (const Layout::Qualifier &qualifier : layout->layout.qualifiers) {
      const std::string &name = qualifier.name;
      auto value = static_cast<std::uint32_t>(qualifier.value);
      if (auto mode = plain_modes.find(name); mode != plain_modes.end())
        writer.write_op(content.exec_modes, OP_EXECUTION_MODE, function_id, mode->second);
      else if (name == "points")
        writer.write_op(content.exec_modes, OP_EXECUTION_MODE, function_id,
                        layout->interface == "in" ? MODE_INPUT_POINTS : MODE_OUTPUT_POINTS);
      else if (name == "vertices" || name == "max_vertices")
        writer.write_op(content.exec_modes, OP_EXECUTION_MODE, function_id, MODE_OUTPUT_VERTICES, value);
      else if (name.starts_with("local_size_") && name.size() == 12 && name[11] >= 'x' && name[11] <= 'z')
        local_size[name[11] - 'x'] = value;
    }

  // The local size is written only for compute stages that gave x; qualifiers on other stages are
  // gathered but dropped.
  if (stage == Stage::COMPUTE && local_size[0]) {
    writer.begin_op(content.exec_modes, OP_EXECUTION_MODE, 6);
    writer.write(function_id);
    writer.write(MODE_LOCAL_SIZE);
    for (std::uint32_t size : local_size)
      writer.write(size);
    writer.end_op(OP_EXECUTION_MODE);
  }
}

}  // namespace Qel::GL::SL
