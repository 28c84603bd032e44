#ifndef QEL_GL_GLSL_SPIRV_GENERATOR_H
#define QEL_GL_GLSL_SPIRV_GENERATOR_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/node_visitor.h"
#include "gl/glsl/spirv_writer.h"

namespace Qel {
class Variant;
}

namespace Qel::GL::SL {

// Turns a compiled module into one SPIR-V 1.5 module that holds each stage as an entry
// point named "main". Types, constants, uniforms and function types are shared by the
// stages. A tree shape the generator cannot translate throws internal_error; the
// generator is then useless and is thrown away. One generator serves one apply.
class SpirVGenerator : private NodeVisitor {
public:
  // A standard type: (0, kind letter) for a scalar, (scalar id, size) for a vector.
  struct TypeKey {
    // std::invalid_argument "TypeKey::TypeKey" for a kind without a letter.
    TypeKey(BasicTypeDeclaration::Kind kind, bool sign);
    TypeKey(std::uint32_t component_type, std::uint32_t size) : type_id(component_type), detail(size) {}
    auto operator<=>(const TypeKey &) const = default;

    std::uint32_t type_id;
    std::uint32_t detail;
  };

  // A scalar constant by its type and bit pattern.
  struct ConstantKey {
    auto operator<=>(const ConstantKey &) const = default;

    std::uint32_t type_id = 0;
    std::int32_t value = 0;
  };

  // What a node became: its id, and for a variable its pointer type, for a function its
  // function type, for a constant or parameter its value type; 0 for types and for ids
  // reserved before their declaration.
  struct Declaration {
    std::uint32_t id = 0;
    std::uint32_t type_id = 0;
  };

  // One row of the built-in function table.
  struct BuiltinFunctionInfo;

  SpirVGenerator();
  SpirVGenerator(const SpirVGenerator &) = delete;
  SpirVGenerator &operator=(const SpirVGenerator &) = delete;
  ~SpirVGenerator() override;

  void apply(Module &module, const Features &target);
  // The assembled module; empty before apply.
  const SpirVWords &get_code() const { return content.code; }

  // Lookups by name; std::invalid_argument naming the operation for an unknown name.
  static std::uint32_t get_format(const std::string &name);
  static std::uint32_t get_builtin_semantic(const std::string &name);
  static std::uint32_t get_interface_storage(const std::string &interface, bool block);
  static ConstantKey get_constant_key(std::uint32_t type_id, const Variant &value);

private:
  using NodeVisitor::visit;

  // Module, ids, capabilities, entry points.
  // The name that a missing id's key_error carries.
  static std::string node_name(const Node *node);
  void add_capability(std::uint32_t capability);
  std::uint32_t import_extended_instructions(const std::string &name);
  std::uint32_t next_free_id();
  std::uint32_t allocate_id(Node &node, std::uint32_t type_id);
  void insert_id(Node &node, std::uint32_t id, std::uint32_t type_id);
  std::uint32_t get_id(Node &node);
  // Qel::key_error when the node has no id.
  const Declaration &get_declaration(Node *node) const;
  std::uint32_t get_type_id(TypeDeclaration *type) const;
  void write_entry_point(FunctionDeclaration &function, std::uint32_t function_id);
  void write_execution_modes(std::uint32_t function_id);
  void visit(InterfaceLayout &layout) override;

  // Types.
  std::uint32_t get_standard_type_id(BasicTypeDeclaration::Kind kind, std::uint32_t count, bool sign);
  bool is_standard_type(std::uint32_t id, BasicTypeDeclaration::Kind kind) const;
  std::uint32_t get_pointer_type_id(std::uint32_t type_id, std::uint32_t storage);
  std::uint32_t get_array_type_id(TypeDeclaration &element, std::uint32_t length_id, bool extended_alignment,
                                  bool row_major = false);
  std::uint32_t get_variable_type_id(VariableDeclaration &variable);
  bool find_equivalent_type(TypeDeclaration &type);
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  static bool is_flat_member(const StructDeclaration &strct, VariableDeclaration &member);
  void write_member_decorations(std::uint32_t id, std::uint32_t index, VariableDeclaration &member);

  // Constants and variables.
  std::uint32_t get_constant_id(std::uint32_t type_id, const Variant &value);
  std::uint32_t write_constant(std::uint32_t type_id, std::int32_t bits, bool specialization);
  std::uint32_t get_splat_constant_id(std::uint32_t vector_type_id, std::uint32_t count, std::uint32_t component_id);
  // The value of the constant of the id; throws internal_error when the id is no constant.
  std::uint32_t get_constant_value(std::uint32_t id) const;
  bool is_constant(std::uint32_t id) const;
  void visit(VariableDeclaration &variable) override;
  void visit_constant(VariableDeclaration &variable);
  // Whether the expression reads a specialisation constant or a constant derived from one.
  bool depends_on_spec_constant(Expression &expression) const;
  // Whether SPIR-V can state the expression as a constant instruction: literals, other
  // such constants and composites of them; with specialisation also the integer and
  // boolean operations that OpSpecConstantOp allows in shaders.
  bool has_constant_form(Expression &expression, bool specialization) const;
  void write_variable_decorations(VariableDeclaration &variable, std::uint32_t id);
  // Capabilities that reading or writing a built-in variable needs beyond Shader.
  void add_builtin_capability(const std::string &name);
  // gl_InstanceID for Vulkan, with the variable of the draw's first instance beside it.
  void write_instance_id(VariableDeclaration &variable, std::uint32_t id);
  // The expression as a constant instruction; what has none is refused at the place of
  // the declaration it belongs to.
  std::uint32_t evaluate_constant(Expression &expression, const Node &declaration);
  // The scalar constants of a constant vector constructor's arguments, in order.
  std::vector<std::uint32_t> get_constant_components(FunctionCall &call,
                                                     const std::vector<std::uint32_t> &arguments) const;

  // Functions and statements.
  void visit(Block &block) override;
  void visit(ExpressionStatement &statement) override;
  void visit(FunctionDeclaration &function) override;
public:
  static bool is_output_parameter(const VariableDeclaration &parameter);

private:
  // A pointer to Function storage for out and inout parameters, else the value's type.
  std::uint32_t get_parameter_type_id(VariableDeclaration &parameter);
  std::uint32_t get_function_type_id(FunctionDeclaration &function);
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Return &ret) override;
  void visit(Jump &jump) override;
  // Drops cached values made at or after the first id, and those of the variables given.
  void prune_load_cache(std::uint32_t first_id, const std::set<Node *> &assigned);
  void drop_callee_values(FunctionDeclaration &callee);
  // The variables that the calls inside the node may write: what the called user
  // functions depend on, and the arguments given to out and inout parameters.
  std::set<Node *> get_callee_dependencies(Node &node);
  void write_user_call(FunctionCall &call, std::uint32_t type_id);

  // Expressions.
  std::uint32_t begin_expression(std::uint32_t opcode, std::uint32_t type_id, std::uint32_t n_operands);
  void end_expression(std::uint32_t opcode);
  std::uint32_t write_expression(std::uint32_t opcode, std::uint32_t type_id, std::uint32_t a);
  std::uint32_t write_expression(std::uint32_t opcode, std::uint32_t type_id, std::uint32_t a, std::uint32_t b);
  std::vector<std::uint32_t> write_extract_components(std::uint32_t type_id, std::uint32_t composite,
                                                      std::uint32_t count);
  std::uint32_t write_construct(std::uint32_t type_id, const std::vector<std::uint32_t> &ids);
  std::uint32_t load_variable(VariableDeclaration &variable);
  void visit_isolated(Node &node);
  void append_composite_step(Expression &base, std::uint32_t step, TypeDeclaration *result_type);
  void generate_composite_access(TypeDeclaration *result_type);
  bool has_computed_step() const;
  std::uint32_t spill_composite_base();
  void visit(Literal &literal) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(Assignment &assignment) override;
  // Evaluates the computed subscripts of an assignment target now, outermost base first,
  // for the target to take later: GLSL evaluates a target before the value stored and
  // once, also when it is read first (compound assignment, "++", inout) or written after
  // a call (out). Returns the subscripts evaluated, for forget_subscripts.
  std::vector<Expression *> evaluate_subscripts(Expression &target);
  void forget_subscripts(const std::vector<Expression *> &subscripts);
  void visit(TernaryExpression &ternary) override;
  // Operands that run on one side of the condition only ("?:", "&&", "||"): each given
  // one is evaluated in a block of its own and an OpPhi merges the values; a side given
  // none takes the value made before the branch. Returns the OpPhi's id.
  std::uint32_t write_merged_branches(std::uint32_t condition, std::uint32_t type_id, Expression *when_true,
                                      Expression *when_false, std::uint32_t value_before);
  void visit(FunctionCall &call) override;

  // Operators, constructors and built-in functions.
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  // "&&" or "||" whose right operand runs only where the left one leaves the result open.
  void write_short_circuit(BinaryExpression &binary);
  std::uint32_t write_binary(BinaryExpression &binary, std::uint32_t left, std::uint32_t right);
  std::uint32_t write_composite_equality(bool equal, BasicTypeDeclaration &type, std::uint32_t left,
                                         std::uint32_t right);
  std::uint32_t spread(std::uint32_t scalar, TypeDeclaration &vector_type);
  void generate_constructor(FunctionCall &call, const std::vector<std::uint32_t> &arguments, bool all_constant);
  std::uint32_t write_conversion(BasicTypeDeclaration &to, BasicTypeDeclaration &from, std::uint32_t value);
  void generate_builtin_call(FunctionCall &call, const std::vector<std::uint32_t> &arguments);
  // The image of a sampled image argument, or the storage image itself.
  std::uint32_t get_image_operand(FunctionCall &call, std::uint32_t argument);
  void write_dot(FunctionCall &call, const std::vector<std::uint32_t> &arguments);
  void write_matrix_comp_mult(FunctionCall &call, const std::vector<std::uint32_t> &arguments);
  void write_texture_query(FunctionCall &call, const std::vector<std::uint32_t> &arguments);
  void write_texture_sample(FunctionCall &call, const std::vector<std::uint32_t> &arguments);
  void write_texel_fetch(FunctionCall &call, const std::vector<std::uint32_t> &arguments);
  void write_image_store(FunctionCall &call, const std::vector<std::uint32_t> &arguments);
  void write_interpolate(FunctionCall &call, const std::vector<std::uint32_t> &arguments);

  // The translations of the built-in functions, ended by a row with an empty name.
  static const BuiltinFunctionInfo builtin_functions[];

  Features features;
  Stage *current_stage = nullptr;
  FunctionDeclaration *current_function = nullptr;
  std::vector<InterfaceLayout *> interface_layouts;
  SpirVContent content;
  SpirVWriter writer;
  std::set<std::uint32_t> used_capabilities;
  std::map<std::string, std::uint32_t> imported_sets;
  std::map<Node *, Declaration> declared_ids;
  std::map<std::string, std::uint32_t> uniform_ids;
  std::map<std::uint32_t, std::uint32_t> spec_constant_ids;
  std::map<TypeKey, std::uint32_t> standard_type_ids;
  std::map<std::uint32_t, std::uint32_t> image_type_ids;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> array_type_ids;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> pointer_type_ids;
  // Function types by return type id followed by parameter type ids.
  std::map<std::vector<std::uint32_t>, std::uint32_t> function_type_ids;
  std::map<ConstantKey, std::uint32_t> constant_ids;
  std::map<VariableDeclaration *, std::uint32_t> variable_load_ids;
  // Subscripts of assignment targets evaluated ahead of the target, by subscript.
  std::map<Expression *, std::uint32_t> evaluated_subscripts;
  // Of gl_InstanceID for Vulkan, the variable its loads subtract.
  std::map<VariableDeclaration *, std::uint32_t> base_instance_ids;
  // The scalar constants of each constant vector built by a constructor: a constant
  // composite of a vector takes scalars only.
  std::map<std::uint32_t, std::vector<std::uint32_t>> constant_vector_components;
  const SourceMap *source_map = nullptr;
  std::uint32_t next_id = 1;
  std::uint32_t result_id = 0;
  bool constant_result = false;
  bool constant_expression = false;
  bool spec_constant = false;
  // Literals stay plain constants while a specialisation constant's derivation is made.
  bool derived_spec_constant = false;
  // The members being declared belong to a struct with std140's extended alignment.
  bool extended_layout = false;
  // Const variables that are specialisation constants or derived from them.
  std::set<VariableDeclaration *> specialized_constants;
  // Const variables without a constant form, computed as ordinary code.
  std::set<VariableDeclaration *> runtime_constants;
  bool reachable = false;
  bool composite_access = false;
  std::uint32_t composite_base_id = 0;
  VariableDeclaration *composite_base = nullptr;
  // The variable whose cached load is the base of the access, and the base's type.
  VariableDeclaration *composite_loaded = nullptr;
  TypeDeclaration *composite_base_type = nullptr;
  std::vector<std::uint32_t> composite_chain;
  std::uint32_t assignment_source_id = 0;
  std::uint32_t loop_merge_block = 0;
  std::uint32_t loop_continue_block = 0;
};

}  // namespace Qel::GL::SL

#endif
