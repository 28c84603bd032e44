/*
 * Turns GLSL expression nodes into SPIR-V instructions, leaving each value's id in result_id and
 * whether it is a constant in constant_result. Every instruction goes through begin_expression and
 * end_expression, which write it into the current function's body or, in a constant context, wrap
 * it as a constant or specialization constant in the globals. Member accesses and single-component
 * swizzles collect their steps in composite_chain and the composite_* fields, and only the
 * outermost step emits the access. Writes reuse the same visits with assignment_source_id set.
 * variable_load_ids caches each variable's loaded value until a store, call or branch drops the
 * entry.
 */
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/except.h"
#include "gl/glsl/assignment_collector.h"
#include "gl/glsl/except.h"
#include "gl/glsl/flow_analysis.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/spirv_codes.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/spirv_scoped.h"

namespace Qel::GL::SL {

using namespace SpirV;

// Opens an instruction and returns its result id, which is allocated even when no result is
// written. In a constant context a construct becomes a constant composite, and any other opcode is
// wrapped in OpSpecConstantOp, which carries the opcode as an extra literal word. Example: a
// two-operand OpIAdd inside a function declares 2 + 3 = 5 words (opcode word, type, id), and as a
// spec constant 2 + 4 = 6.
std::uint32_t SpirVGenerator::begin_expression(std::uint32_t opcode, std::uint32_t type_id,
                                               std::uint32_t n_operands) {
  // A call always has a result type and id in SPIR-V, even a void one; any other opcode has them
  // only when its type is not void.
  bool has_result = opcode == OP_FUNCTION_CALL || !is_standard_type(type_id, BasicTypeDeclaration::VOID);
  if (constant_expression) {
    if (opcode == OP_COMPOSITE_CONSTRUCT) {
      writer.begin_op(content.globals, spec_constant ? OP_SPEC_CONSTANT_COMPOSITE : OP_CONSTANT_COMPOSITE,
                      n_operands ? n_operands + 3 : 0);
    } else if (spec_constant) {
      writer.begin_op(content.globals, OP_SPEC_CONSTANT_OP,
                      n_operands ? n_operands + (has_result ? 4 : 2) : 0);
    } else
      throw internal_error("invalid non-specialization constant expression");
  } else if (current_function)
    writer.begin_op(content.function_body, opcode, n_operands ? n_operands + (has_result ? 3 : 1) : 0);
  else
    throw internal_error("non-constant expression outside a function");

  std::uint32_t id = next_free_id();
  if (has_result) {
    writer.write(type_id);
    writer.write(id);
  }
  if (constant_expression && opcode != OP_COMPOSITE_CONSTRUCT)
    writer.write(opcode);
  return id;
}

// Must get the same opcode as begin_expression, in the same constant context, so that the
// instruction it closes is the one that was opened.
void SpirVGenerator::end_expression(std::uint32_t opcode) {
  if (!constant_expression)
    writer.end_op(opcode);
  else if (opcode == OP_COMPOSITE_CONSTRUCT)
    writer.end_op(spec_constant ? OP_SPEC_CONSTANT_COMPOSITE : OP_CONSTANT_COMPOSITE);
  else
    writer.end_op(OP_SPEC_CONSTANT_OP);
}

std::uint32_t SpirVGenerator::write_expression(std::uint32_t opcode, std::uint32_t type_id, std::uint32_t a) {
  std::uint32_t id = begin_expression(opcode, type_id, 1);
  writer.write(a);
  end_expression(opcode);
  return id;
}

std::uint32_t SpirVGenerator::write_expression(std::uint32_t opcode, std::uint32_t type_id, std::uint32_t a,
                                               std::uint32_t b) {
  std::uint32_t id = begin_expression(opcode, type_id, 2);
  writer.write(a);
  writer.write(b);
  end_expression(opcode);
  return id;
}

// Extracts components 0 to count-1 as literal indices, returning their ids in component order; a
// count of zero gives an empty vector.
std::vector<std::uint32_t> SpirVGenerator::write_extract_components(std::uint32_t type_id, std::uint32_t composite,
                                                                    std::uint32_t count) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < count; ++i)
    ids.push_back(write_expression(OP_COMPOSITE_EXTRACT, type_id, composite, i));
  return ids;
}

std::uint32_t SpirVGenerator::write_construct(std::uint32_t type_id, const std::vector<std::uint32_t> &ids) {
  std::uint32_t id = begin_expression(OP_COMPOSITE_CONSTRUCT, type_id, static_cast<std::uint32_t>(ids.size()));
  for (std::uint32_t component : ids)
    writer.write(component);
  end_expression(OP_COMPOSITE_CONSTRUCT);
  return id;
}

// Loads a variable once and returns the cached id until something erases the entry; operator[]
// inserts zero for an unseen variable, meaning not loaded yet. For a variable in base_instance_ids
// the cached value is the load minus the base loaded through base->second: if the variable reads 7
// and the base 3, the cached id holds 4.
std::uint32_t SpirVGenerator::load_variable(VariableDeclaration &variable) {
  std::uint32_t &cached = variable_load_ids[&variable];
  if (!cached) {
    std::uint32_t type_id = get_variable_type_id(variable);
    std::uint32_t pointer = get_declaration(&variable).id;
    cached = next_free_id();
    writer.write_op(content.function_body, OP_LOAD, type_id, cached, pointer);
    if (auto base = base_instance_ids.find(&variable); base != base_instance_ids.end()) {
      const std::uint32_t index_id = cached;
      const std::uint32_t base_id = next_free_id();
      writer.write_op(content.function_body, OP_LOAD, type_id, base_id, base->second);
      cached = write_expression(OP_I_SUB, type_id, index_id, base_id);
    }
  }
  return cached;
}

// Visits node as a standalone value, such as an index inside a chain: the chain, every composite_*
// field and the assignment source are cleared for the visit, so a plain value lands in result_id.
// The outer chain is swapped back afterwards, and the nested chain is dropped.
void SpirVGenerator::visit_isolated(Node &node) {
  Scoped<VariableDeclaration *> base(composite_base, nullptr);
  std::vector<std::uint32_t> chain;
  chain.swap(composite_chain);
  Scoped<std::uint32_t> source(assignment_source_id, 0);
  Scoped<bool> access(composite_access, false);
  Scoped<std::uint32_t> base_id(composite_base_id, 0);
  Scoped<VariableDeclaration *> loaded(composite_loaded, nullptr);
  Scoped<TypeDeclaration *> base_type(composite_base_type, nullptr);
  node.visit(*this);
  chain.swap(composite_chain);
}

void SpirVGenerator::visit(Literal &literal) {
  std::uint32_t type_id = get_type_id(literal.type);
  // A literal that is itself a specialization constant gets a spec constant of its own; otherwise
  // the shared constant for this type and value is reused.
  bool specialized = spec_constant && !derived_spec_constant;
  result_id = specialized ? write_constant(type_id, get_constant_key(type_id, literal.value).value, true)
                          : get_constant_id(type_id, literal.value);
  constant_result = true;
}

void SpirVGenerator::visit(VariableReference &reference) {
  VariableDeclaration &variable = *reference.declaration;
  // These variables hold a value, not storage: a local declaration already has its value id, and
  // any other one has its initializer evaluated inline at each reference.
  if (runtime_constants.count(&variable)) {
    if (constant_expression || !current_function)
      throw internal_error("reference to non-constant variable in constant context");
    if (auto local = declared_ids.find(&variable); local != declared_ids.end())
      result_id = local->second.id;
    else
      visit_isolated(*variable.init_expression);
    constant_result = false;
    return;
  }
  if (variable.constant) {
    result_id = get_declaration(&variable).id;
    constant_result = true;
    return;
  }
  if (constant_expression)
    throw internal_error("reference to non-constant variable in constant context");
  if (!current_function)
    throw internal_error("non-constant context outside a function");
  constant_result = false;

  // Inside a chain the variable is only the base, so result_id stays 0 unless a cached load can
  // stand in for it.
  if (composite_access) {
    result_id = 0;
    // A value computed from what it was loaded from has no pointer to access.
    if (base_instance_ids.count(&variable) && !assignment_source_id)
      load_variable(variable);
    auto cached = variable_load_ids.find(&variable);
    // A write goes through the pointer and drops the stale cached load. A read uses a cached value
    // and marks it composite_loaded, which spill_composite_base can turn back into the variable's
    // pointer if an index is computed; otherwise the chain starts from the pointer.
    if (assignment_source_id) {
      variable_load_ids.erase(&variable);
      composite_base = &variable;
    } else if (cached != variable_load_ids.end() && cached->second) {
      result_id = cached->second;
      composite_loaded = &variable;
    } else
      composite_base = &variable;
  } else if (!assignment_source_id)
    result_id = load_variable(variable);
  else {
    // The stored value becomes the cached load, so a following read needs no OpLoad.
    writer.write_op(content.function_body, OP_STORE, get_declaration(&variable).id, assignment_source_id);
    variable_load_ids[&variable] = assignment_source_id;
    result_id = assignment_source_id;
  }
}

// The base is visited first with composite_access set, so steps nearer the variable are pushed
// before this one, and the innermost step sets composite_base_id from the base's pointer or value.
// Example: for s.m.x the outer call visits s.m, which visits s, records its base and pushes m;
// then x is pushed, giving [m, x], and only the outermost call emits the access.
void SpirVGenerator::append_composite_step(Expression &base, std::uint32_t step, TypeDeclaration *result_type) {
  bool outermost = !composite_access;
  if (outermost) {
    composite_base = nullptr;
    composite_loaded = nullptr;
    composite_base_id = 0;
    composite_chain.clear();
  }
  {
    Scoped<bool> access(composite_access, true);
    base.visit(*this);
  }
  if (!composite_base_id) {
    composite_base_id = composite_base ? get_declaration(composite_base).id : result_id;
    composite_base_type = base.type;
  }
  composite_chain.push_back(step);
  if (outermost)
    generate_composite_access(result_type);
  else
    result_id = 0;
}

bool SpirVGenerator::has_computed_step() const {
  for (std::uint32_t step : composite_chain)
    if (step & ID_MARKER && !is_constant(step & ~ID_MARKER))
      return true;
  return false;
}

// OpCompositeExtract takes literal indices only, so a value indexed by a computed index
// is reached through a variable: its own variable when it is a cached load, else a
// temporary holding it. Returns the storage class of the variable.
std::uint32_t SpirVGenerator::spill_composite_base() {
  if (constant_expression)
    throw internal_error("computed index on a constant");
  // The cached load came from this variable, so indexing its pointer reads the same value without
  // a copy; returning 0 lets generate_composite_access find the storage class from the pointer
  // type.
  if (composite_loaded) {
    composite_base = composite_loaded;
    composite_base_id = get_declaration(composite_loaded).id;
    return 0;
  }
  std::uint32_t temporary = next_free_id();
  writer.write_op(content.locals, OP_VARIABLE, get_pointer_type_id(get_type_id(composite_base_type), STORAGE_FUNCTION),
                  temporary, STORAGE_FUNCTION);
  writer.write_op(content.function_body, OP_STORE, temporary, composite_base_id);
  composite_base_id = temporary;
  return STORAGE_FUNCTION;
}

// With a pointer, from the base variable or a spill, every step becomes an int id for
// OpAccessChain, followed by a load or, for a write, a store that drops the base's cached load. A
// value with only literal or constant steps becomes one OpCompositeExtract, whose indices must be
// literals, so marked constant ids are turned back into their values.
void SpirVGenerator::generate_composite_access(TypeDeclaration *result_type) {
  std::uint32_t type_id = get_type_id(result_type);
  std::vector<std::uint32_t> steps;
  std::uint32_t opcode;
  std::uint32_t access_type_id;
  // Only a value base with a computed step is spilled; a variable base already has a pointer.
  std::uint32_t temporary_storage = !composite_base && has_computed_step() ? spill_composite_base() : 0;
  if (composite_base || temporary_storage) {
    if (constant_expression)
      throw internal_error("composite access through pointer in constant context");
    std::uint32_t int_type = get_standard_type_id(BasicTypeDeclaration::INT, 1, true);
    for (std::uint32_t step : composite_chain)
      steps.push_back(step & ID_MARKER ? step & ~ID_MARKER : get_constant_id(int_type, Variant(std::int32_t(step))));
    std::uint32_t storage = temporary_storage;
    bool found = temporary_storage != 0;
    if (composite_base) {
      std::uint32_t pointer_type = get_declaration(composite_base).type_id;
      // The storage class is read from the pointer_type_ids key whose id is the base's pointer
      // type; if several match, the last one scanned wins.
      for (const auto &[key, id] : pointer_type_ids)
        if (id == pointer_type) {
          storage = key.second;
          found = true;
        }
    }
    if (!found)
      throw internal_error("could not find storage class");
    opcode = OP_ACCESS_CHAIN;
    access_type_id = get_pointer_type_id(type_id, storage);
  } else {
    if (assignment_source_id)
      throw internal_error("assignment to temporary composite");
    for (std::uint32_t step : composite_chain)
      steps.push_back(step & ID_MARKER ? get_constant_value(step & ~ID_MARKER) : step);
    opcode = OP_COMPOSITE_EXTRACT;
    access_type_id = type_id;
  }

  std::uint32_t id = begin_expression(opcode, access_type_id, static_cast<std::uint32_t>(steps.size() + 1));
  writer.write(composite_base_id);
  for (std::uint32_t step : steps)
    writer.write(step);
  end_expression(opcode);
  constant_result = false;

  if (opcode == OP_COMPOSITE_EXTRACT)
    result_id = id;
  else if (assignment_source_id) {
    writer.write_op(content.function_body, OP_STORE, id, assignment_source_id);
    variable_load_ids.erase(composite_base);
    result_id = assignment_source_id;
  } else
    result_id = write_expression(OP_LOAD, type_id, id);
}

void SpirVGenerator::visit(MemberAccess &access) {
  append_composite_step(*access.left, static_cast<std::uint32_t>(access.index), access.type);
}

void SpirVGenerator::visit(Swizzle &swizzle) {
  // A single component is one chain step. Within a chain a wider swizzle is computed on its own
  // and becomes the base value. A read shuffles the vector with itself, picking the listed
  // components.
  if (swizzle.count == 1) {
    append_composite_step(*swizzle.left, swizzle.components[0], swizzle.type);
    return;
  }
  if (composite_access) {
    visit_isolated(swizzle);
    return;
  }
  std::uint32_t type_id = get_type_id(swizzle.type);
  if (!assignment_source_id) {
    swizzle.left->visit(*this);
    std::uint32_t value = result_id;
    std::uint32_t id = begin_expression(OP_VECTOR_SHUFFLE, type_id, 2 + swizzle.count);
    writer.write(value);
    writer.write(value);
    for (std::uint32_t i = 0; i < swizzle.count; ++i)
      writer.write(swizzle.components[i]);
    end_expression(OP_VECTOR_SHUFFLE);
    result_id = id;
  } else {
    // A write shuffles the whole current vector with the source: the component named at position k
    // takes index n + k, which selects source[k], and the rest keep their own. Example: v.zx = s
    // on a vec4 gives components [2, 0] and selectors [5, 1, 4, 3]. The new vector is then stored
    // back through the left side.
    auto &vector_type = dynamic_cast<BasicTypeDeclaration &>(*swizzle.left->type);
    std::uint32_t source = assignment_source_id;
    // Read isolated, because a plain visit with assignment_source_id set would store instead of
    // read.
    visit_isolated(*swizzle.left);
    std::uint32_t current = result_id;
    std::uint32_t n = vector_type.size;
    std::uint32_t id = begin_expression(OP_VECTOR_SHUFFLE, get_type_id(&vector_type), 2 + n);
    writer.write(current);
    writer.write(source);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t component = i;
      for (std::uint32_t k = 0; k < swizzle.count; ++k)
        if (swizzle.components[k] == i)
          component = n + k;
      writer.write(component);
    }
    end_expression(OP_VECTOR_SHUFFLE);
    Scoped<std::uint32_t> store(assignment_source_id, id);
    swizzle.left->visit(*this);
    result_id = id;
  }
  constant_result = false;
}

// Walks down an assignable expression through subscripts, member accesses and swizzles, evaluating
// each subscript's index once, innermost first, and recording its id in evaluated_subscripts keyed
// by the index expression. Any other binary operator or expression kind ends the walk. The
// returned list is what forget_subscripts erases.
std::vector<Expression *> SpirVGenerator::evaluate_subscripts(Expression &target) {
  std::vector<Expression *> subscripts;
  if (auto *binary = dynamic_cast<BinaryExpression *>(&target)) {
    if (binary->oper->token[0] != '[')
      return subscripts;
    subscripts = evaluate_subscripts(*binary->left);
    visit_isolated(*binary->right);
    evaluated_subscripts[binary->right.get()] = result_id;
    subscripts.push_back(binary->right.get());
  } else if (auto *member = exact_cast<MemberAccess>(&target)) {
    subscripts = evaluate_subscripts(*member->left);
  } else if (auto *swizzle = exact_cast<Swizzle>(&target)) {
    subscripts = evaluate_subscripts(*swizzle->left);
  }
  return subscripts;
}

void SpirVGenerator::forget_subscripts(const std::vector<Expression *> &subscripts) {
  for (Expression *subscript : subscripts)
    evaluated_subscripts.erase(subscript);
}

void SpirVGenerator::visit(Assignment &assignment) {
  // Where neither side has effects, the order cannot show.
  std::vector<Expression *> subscripts;
  if (has_effects(*assignment.left) || has_effects(*assignment.right))
    subscripts = evaluate_subscripts(*assignment.left);
  std::uint32_t value;
  // A token of "=" alone is plain; any longer token is compound, reading the target before the
  // right side and combining them with write_binary.
  if (assignment.oper->token[0] == '=' && !assignment.oper->token[1]) {
    assignment.right->visit(*this);
    value = result_id;
  } else {
    assignment.left->visit(*this);
    std::uint32_t left = result_id;
    assignment.right->visit(*this);
    value = write_binary(assignment, left, result_id);
  }
  {
    Scoped<std::uint32_t> store(assignment_source_id, value);
    // Visiting the target with the value as assignment source turns its reads into stores; the
    // expression's result is the assigned value.
    assignment.left->visit(*this);
  }
  forget_subscripts(subscripts);
  constant_result = false;
  result_id = value;
}

void SpirVGenerator::visit(TernaryExpression &ternary) {
  if (composite_access) {
    visit_isolated(ternary);
    return;
  }
  std::uint32_t type_id = get_type_id(ternary.type);
  // In a constant context both sides are evaluated and OpSelect picks one; otherwise only the
  // taken side runs, through branches and a phi.
  if (constant_expression) {
    ternary.condition->visit(*this);
    std::uint32_t condition = result_id;
    ternary.true_expr->visit(*this);
    std::uint32_t a = result_id;
    ternary.false_expr->visit(*this);
    std::uint32_t id = begin_expression(OP_SELECT, type_id, 3);
    writer.write(condition);
    writer.write(a);
    writer.write(result_id);
    end_expression(OP_SELECT);
    result_id = id;
    return;
  }

  ternary.condition->visit(*this);
  result_id = write_merged_branches(result_id, type_id, ternary.true_expr.get(), ternary.false_expr.get(), 0);
}

// Either side may be null: it then branches straight to merge_label, and the phi takes
// value_before from the block that held the branch. Labels are allocated before either side emits
// anything, so every id made inside the sides is at least the first label, which prune_load_cache
// uses at the merge.
std::uint32_t SpirVGenerator::write_merged_branches(std::uint32_t condition, std::uint32_t type_id,
                                                    Expression *when_true, Expression *when_false,
                                                    std::uint32_t value_before) {
  std::uint32_t block_before = writer.get_current_block();
  std::uint32_t true_label = when_true ? next_free_id() : 0;
  std::uint32_t false_label = when_false ? next_free_id() : 0;
  std::uint32_t merge_label = next_free_id();
  writer.write_op(content.function_body, OP_SELECTION_MERGE, merge_label, 0);
  writer.write_op(content.function_body, OP_BRANCH_CONDITIONAL, condition, when_true ? true_label : merge_label,
                  when_false ? false_label : merge_label);

  // The phi's pairs of value and block: the skipped side's first.
  std::vector<std::uint32_t> incoming;
  if (!when_true || !when_false)
    incoming = {value_before, block_before};
  const std::map<VariableDeclaration *, std::uint32_t> loads_before = variable_load_ids;
  std::set<Node *> assigned;
  for (auto [branch, label] : {std::pair(when_true, true_label), std::pair(when_false, false_label)}) {
    if (!branch)
      continue;
    // Each side starts from what was loaded before the branch.
    variable_load_ids = loads_before;
    writer.write_label(label);
    branch->visit(*this);
    incoming.push_back(result_id);
    // A side may end in a nested merge block, so the phi's predecessor is the block current after
    // the visit, not the side's label.
    incoming.push_back(writer.get_current_block());
    writer.write_op(content.function_body, OP_BRANCH, merge_label);
    std::set<Node *> written = AssignmentCollector().apply(*branch);
    std::set<Node *> written_by_calls = get_callee_dependencies(*branch);
    assigned.insert(written.begin(), written.end());
    assigned.insert(written_by_calls.begin(), written_by_calls.end());
  }
  writer.write_label(merge_label);
  // What the sides loaded or wrote, nested blocks included, holds only where they ran.
  prune_load_cache(when_true ? true_label : false_label, assigned);

  std::uint32_t id = begin_expression(OP_PHI, type_id, 4);
  for (std::uint32_t word : incoming)
    writer.write(word);
  end_expression(OP_PHI);
  constant_result = false;
  return id;
}

void SpirVGenerator::visit(FunctionCall &call) {
  if (assignment_source_id)
    throw internal_error("assignment to function call");
  if (composite_access) {
    visit_isolated(call);
    return;
  }
  // A one-argument constructor of the argument's own type yields the argument unchanged.
  if (call.constructor && call.arguments.size() == 1 && call.arguments[0]->type == call.type) {
    call.arguments[0]->visit(*this);
    return;
  }

  // A declaration with source -1 is a builtin; a call that is neither builtin nor constructor goes
  // to a user function.
  bool builtin = call.declaration && call.declaration->source == -1;
  if (!call.constructor && !builtin) {
    if (constant_expression)
      throw internal_error("function call in constant expression");
    write_user_call(call, get_type_id(call.type));
    return;
  }

  std::vector<std::uint32_t> arguments;
  bool all_constant = true;
  for (const RefPtr<Expression> &argument : call.arguments) {
    argument->visit(*this);
    arguments.push_back(result_id);
    all_constant = all_constant && constant_result;
  }
  if (constant_expression && (!call.constructor || !all_constant))
    throw internal_error("function call in constant expression");
  constant_result = false;
  if (call.constructor) {
    generate_constructor(call, arguments, all_constant);
    // In a constant context what the constructor made is a constant composite, which an
    // enclosing constructor may take as a constituent.
    constant_result = constant_expression;
  } else
    generate_builtin_call(call, arguments);
}

// After the call, drop_callee_values forgets cached loads the callee may change; each write-back
// then loads its temporary and visits the argument as a store target, reusing the subscript ids
// evaluated before the call.
void SpirVGenerator::write_user_call(FunctionCall &call, std::uint32_t type_id) {
  FunctionDeclaration *definition = call.declaration ? call.declaration->definition : nullptr;
  std::uint32_t function_id = get_declaration(definition).id;
  // An out or inout argument goes through a variable of its own, copied back after the
  // call, so that the callee's writes reach it.
  std::vector<std::uint32_t> arguments;
  std::vector<std::pair<std::size_t, std::uint32_t>> write_backs;
  std::vector<Expression *> subscripts;
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    VariableDeclaration &parameter = *definition->parameters.at(i);
    if (!is_output_parameter(parameter)) {
      call.arguments[i]->visit(*this);
      arguments.push_back(result_id);
      continue;
    }
    // The callee may change what the argument's subscripts read.
    std::vector<Expression *> evaluated = evaluate_subscripts(*call.arguments[i]);
    subscripts.insert(subscripts.end(), evaluated.begin(), evaluated.end());
    std::uint32_t temporary = next_free_id();
    writer.write_op(content.locals, OP_VARIABLE, get_parameter_type_id(parameter), temporary, STORAGE_FUNCTION);
    // Only inout passes the current value in; an out temporary starts unset.
    if (parameter.interface == "inout") {
      call.arguments[i]->visit(*this);
      writer.write_op(content.function_body, OP_STORE, temporary, result_id);
    }
    arguments.push_back(temporary);
    write_backs.emplace_back(i, temporary);
  }

  std::uint32_t id = begin_expression(OP_FUNCTION_CALL, type_id, static_cast<std::uint32_t>(arguments.size() + 1));
  writer.write(function_id);
  for (std::uint32_t argument : arguments)
    writer.write(argument);
  end_expression(OP_FUNCTION_CALL);
  drop_callee_values(*definition);

  for (auto [index, temporary] : write_backs) {
    std::uint32_t value =
        write_expression(OP_LOAD, get_variable_type_id(*definition->parameters[index]), temporary);
    Scoped<std::uint32_t> store(assignment_source_id, value);
    call.arguments[index]->visit(*this);
  }
  forget_subscripts(subscripts);
  result_id = id;
  constant_result = false;
}

}  // namespace Qel::GL::SL
