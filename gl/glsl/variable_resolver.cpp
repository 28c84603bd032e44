/*
 * Links each variable reference and member access to its declaration by looking names up through
 * the enclosing blocks, and types the linked expressions. It rewrites a name that stands for a
 * member of an anonymous interface block into a member access, and a vector member name into a
 * swizzle. While walking the left side of an assignment, it builds the assignment's Target chain
 * and notes whether the right side reads that target. At the top level, a declaration repeating an
 * existing one whose source is -1 merges its layout and array size into it and is then taken out
 * of the content block.
 */
#include "gl/glsl/variable_resolver.h"

#include <algorithm>

#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

namespace {

// A block without a parent counts as top level.
bool is_top_level(const Block *block) {
  return block && !block->parent;
}

VariableDeclaration *find_member(const StructDeclaration &strct, const std::string &name) {
  auto found = strct.members.variables.find(name);
  return found != strct.members.variables.end() ? found->second : nullptr;
}

std::int32_t member_position(const StructDeclaration &strct, const VariableDeclaration &member) {
  // Every statement of the struct's body is counted, so a member standing third gets 2; the result
  // is -1 when the member is not found.
  std::int32_t position = 0;
  for (const RefPtr<Statement> &statement : strct.members.body) {
    if (statement.get() == &member)
      return position;
    ++position;
  }
  return -1;
}

// Component number of a swizzle letter, or -1.
int component_of(char letter) {
  // Each letter set maps to 0-3; 'y', 'g' and 't' all give 1.
  static const char *const sets[] = {"xyzw", "rgba", "stpq"};
  for (const char *set : sets)
    for (int i = 0; i < 4; ++i)
      if (set[i] == letter)
        return i;
  return -1;
}

bool targets_differ(const Assignment::Target &a, const Assignment::Target &b) {
  // Targets are compared only through operator<; they differ when either one orders before the
  // other.
  return a < b || b < a;
}

void merge_layout(Layout &to, const Layout &from) {
  for (const Layout::Qualifier &qualifier : from.qualifiers) {
    auto same = std::find_if(to.qualifiers.begin(), to.qualifiers.end(),
                             [&qualifier](const Layout::Qualifier &q) { return q.name == qualifier.name; });
    if (same != to.qualifiers.end()) {
      same->value = qualifier.value;
      // has_value follows the new value, so a merged qualifier whose value is 0 counts as having
      // none.
      same->has_value = qualifier.value != 0;
    } else {
      // Qualifiers missing from the target layout are appended.
      to.qualifiers.push_back(qualifier);
    }
  }
}

}  // namespace

bool VariableResolver::apply(Stage &s) {
  stage = &s;
  // interface_blocks is rebuilt by every run from the declarations it visits.
  stage->interface_blocks.clear();
  any_resolved = false;
  rewritten = false;
  any_typed = false;
  stage->content.visit(*this);
  for (VariableDeclaration *builtin : redeclared_builtins)
    builtin->source = 0;
  remove_redeclarations();
  rewritten = rewritten || !nodes_to_remove.empty();
  return any_resolved;
}

void VariableResolver::enter(Block &block) {
  variable_maps.take(block.variables);
}

void VariableResolver::visit(RefPtr<Expression> &expression) {
  // replacement is cleared before and after, so one left over is never put in place of an
  // unrelated expression.
  replacement.reset();
  expression->visit(*this);
  if (replacement) {
    expression = replacement;
    rewritten = true;
    assignment_target.declaration = nullptr;
    any_resolved = true;
  }
  replacement.reset();
}

void VariableResolver::type_expression(Expression &expression, TypeDeclaration *type, bool lvalue) {
  // Only a real change sets any_typed.
  if (expression.type == type && expression.lvalue == lvalue)
    return;
  expression.type = type;
  expression.lvalue = lvalue;
  any_typed = true;
}

void VariableResolver::record_target_variable(VariableDeclaration *declaration) {
  if (record_target) {
    // A second variable on the left side: the target is not one storage.
    if (assignment_target.declaration) {
      record_target = false;
      assignment_target.declaration = nullptr;
    } else {
      assignment_target.declaration = declaration;
    }
  } else if (declaration && declaration == assignment_target.declaration) {
    self_referencing = true;
  }
}

void VariableResolver::visit(VariableReference &reference) {
  VariableDeclaration *declaration = nullptr;
  // Lookup goes outward from the innermost block, so an inner declaration hides an outer one with
  // the same name.
  for (Block *block = current_block; block && !declaration; block = block->parent) {
    auto found = block->variables.find(reference.name);
    if (found != block->variables.end())
      declaration = found->second;
  }

  if (declaration) {
    if (declaration != reference.declaration)
      any_resolved = true;
    reference.declaration = declaration;
    type_expression(reference, declaration->type_declaration, !is_read_only(*declaration, stage->content));
    record_target_variable(declaration);
    return;
  }

  std::string key;
  // A name declared in no block may be a member of an anonymous interface block; key receives the
  // block instance's name for the new reference.
  if (VariableDeclaration *instance = find_anonymous_block_with(*stage, reference.name, &key)) {
    RefPtr<VariableReference> block_reference(new VariableReference);
    block_reference->source = reference.source;
    block_reference->line = reference.line;
    block_reference->name = key;
    block_reference->declaration = instance;
    RefPtr<MemberAccess> access(new MemberAccess);
    access->source = reference.source;
    access->line = reference.line;
    access->oper = &Operator::get_operator(".", Operator::POSTFIX);
    access->left = block_reference;
    access->member = reference.name;
    // Linked and typed as the next runs of this pass and the expression pass would, so
    // that an access around it resolves in this run.
    block_reference->type = instance->type_declaration;
    block_reference->lvalue = !is_read_only(*instance, stage->content);
    // The member is linked only when the block's type is a struct that has it; otherwise the new
    // access stays unlinked.
    if (auto block = exact_cast<StructDeclaration>(instance->type_declaration))
      if (VariableDeclaration *member = find_member(*block, reference.name)) {
        access->declaration = member;
        access->index = member_position(*block, *member);
        access->type = member->type_declaration;
        access->lvalue = block_reference->lvalue;
      }
    replacement = access;
  }
  // The original reference ends up unlinked either way; when replaced, the new access takes its
  // place in visit(RefPtr<Expression>&).
  if (reference.declaration)
    any_resolved = true;
  reference.declaration = nullptr;
  if (record_target)
    record_target_variable(nullptr);
}

void VariableResolver::visit(MemberAccess &access) {
  // The left operand is resolved and typed first, because its type decides how the member name is
  // read.
  TraversingVisitor::visit(access);

  VariableDeclaration *declaration = nullptr;
  std::int32_t index = -1;
  TypeDeclaration *left_type = access.left->type;
  if (auto strct = exact_cast<StructDeclaration>(left_type)) {
    declaration = find_member(*strct, access.member);
    if (declaration) {
      index = member_position(*strct, *declaration);
      if (record_target)
        assignment_target.add_to_chain(Assignment::Target::MEMBER, index);
    }
  } else if (auto basic = exact_cast<BasicTypeDeclaration>(left_type)) {
    // Only a one-letter name on a scalar, or up to four letters on a vector, can be a swizzle. For
    // example, v.xz on a vector becomes a Swizzle with components 0 and 2 and count 2.
    bool scalar = basic->kind == BasicTypeDeclaration::INT || basic->kind == BasicTypeDeclaration::FLOAT;
    std::size_t letters = access.member.size();
    if ((scalar && letters == 1) || (basic->kind == BasicTypeDeclaration::VECTOR && letters <= 4)) {
      RefPtr<Swizzle> swizzle(new Swizzle);
      bool valid = letters > 0;
      for (std::size_t i = 0; valid && i < letters; ++i) {
        int component = component_of(access.member[i]);
        valid = component >= 0;
        swizzle->components[i] = static_cast<std::uint8_t>(component);
      }
      if (valid) {
        swizzle->source = access.source;
        swizzle->line = access.line;
        swizzle->oper = access.oper;
        swizzle->left = access.left;
        swizzle->component_group = access.member;
        swizzle->count = static_cast<std::uint32_t>(letters);
        replacement = swizzle;
      }
    }
  }

  // When the left side is not a struct, or lacks the member, the access ends up unlinked with
  // index -1.
  if (declaration != access.declaration || index != access.index)
    any_resolved = true;
  access.declaration = declaration;
  access.index = index;
  // Only a linked access that stays in the tree is typed here; it is an lvalue exactly when its
  // left operand is.
  if (declaration && !replacement)
    type_expression(access, declaration->type_declaration, access.left->lvalue);
}

void VariableResolver::visit(Swizzle &swizzle) {
  TraversingVisitor::visit(swizzle);
  if (record_target) {
    // One bit per component, so xy gives 3.
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < swizzle.count && i < 4; ++i)
      mask |= 1u << swizzle.components[i];
    assignment_target.add_to_chain(Assignment::Target::SWIZZLE, mask);
  }
}

void VariableResolver::visit(BinaryExpression &binary) {
  if (binary.oper && binary.oper->token[0] == '[') {
    // The index is walked with target recording off, so a variable in it neither becomes the
    // target nor ends it.
    bool saved = record_target;
    record_target = false;
    visit(binary.right);
    record_target = saved;
    visit(binary.left);
    if (record_target) {
      // A literal int index is stored as it is; any other index gets 63, which overwrites in the
      // remover treats as an unknown element.
      std::uint32_t index = 63;
      auto literal = exact_cast<Literal>(binary.right.get());
      if (literal && literal->value.check_type<std::int32_t>())
        index = static_cast<std::uint32_t>(literal->value.value<std::int32_t>());
      assignment_target.add_to_chain(Assignment::Target::ARRAY, index);
    }
    return;
  }
  TraversingVisitor::visit(binary);
}

void VariableResolver::visit(Assignment &assignment) {
  // Nested assignments save the outer recording state, and the target is rebuilt from scratch for
  // each assignment.
  bool saved = record_target;
  record_target = true;
  assignment_target = Assignment::Target();
  visit(assignment.left);
  if (targets_differ(assignment_target, assignment.target))
    any_resolved = true;
  assignment.target = assignment_target;
  record_target = saved;

  self_referencing = false;
  visit(assignment.right);
  // A compound operator such as += also counts, since its first character is not =.
  assignment.self_referencing = self_referencing || assignment.oper->token[0] != '=';
}

void VariableResolver::visit(VariableDeclaration &variable) {
  TraversingVisitor::visit(variable);

  // A name already in this same block is a redeclaration: it is checked only at the top level and
  // is never entered again.
  auto existing = current_block->variables.find(variable.name);
  if (existing != current_block->variables.end() && existing->second) {
    if (is_top_level(current_block))
      check_redeclaration(variable, *existing->second, existing->second->interface, nullptr);
    return;
  }
  if (is_top_level(current_block)) {
    // A top-level name that matches a member of an anonymous interface block is checked against
    // that member.
    if (VariableDeclaration *instance = find_anonymous_block_with(*stage, variable.name)) {
      VariableDeclaration &member = *find_member(*instance->block_declaration, variable.name);
      check_redeclaration(variable, member, instance->interface, instance);
      return;
    }
  }

  variable_maps.emplace(current_block->variables, variable.name, &variable);
  if (variable.block_declaration) {
    // Blocks are listed under the interface plus the block name, and also under the instance name
    // when that name is not anonymous.
    stage->interface_blocks.emplace(variable.interface + " " + variable.block_declaration->block_name, &variable);
    if (!is_anonymous_block_name(variable.name))
      stage->interface_blocks.emplace(variable.name, &variable);
  }
}

void VariableResolver::check_redeclaration(VariableDeclaration &variable, VariableDeclaration &existing,
                                           const std::string &interface,
                                           VariableDeclaration *anonymous_block) {
  // Only a redeclaration with the same interface and the same array flag is considered.
  if (variable.interface != interface || variable.array != existing.array)
    return;

  // An existing declaration with source -1 is handled as a built-in; any other declaration can
  // only gain an array size.
  if (existing.source == -1) {
    if (variable.block_declaration) {
      redeclare_block(variable, existing);
      return;
    }
    // A plain redeclaration needs an existing non-block declaration of the same type.
    if (existing.block_declaration || existing.type != variable.type)
      return;
    redeclare_builtin(existing, variable);
    // When the match is a member of an anonymous block, the block instance and all its members are
    // marked as redeclared too.
    if (anonymous_block) {
      redeclared_builtins.push_back(anonymous_block);
      for (RefPtr<Statement> &member : anonymous_block->block_declaration->members.body)
        if (auto declaration = exact_cast<VariableDeclaration>(member.get()))
          redeclared_builtins.push_back(declaration);
    }
    nodes_to_remove.insert(&variable);
    any_resolved = true;
    return;
  }

  // An array declared without a size takes its size from a later declaration of the same type with
  // no layout and no initialiser, as in float a[]; followed by float a[4];.
  if (variable.array && !existing.array_size && variable.type == existing.type && !variable.layout &&
      !variable.init_expression) {
    existing.array_size = variable.array_size;
    nodes_to_remove.insert(&variable);
    any_resolved = true;
  }
}

// Merges the members that match by name, type and array flag; the redeclaration goes
// only when every member matched.
void VariableResolver::redeclare_block(VariableDeclaration &variable, VariableDeclaration &existing) {
  StructDeclaration *block = variable.block_declaration;
  StructDeclaration *builtin_block = existing.block_declaration;
  // Only a block with the same block name can redeclare it.
  if (!builtin_block || builtin_block->block_name != block->block_name)
    return;
  bool all_matched = true;
  for (auto &[name, member] : block->members.variables) {
    VariableDeclaration *builtin_member = find_member(*builtin_block, name);
    // Each matching member receives the redeclaration's layout and array size; any member that
    // does not match leaves the redeclaration in place.
    if (builtin_member && builtin_member->type == member->type && builtin_member->array == member->array)
      redeclare_builtin(*builtin_member, *member);
    else
      all_matched = false;
  }
  if (all_matched) {
    redeclared_builtins.push_back(&existing);
    nodes_to_remove.insert(&variable);
  }
}

void VariableResolver::redeclare_builtin(VariableDeclaration &existing, VariableDeclaration &variable) {
  if (variable.layout) {
    // Layouts merge qualifier by qualifier; an existing declaration without a layout receives a
    // clone, so nothing is shared with the removed redeclaration.
    if (existing.layout)
      merge_layout(*existing.layout, *variable.layout);
    else
      existing.layout = RefPtr<Layout>(variable.layout->clone());
  }
  if (variable.array_size)
    existing.array_size = RefPtr<Expression>(variable.array_size->clone());
  redeclared_builtins.push_back(&existing);
}

// Redeclarations stand only in the content block and were never entered into a name
// map, so taking them out of the content block is all their removal needs.
void VariableResolver::remove_redeclarations() {
  if (nodes_to_remove.empty())
    return;
  auto &body = stage->content.body;
  for (auto i = body.begin(); i != body.end();) {
    if (!nodes_to_remove.count(i->get())) {
      ++i;
      continue;
    }
    // Only variable declarations are ever inserted into nodes_to_remove, so the cast holds.
    auto variable = static_cast<VariableDeclaration *>(i->get());
    // A block whose back pointer names the removed instance has that pointer cleared.
    if (variable->block_declaration && variable->block_declaration->block_declaration == variable)
      variable->block_declaration->block_declaration = nullptr;
    i = body.erase(i);
  }
}

}  // namespace Qel::GL::SL
