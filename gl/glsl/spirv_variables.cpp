/*
 * Emits SPIR-V variables and constants for the tree's variable declarations, and maps interface
 * names, built-in names and constant values to ids. Plain constants are cached in constant_ids by
 * type id and 32-bit pattern and written into the globals section once. Specialization constants
 * are shared through spec_constant_ids by their constant_id qualifier. A const declaration becomes
 * either a specialization constant, a plain constant evaluated by visiting its initializer with
 * constant_expression set, or a value computed as code when has_constant_form finds no constant
 * instruction for it. Uniforms with the same key reuse one variable through uniform_ids.
 */
#include <bit>
#include <cstring>
#include <set>
#include <stdexcept>

#include "core/except.h"
#include "core/variant.h"
#include "gl/glsl/except.h"
#include "gl/glsl/spirv_codes.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/spirv_scoped.h"
#include "gl/glsl/traversing_visitor.h"
#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_queries.h"
#include "gl/glsl/operator.h"

namespace Qel::GL::SL {

using namespace SpirV;

// An empty interface means a private global. uniform maps to Uniform storage for blocks and to
// UniformConstant for plain uniforms. An unknown interface throws invalid_argument.
std::uint32_t SpirVGenerator::get_interface_storage(const std::string &interface, bool block) {
  if (interface.empty())
    return STORAGE_PRIVATE;
  if (interface == "in")
    return STORAGE_INPUT;
  if (interface == "out")
    return STORAGE_OUTPUT;
  if (interface == "uniform")
    return block ? STORAGE_UNIFORM : STORAGE_UNIFORM_CONSTANT;
  if (interface == "buffer")
    return STORAGE_STORAGE_BUFFER;
  throw std::invalid_argument("SpirVGenerator::get_interface_storage");
}

// Maps a gl_ name to its BuiltIn value, and any name outside the table throws invalid_argument.
// gl_PrimitiveIDIn maps to the same value as gl_PrimitiveID.
std::uint32_t SpirVGenerator::get_builtin_semantic(const std::string &name) {
  // gl_VertexID counts from the first vertex or the base vertex as VertexIndex does;
  // Vulkan refuses VertexId, whose count starts at zero there.
  static const std::map<std::string, std::uint32_t> semantics = {
      {"gl_Position", 0},          {"gl_PointSize", 1},           {"gl_ClipDistance", 3},
      {"gl_VertexID", 42},         {"gl_InstanceID", 6},          {"gl_PrimitiveID", 7},
      {"gl_PrimitiveIDIn", 7},     {"gl_InvocationID", 8},        {"gl_Layer", 9},
      {"gl_TessLevelOuter", 11},   {"gl_TessLevelInner", 12},     {"gl_TessCoord", 13},
      {"gl_PatchVerticesIn", 14},  {"gl_FragCoord", 15},          {"gl_PointCoord", 16},
      {"gl_FrontFacing", 17},      {"gl_SampleID", 18},           {"gl_SamplePosition", 19},
      {"gl_FragDepth", 22},        {"gl_NumWorkGroups", 24},      {"gl_WorkGroupSize", 25},
      {"gl_WorkGroupID", 26},      {"gl_LocalInvocationID", 27},  {"gl_GlobalInvocationID", 28},
      {"gl_LocalInvocationIndex", 29}};
  auto i = semantics.find(name);
  if (i == semantics.end())
    throw std::invalid_argument("SpirVGenerator::get_builtin_semantic");
  return i->second;
}

// Reduces a value to a 32-bit pattern, so that constants of one type compare by value. Bools
// become 0 or 1 and unsigned ints are reinterpreted as signed. Floats are bit-cast, so -0.0f and
// 0.0f get separate keys. Any other variant type throws invalid_argument.
SpirVGenerator::ConstantKey SpirVGenerator::get_constant_key(std::uint32_t type_id, const Variant &value) {
  ConstantKey key{type_id, 0};
  if (value.check_type<bool>())
    key.value = value.value<bool>();
  else if (value.check_type<std::int32_t>())
    key.value = value.value<std::int32_t>();
  else if (value.check_type<std::uint32_t>())
    key.value = static_cast<std::int32_t>(value.value<std::uint32_t>());
  else if (value.check_type<float>())
    key.value = std::bit_cast<std::int32_t>(value.value<float>());
  else
    throw std::invalid_argument("SpirVGenerator::get_constant_key");
  return key;
}

std::uint32_t SpirVGenerator::get_constant_id(std::uint32_t type_id, const Variant &value) {
  ConstantKey key = get_constant_key(type_id, value);
  // operator[] inserts a zero id for a new key, and zero means not yet written. So the constant is
  // written on first request and reused after that.
  std::uint32_t &id = constant_ids[key];
  if (!id)
    id = write_constant(type_id, key.value, false);
  return id;
}

// Writes a plain or specialization constant into the globals section under a fresh id. A bool type
// takes no literal: any nonzero bits select the true opcode and zero selects the false one. Every
// other type writes bits as a single literal word.
std::uint32_t SpirVGenerator::write_constant(std::uint32_t type_id, std::int32_t bits, bool specialization) {
  std::uint32_t id = next_free_id();
  if (is_standard_type(type_id, BasicTypeDeclaration::BOOL)) {
    std::uint32_t opcode = specialization ? (bits ? OP_SPEC_CONSTANT_TRUE : OP_SPEC_CONSTANT_FALSE)
                                          : (bits ? OP_CONSTANT_TRUE : OP_CONSTANT_FALSE);
    writer.write_op(content.globals, opcode, type_id, id);
  } else
    writer.write_op(content.globals, specialization ? OP_SPEC_CONSTANT : OP_CONSTANT, type_id, id,
                    static_cast<std::uint32_t>(bits));
  return id;
}

// Builds a composite whose components all equal component_id. It is cached in constant_ids under
// the vector type and the component id, so here the key's value holds an id rather than bits. The
// component ids are also recorded in constant_vector_components under the new id.
std::uint32_t SpirVGenerator::get_splat_constant_id(std::uint32_t vector_type_id, std::uint32_t count,
                                                    std::uint32_t component_id) {
  ConstantKey key{vector_type_id, static_cast<std::int32_t>(component_id)};
  auto [i, inserted] = constant_ids.emplace(key, 0);
  // A present key with a zero id is treated as absent and written anew.
  if (!inserted && i->second)
    return i->second;
  std::uint32_t id = i->second = next_free_id();
  // The word count is the opcode word, the type and result ids, and one word per component, so a
  // four-component splat takes 3 + 4 = 7.
  writer.begin_op(content.globals, OP_CONSTANT_COMPOSITE, 3 + count);
  writer.write(vector_type_id);
  writer.write(id);
  for (std::uint32_t n = 0; n < count; ++n)
    writer.write(component_id);
  writer.end_op(OP_CONSTANT_COMPOSITE);
  constant_vector_components[id] = std::vector<std::uint32_t>(count, component_id);
  return id;
}

// Searches constant_ids linearly for id and returns its key's value as unsigned. An id that is not
// a cached constant throws internal_error.
std::uint32_t SpirVGenerator::get_constant_value(std::uint32_t id) const {
  for (const auto &[key, constant] : constant_ids)
    if (constant == id)
      return static_cast<std::uint32_t>(key.value);
  throw internal_error("computed index on a value");
}

// A linear scan like get_constant_value, in which only ids cached in constant_ids count.
bool SpirVGenerator::is_constant(std::uint32_t id) const {
  for (const auto &[key, constant] : constant_ids)
    if (constant == id)
      return true;
  return false;
}

// Visits the expression with constant_expression set, which the guard restores on return or throw,
// and returns the id the visit left. An internal_error is rethrown as invalid_shader_source at the
// declaration's source name and line. A declaration with a negative source rethrows it unchanged.
std::uint32_t SpirVGenerator::evaluate_constant(Expression &expression, const Node &declaration) {
  Scoped<bool> constant(constant_expression, true);
  // Cleared so that a visit producing nothing returns 0 rather than a stale id.
  result_id = 0;
  try {
    expression.visit(*this);
  } catch (const internal_error &error) {
    if (declaration.source < 0)
      throw;
    const Location where{source_map->get_name(static_cast<unsigned>(declaration.source)),
                         static_cast<std::int32_t>(declaration.line)};
    throw invalid_shader_source(where, "SPIR-V has no constant form for this value: %s", error.what());
  }
  return result_id;
}

// Const declarations go to visit_constant. Every other declaration gets a pointer type for its
// storage class and an OpVariable, written to the locals section inside a function and to the
// globals section outside one.
void SpirVGenerator::visit(VariableDeclaration &variable) {
  if (variable.constant) {
    visit_constant(variable);
    return;
  }

  std::uint32_t type_id = get_variable_type_id(variable);
  bool block = variable.block_declaration != nullptr;
  // Inside a function every variable uses Function storage. Outside one, a push_constant layout
  // takes precedence over the interface qualifier.
  std::uint32_t storage = current_function ? STORAGE_FUNCTION
                          : has_layout_qualifier(variable.layout.get(), "push_constant")
                              ? STORAGE_PUSH_CONSTANT
                              : get_interface_storage(variable.interface, block);
  std::uint32_t pointer_type_id = get_pointer_type_id(type_id, storage);

  std::uint32_t id;
  if (variable.interface == "uniform") {
    // Blocks are keyed by block name with a b prefix and plain uniforms by variable name with a v
    // prefix, so a block and a variable of the same name stay apart. A repeated key reuses the
    // first id and emits nothing more.
    std::string key = block ? "b" + variable.block_declaration->block_name : "v" + variable.name;
    if (auto shared = uniform_ids.find(key); shared != uniform_ids.end()) {
      insert_id(variable, shared->second, pointer_type_id);
      return;
    }
    id = uniform_ids[key] = allocate_id(variable, pointer_type_id);
  } else
    id = allocate_id(variable, pointer_type_id);

  std::uint32_t init_id = 0;
  if (variable.init_expression) {
    result_id = 0;
    constant_result = false;
    // A local's initializer is visited as ordinary code. A global's initializer must evaluate to a
    // constant id, which becomes the OpVariable's initializer operand.
    init_id = current_function ? (variable.init_expression->visit(*this), result_id)
                               : evaluate_constant(*variable.init_expression, variable);
  }

  // A local never gets an initializer operand. Its value is stored after the declaration instead.
  if (current_function)
    writer.write_op(content.locals, OP_VARIABLE, pointer_type_id, id, STORAGE_FUNCTION);
  else if (init_id) {
    writer.begin_op(content.globals, OP_VARIABLE, 5);
    writer.write(pointer_type_id);
    writer.write(id);
    writer.write(storage);
    writer.write(init_id);
    writer.end_op(OP_VARIABLE);
  } else
    writer.write_op(content.globals, OP_VARIABLE, pointer_type_id, id, storage);

  write_variable_decorations(variable, id);

  if (current_function && init_id) {
    writer.write_op(content.function_body, OP_STORE, id, init_id);
    variable_load_ids[&variable] = init_id;
  }
  // A name containing a space gets no debug name.
  if (variable.name.find(' ') == std::string::npos)
    writer.write_name(id, variable.name);
}

// Turns set, binding and location qualifiers into decorations and ignores all other qualifiers.
// Built-in gl_ variables outside blocks also get their BuiltIn decoration and the capability their
// use requires.
void SpirVGenerator::write_variable_decorations(VariableDeclaration &variable, std::uint32_t id) {
  if (variable.layout)
    for (const Layout::Qualifier &qualifier : variable.layout->qualifiers) {
      auto value = static_cast<std::uint32_t>(qualifier.value);
      if (qualifier.name == "set")
        writer.write_decoration(id, DEC_DESCRIPTOR_SET, value);
      else if (qualifier.name == "binding")
        writer.write_decoration(id, DEC_BINDING, value);
      else if (qualifier.name == "location")
        writer.write_decoration(id, DEC_LOCATION, value);
    }
  if (!variable.block_declaration && variable.name.starts_with("gl_")) {
    // On Vulkan, gl_InstanceID is handled by write_instance_id rather than by a direct BuiltIn
    // mapping.
    if (variable.name == "gl_InstanceID" && features.target_api == VULKAN)
      write_instance_id(variable, id);
    else
      writer.write_decoration(id, DEC_BUILTIN, get_builtin_semantic(variable.name));
    add_builtin_capability(variable.name);
    // Integer inputs of a fragment stage are not interpolated, built-in ones included.
    auto *type = exact_cast<BasicTypeDeclaration>(variable.type_declaration);
    const BasicTypeDeclaration *element = type ? get_element_type(*type) : nullptr;
    // The interpolation check keeps Flat from being written twice, since a flat variable gets it
    // below.
    if (variable.interface == "in" && current_stage->type == Stage::FRAGMENT && element &&
        element->kind == BasicTypeDeclaration::INT && variable.interpolation != "flat")
      writer.write_decoration(id, DEC_FLAT);
  }

  if (variable.interpolation == "flat")
    writer.write_decoration(id, DEC_FLAT);
  else if (variable.interpolation == "noperspective")
    writer.write_decoration(id, DEC_NO_PERSPECTIVE);
  if (variable.sampling == "centroid")
    writer.write_decoration(id, DEC_CENTROID);
  else if (variable.sampling == "patch")
    writer.write_decoration(id, DEC_PATCH);
  else if (variable.sampling == "sample") {
    add_capability(CAP_SAMPLE_RATE_SHADING);
    writer.write_decoration(id, DEC_SAMPLE);
  }
}

// Decorates id as InstanceIndex. It then declares a second Input variable of the same type,
// decorated BaseInstance, and records it in base_instance_ids under the gl_InstanceID declaration.
void SpirVGenerator::write_instance_id(VariableDeclaration &variable, std::uint32_t id) {
  // Vulkan has no InstanceId. Its InstanceIndex counts from the draw's first instance, which
  // gl_InstanceID does not: that first instance is taken off again at each load.
  writer.write_decoration(id, DEC_BUILTIN, BUILTIN_INSTANCE_INDEX);
  // The BaseInstance built-in needs the DrawParameters capability.
  add_capability(CAP_DRAW_PARAMETERS);
  const std::uint32_t pointer_type_id = get_pointer_type_id(get_variable_type_id(variable), STORAGE_INPUT);
  const std::uint32_t base_id = next_free_id();
  writer.write_op(content.globals, OP_VARIABLE, pointer_type_id, base_id, STORAGE_INPUT);
  writer.write_decoration(base_id, DEC_BUILTIN, BUILTIN_BASE_INSTANCE);
  writer.write_name(base_id, "gl_BaseInstance");
  base_instance_ids[&variable] = base_id;
}

void SpirVGenerator::add_builtin_capability(const std::string &name) {
  // gl_SampleID and gl_SamplePosition need sample-rate shading.
  if (name == "gl_SampleID" || name == "gl_SamplePosition")
    add_capability(CAP_SAMPLE_RATE_SHADING);
  // A fragment stage reads what a geometry stage would have written.
  else if ((name == "gl_Layer" || name == "gl_PrimitiveID") && current_stage->type == Stage::FRAGMENT)
    add_capability(CAP_GEOMETRY);
}

void SpirVGenerator::visit_constant(VariableDeclaration &variable) {
  std::uint32_t type_id = get_variable_type_id(variable);
  if (!variable.init_expression)
    throw internal_error("const variable without initializer");
  // -1 is the default when the qualifier is absent, so only non-negative values mark a
  // specialization constant of its own.
  std::int32_t constant_id = get_layout_value(variable.layout.get(), "constant_id", -1);
  if (constant_id >= 0) {
    auto shared = spec_constant_ids.find(static_cast<std::uint32_t>(constant_id));
    // A second declaration with an already emitted constant_id reuses that id, so both share one
    // value.
    if (shared != spec_constant_ids.end() && shared->second) {
      insert_id(variable, shared->second, type_id);
      // Marking it as specialized makes constants derived from it specialization constants too,
      // through depends_on_spec_constant.
      specialized_constants.insert(&variable);
      return;
    }
  }

  // A constant reading any specialization constant must itself be one. For example, M = N * 2 over
  // a constant_id constant N becomes one.
  bool specialization = constant_id >= 0 || depends_on_spec_constant(*variable.init_expression);
  // Constants with a constant_id skip this check and are always evaluated as constants.
  if (constant_id < 0 && !has_constant_form(*variable.init_expression, specialization)) {
    // The value is computed as ordinary code: where a function declares the constant,
    // and at every use of a global one.
    runtime_constants.insert(&variable);
    if (!current_function)
      return;
    result_id = 0;
    variable.init_expression->visit(*this);
    // The computed value's id stands for the constant, with no variable behind it.
    insert_id(variable, result_id, type_id);
    if (variable.name.find(' ') == std::string::npos)
      writer.write_name(result_id, variable.name);
    return;
  }

  std::uint32_t id;
  {
    Scoped<bool> spec(spec_constant, specialization);
    // A constant derived from specialisation constants has no value of its own to specialise.
    Scoped<bool> derived(derived_spec_constant, constant_id < 0);
    id = evaluate_constant(*variable.init_expression, variable);
  }

  insert_id(variable, id, type_id);
  if (specialization)
    specialized_constants.insert(&variable);
  if (constant_id >= 0) {
    // Only a constant with its own constant_id gets SpecId and enters spec_constant_ids. Derived
    // constants do not.
    writer.write_decoration(id, DEC_SPEC_ID, static_cast<std::uint32_t>(constant_id));
    spec_constant_ids[static_cast<std::uint32_t>(constant_id)] = id;
  }
  if (variable.name.find(' ') == std::string::npos)
    writer.write_name(id, variable.name);
}

namespace {

// The declarations of the variables referenced anywhere below a node.
class ReferencedVariables : private TraversingVisitor {
public:
  // Collects the declarations reached by any VariableReference below node, leaving out references
  // without one. The set keeps a variable read twice only once.
  std::set<VariableDeclaration *> apply(Node &node) {
    node.visit(*this);
    return referenced;
  }

private:
  using TraversingVisitor::visit;
  void visit(VariableReference &reference) override {
    if (reference.declaration)
      referenced.insert(reference.declaration);
  }

  std::set<VariableDeclaration *> referenced;
};

// True for scalars and vectors whose element type is int or bool. Matrices are excluded, and types
// that are not basic are false.
bool is_integral(const TypeDeclaration *type) {
  auto *basic = exact_cast<const BasicTypeDeclaration>(type);
  const BasicTypeDeclaration *element = basic ? get_element_type(*basic) : nullptr;
  return element && basic->kind != BasicTypeDeclaration::MATRIX &&
         (element->kind == BasicTypeDeclaration::INT || element->kind == BasicTypeDeclaration::BOOL);
}

bool is_vector(const TypeDeclaration *type) {
  auto *basic = exact_cast<const BasicTypeDeclaration>(type);
  return basic && basic->kind == BasicTypeDeclaration::VECTOR;
}

// Compares the operator's token text. An expression without an operator never matches.
bool is_token(const Expression &expression, const char *token) {
  return expression.oper && !std::strcmp(expression.oper->token, token);
}

}  // namespace

// True when any variable read in expression was emitted as a specialization constant.
bool SpirVGenerator::depends_on_spec_constant(Expression &expression) const {
  for (VariableDeclaration *variable : ReferencedVariables().apply(expression))
    if (specialized_constants.count(variable))
      return true;
  return false;
}

// Decides whether an expression can be emitted as constant instructions rather than code.
// Literals, references to constants not computed at runtime, and constructors of such arguments
// qualify in every case. Unary, binary and ternary operations qualify only when specialization is
// set, and then only over int or bool operands.
bool SpirVGenerator::has_constant_form(Expression &expression, bool specialization) const {
  if (exact_cast<Literal>(&expression))
    return true;
  if (auto *reference = exact_cast<VariableReference>(&expression))
    return reference->declaration && reference->declaration->constant && !runtime_constants.count(reference->declaration);
  if (auto *call = exact_cast<FunctionCall>(&expression)) {
    // A call that is not a constructor, or a constructor with no arguments, has no constant form.
    if (!call->constructor || call->arguments.empty())
      return false;
    for (const RefPtr<Expression> &argument : call->arguments)
      if (!has_constant_form(*argument, specialization))
        return false;
    auto *type = exact_cast<BasicTypeDeclaration>(call->type);
    // Results that are not basic types, constructors of several arguments, same-type copies and
    // matrix results are accepted. For one argument, vec3(1.0) from a float passes as a spread,
    // while float(i) from an int and a vector-to-vector conversion fail.
    if (!type || call->arguments.size() > 1 || call->arguments[0]->type == call->type ||
        type->kind == BasicTypeDeclaration::MATRIX)
      return true;
    // A conversion has no constant instruction in shaders; a spread is a composite.
    return type->kind == BasicTypeDeclaration::VECTOR && !is_vector(call->arguments[0]->type);
  }
  // Only operations remain past this point, and they have no constant form without specialization.
  if (!specialization)
    return false;
  if (auto *unary = exact_cast<UnaryExpression>(&expression)) {
    bool allowed = is_token(*unary, "+") || is_token(*unary, "-") || is_token(*unary, "~") || is_token(*unary, "!");
    // For example, -N over an int constant N passes, while negating a float fails.
    return allowed && is_integral(unary->expression->type) && has_constant_form(*unary->expression, true);
  }
  if (auto *binary = dynamic_cast<BinaryExpression *>(&expression)) {
    // Assignments and indexing have no constant form.
    if (exact_cast<Assignment>(binary) || is_token(*binary, "["))
      return false;
    // Comparing vectors reduces the components with OpAll or OpAny, which have no constant form.
    bool equality = is_token(*binary, "==") || is_token(*binary, "!=");
    if (equality && is_vector(binary->left->type))
      return false;
    // Both operands must be integral and constant, so N + 1 over an int N passes and a float sum
    // fails.
    return is_integral(binary->left->type) && is_integral(binary->right->type) &&
           has_constant_form(*binary->left, true) && has_constant_form(*binary->right, true);
  }
  // A ternary is judged on its three operands alone, with no type check.
  if (auto *ternary = exact_cast<TernaryExpression>(&expression))
    return has_constant_form(*ternary->condition, true) && has_constant_form(*ternary->true_expr, true) &&
           has_constant_form(*ternary->false_expr, true);
  return false;
}

}  // namespace Qel::GL::SL
