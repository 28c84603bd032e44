/*
 * Emits SPIR-V for function definitions and statements: function types, parameters, blocks, if
 * statements, loops, returns and jumps. Cached loads in variable_load_ids are dropped wherever a
 * block can be reached from paths that did not make them or where the variable may have changed,
 * found by AssignmentCollector and, for writes inside called functions, by
 * get_callee_dependencies. prune_load_cache relies on ids rising as they are handed out, so a
 * label allocated before a region bounds every id made inside it. reachable tracks whether the
 * current block can fall through, which decides how a function's end is closed.
 */
#include "core/except.h"
#include "gl/glsl/assignment_collector.h"
#include "gl/glsl/dependency_collector.h"
#include "gl/glsl/except.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/overload_selection.h"
#include "gl/glsl/spirv_codes.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/spirv_scoped.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

using namespace SpirV;

void SpirVGenerator::visit(Block &block) {
  for (const RefPtr<Statement> &statement : block.body)
    statement->visit(*this);
}

void SpirVGenerator::visit(ExpressionStatement &statement) {
  statement.expression->visit(*this);
}

bool SpirVGenerator::is_output_parameter(const VariableDeclaration &parameter) {
  return parameter.interface == "out" || parameter.interface == "inout";
}

// Out and inout parameters are passed as Function-storage pointers, in parameters as values.
std::uint32_t SpirVGenerator::get_parameter_type_id(VariableDeclaration &parameter) {
  std::uint32_t type_id = get_variable_type_id(parameter);
  return is_output_parameter(parameter) ? get_pointer_type_id(type_id, STORAGE_FUNCTION) : type_id;
}

std::uint32_t SpirVGenerator::get_function_type_id(FunctionDeclaration &function) {
  // Keyed by the type ids themselves, as SPIR-V compares them: f(inout vec2) takes a
  // pointer where h(vec2) takes a value, so their types differ though their signatures
  // read alike. The name marks a pointer parameter with "ptr".
  std::vector<std::uint32_t> key = {get_type_id(function.return_type_declaration)};
  std::string name = function.return_type + '(';
  const std::size_t list_start = name.size();
  for (const RefPtr<VariableDeclaration> &parameter : function.parameters) {
    key.push_back(get_parameter_type_id(*parameter));
    append_listed(name, list_start,
                  (is_output_parameter(*parameter) ? "ptr " : "") + parameter->type_declaration->name);
  }

  // The first function with a given key emits and names OpTypeFunction, return type first; later
  // ones reuse its id.
  auto [i, inserted] = function_type_ids.emplace(std::move(key), 0);
  if (inserted) {
    i->second = next_free_id();
    writer.begin_op(content.globals, OP_TYPE_FUNCTION);
    writer.write(i->second);
    for (std::uint32_t id : i->first)
      writer.write(id);
    writer.end_op(OP_TYPE_FUNCTION);
    writer.write_name(i->second, name + ')');
  }
  return i->second;
}

void SpirVGenerator::visit(FunctionDeclaration &function) {
  if (function.source == -1)
    return;
  // A prototype only makes sure its definition has an id, so calls made before the definition can
  // name it.
  if (function.definition != &function) {
    if (function.definition && !declared_ids.count(function.definition))
      get_id(*function.definition);
    return;
  }

  std::uint32_t return_type_id = get_type_id(function.return_type_declaration);
  std::uint32_t type_id = get_function_type_id(function);
  std::uint32_t id = allocate_id(function, type_id);
  writer.write_name(id, function.name + function.signature);
  if (function.name == "main")
    write_entry_point(function, id);

  writer.begin_op(content.functions, OP_FUNCTION, 5);
  writer.write(return_type_id);
  writer.write(id);
  writer.write(0);
  writer.write(type_id);
  writer.end_op(OP_FUNCTION);
  // Out and inout parameters are pointers, read and written like variables. An in
  // parameter that the body writes, itself or as a call's out argument, is copied into
  // a variable of its own at the start.
  std::set<Node *> assigned = AssignmentCollector().apply(function.body);
  std::set<Node *> written_by_calls = get_callee_dependencies(function.body);
  assigned.insert(written_by_calls.begin(), written_by_calls.end());
  struct Copy {
    std::uint32_t variable, value, pointer_type;
  };
  std::vector<Copy> copies;
  for (const RefPtr<VariableDeclaration> &parameter : function.parameters) {
    std::uint32_t parameter_type_id = get_parameter_type_id(*parameter);
    // An in parameter the body writes gets a fresh id for OpFunctionParameter, while its
    // declaration maps to a variable's pointer, so the body reads and writes it like a local.
    bool copied = !is_output_parameter(*parameter) && assigned.count(parameter.get());
    std::uint32_t parameter_id;
    if (copied) {
      parameter_id = next_free_id();
      std::uint32_t pointer_type = get_pointer_type_id(parameter_type_id, STORAGE_FUNCTION);
      std::uint32_t variable_id = allocate_id(*parameter, pointer_type);
      copies.push_back({variable_id, parameter_id, pointer_type});
      writer.write_name(variable_id, parameter->name);
    } else {
      parameter_id = allocate_id(*parameter, parameter_type_id);
      writer.write_name(parameter_id, parameter->name);
    }
    writer.write_op(content.functions, OP_FUNCTION_PARAMETER, parameter_type_id, parameter_id);
    // An in parameter's value id is cached as its load; for a copied one that is the value the
    // copy stores, until a write replaces it.
    if (!is_output_parameter(*parameter))
      variable_load_ids[parameter.get()] = parameter_id;
  }

  reachable = true;
  writer.begin_function(next_free_id());
  // Written after begin_function, so the variables land among the locals and the stores at the top
  // of the body.
  for (const Copy &copy : copies) {
    writer.write_op(content.locals, OP_VARIABLE, copy.pointer_type, copy.variable, STORAGE_FUNCTION);
    writer.write_op(content.function_body, OP_STORE, copy.variable, copy.value);
  }
  {
    Scoped<FunctionDeclaration *> in_function(current_function, &function);
    function.body.visit(*this);
  }
  // After a return or jump the open block gets OpUnreachable; a void function falling off its end
  // gets OpReturn, and a non-void one is an error.
  if (writer.has_open_block()) {
    if (!reachable)
      writer.write_op(content.function_body, OP_UNREACHABLE);
    else if (is_standard_type(return_type_id, BasicTypeDeclaration::VOID))
      writer.write_op(content.function_body, OP_RETURN);
    else
      throw internal_error("missing return in non-void function");
  }
  writer.end_function();
  // Cached ids belong to this function and cannot be used in the next.
  variable_load_ids.clear();
}

// Drops each cached load made at or after first_id, which need not dominate what follows, and each
// one of an assigned variable. Example: with first_id 40, loads cached as ids 12 and 45 lose 45,
// and 12 stays unless its variable is assigned.
void SpirVGenerator::prune_load_cache(std::uint32_t first_id, const std::set<Node *> &assigned) {
  for (auto i = variable_load_ids.begin(); i != variable_load_ids.end();) {
    if (i->second >= first_id || assigned.count(i->first))
      i = variable_load_ids.erase(i);
    else
      ++i;
  }
}

namespace {

// The variable under the member accesses, swizzles and subscripts of a written argument.
VariableDeclaration *get_written_variable(Expression &argument) {
  if (auto *reference = exact_cast<VariableReference>(&argument))
    return reference->declaration;
  if (auto *member = exact_cast<MemberAccess>(&argument))
    return member->left ? get_written_variable(*member->left) : nullptr;
  if (auto *swizzle = exact_cast<Swizzle>(&argument))
    return swizzle->left ? get_written_variable(*swizzle->left) : nullptr;
  auto *binary = dynamic_cast<BinaryExpression *>(&argument);
  if (binary && binary->oper && std::string(binary->oper->token) == "[" && binary->left)
    return get_written_variable(*binary->left);
  return nullptr;
}

// The definitions of the user functions called anywhere below a node, and the variables
// passed to out and inout parameters there.
class CallCollector : private TraversingVisitor {
public:
  void apply(Node &node) { node.visit(*this); }

  std::set<FunctionDeclaration *> callees;
  std::set<Node *> written_arguments;

private:
  using TraversingVisitor::visit;
  void visit(FunctionCall &call) override {
    if (call.declaration && call.declaration->source != -1 && call.declaration->definition)
      callees.insert(call.declaration->definition);
    // Out arguments count for builtin calls too, unlike callees; the index stops at the shorter of
    // the argument and parameter lists.
    if (call.declaration && !call.constructor) {
      const auto &parameters = call.declaration->parameters;
      for (std::size_t i = 0; i < call.arguments.size() && i < parameters.size(); ++i)
        if (SpirVGenerator::is_output_parameter(*parameters[i]))
          if (VariableDeclaration *written = get_written_variable(*call.arguments[i]))
            written_arguments.insert(written);
    }
    TraversingVisitor::visit(call);
  }
};

}  // namespace

// Variables are taken as possibly written when passed to out or inout parameters below node, or
// reported by DependencyCollector for any called definition.
std::set<Node *> SpirVGenerator::get_callee_dependencies(Node &node) {
  CallCollector calls;
  calls.apply(node);
  std::set<Node *> variables = calls.written_arguments;
  DependencyCollector collector;
  for (FunctionDeclaration *callee : calls.callees)
    for (Node *dependency : collector.apply(*callee))
      if (exact_cast<VariableDeclaration>(dependency))
        variables.insert(dependency);
  return variables;
}

void SpirVGenerator::drop_callee_values(FunctionDeclaration &callee) {
  // A declaration without a definition drops nothing; otherwise every variable the definition
  // depends on loses its cached load.
  if (!callee.definition)
    return;
  for (Node *node : DependencyCollector().apply(*callee.definition))
    if (auto *variable = exact_cast<VariableDeclaration>(node))
      variable_load_ids.erase(variable);
}

void SpirVGenerator::visit(Conditional &conditional) {
  conditional.condition->visit(*this);
  std::uint32_t condition = result_id;
  std::uint32_t then_label = next_free_id();
  std::uint32_t merge_label = next_free_id();
  bool has_else = !conditional.else_body.body.empty();
  // Without an else the false edge goes straight to the merge.
  std::uint32_t else_label = has_else ? next_free_id() : merge_label;

  writer.write_op(content.function_body, OP_SELECTION_MERGE, merge_label, 0);
  writer.write_op(content.function_body, OP_BRANCH_CONDITIONAL, condition, then_label, else_label);
  std::map<VariableDeclaration *, std::uint32_t> saved_loads = variable_load_ids;

  writer.write_label(then_label);
  conditional.body.visit(*this);
  if (writer.has_open_block())
    writer.write_op(content.function_body, OP_BRANCH, merge_label);
  bool then_reachable = reachable;
  reachable = true;
  if (has_else) {
    // The else side starts from the loads cached before the branch; the then side's cache is
    // discarded.
    variable_load_ids.swap(saved_loads);
    writer.write_label(else_label);
    conditional.else_body.visit(*this);
    // The merge is reachable if either side can fall through, and without an else always, through
    // the false edge.
    reachable = reachable || then_reachable;
  }
  writer.write_label(merge_label);
  // The assignment collector does not see writes inside called functions.
  std::set<Node *> assigned = AssignmentCollector().apply(conditional);
  std::set<Node *> written_by_calls = get_callee_dependencies(conditional);
  assigned.insert(written_by_calls.begin(), written_by_calls.end());
  // Pruning from then_label drops everything cached in either side, along with assigned variables.
  prune_load_cache(then_label, assigned);
}

void SpirVGenerator::visit(Iteration &iteration) {
  if (iteration.init_statement)
    iteration.init_statement->visit(*this);
  AssignmentCollector collector;
  std::set<Node *> assigned;
  if (iteration.init_statement)
    assigned = collector.apply(*iteration.init_statement);
  if (iteration.condition)
    assigned = collector.apply(*iteration.condition);
  if (iteration.loop_expression)
    assigned = collector.apply(*iteration.loop_expression);
  assigned = collector.apply(iteration.body);
  std::set<Node *> written_by_calls = get_callee_dependencies(iteration);
  assigned.insert(written_by_calls.begin(), written_by_calls.end());
  // The header is entered again from the back edge, so cached loads of anything the loop writes
  // are dropped before it; other loads made before the loop still dominate it.
  for (Node *node : assigned)
    if (auto *variable = exact_cast<VariableDeclaration>(node))
      variable_load_ids.erase(variable);

  std::uint32_t header = next_free_id();
  std::uint32_t continue_label = next_free_id();
  std::uint32_t merge_label = next_free_id();
  // break and continue branch to these labels while the loop is visited.
  Scoped<std::uint32_t> merge_target(loop_merge_block, merge_label);
  Scoped<std::uint32_t> continue_target(loop_continue_block, continue_label);

  writer.write_label(header);
  writer.write_op(content.function_body, OP_LOOP_MERGE, merge_label, continue_label, 0);
  std::uint32_t body_label = next_free_id();
  if (iteration.condition) {
    std::uint32_t condition_label = next_free_id();
    writer.write_label(condition_label);
    iteration.condition->visit(*this);
    writer.write_op(content.function_body, OP_BRANCH_CONDITIONAL, result_id, body_label, merge_label);
  }
  writer.write_label(body_label);
  std::uint32_t first_body_id = next_id;
  iteration.body.visit(*this);
  // A "continue" reaches the continue block past the rest of the body, so what the
  // body cached need not dominate it; what the condition cached does.
  prune_load_cache(first_body_id, {});
  writer.write_label(continue_label);
  if (iteration.loop_expression)
    iteration.loop_expression->visit(*this);
  writer.write_op(content.function_body, OP_BRANCH, header);
  writer.write_label(merge_label);
  // At the merge everything cached inside the loop, at or after the header label, is dropped,
  // along with assigned variables.
  prune_load_cache(header, assigned);
  // A loop can leave through its condition or a break, so code after it counts as reachable.
  reachable = true;
}

void SpirVGenerator::visit(Return &ret) {
  if (ret.expression) {
    ret.expression->visit(*this);
    writer.write_op(content.function_body, OP_RETURN_VALUE, result_id);
  } else
    writer.write_op(content.function_body, OP_RETURN);
  // Marks the rest of the block dead, so the function end adds no second return.
  reachable = false;
}

// break and continue go to the innermost loop's merge and continue labels; any other keyword than
// these and discard is an internal error.
void SpirVGenerator::visit(Jump &jump) {
  if (jump.keyword == "discard")
    writer.write_op(content.function_body, OP_KILL);
  else if (jump.keyword == "break")
    writer.write_op(content.function_body, OP_BRANCH, loop_merge_block);
  else if (jump.keyword == "continue")
    writer.write_op(content.function_body, OP_BRANCH, loop_continue_block);
  else
    throw internal_error("unknown jump");
  reachable = false;
}

}  // namespace Qel::GL::SL
