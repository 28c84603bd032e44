/*
 * Splits aggregate variables into one variable per member or element. A traversal registers each
 * struct variable, and each array of literal size, outside any interface as an AggregateInfo keyed
 * by its declaration. It follows every member access or subscript as an access chain: a use that
 * names one member by a constant index records its expression slot, and any other use marks the
 * aggregate as used whole. apply then dismantles the aggregates with member uses and no whole use,
 * and fills in initial values only after all of them are done. It reports whether anything
 * changed, so nested aggregates can be split by running it again.
 */
#include "gl/glsl/aggregate_dismantler.h"

#include <cstddef>

#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Element indices from 63 on cannot be told apart in an access chain.
constexpr std::int32_t unknown_index = 63;

const std::int32_t *literal_int(const Expression *expression) {
  auto literal = exact_cast<const Literal>(expression);
  if (!literal || !literal->value.check_type<int>())
    return nullptr;
  return &literal->value.value<int>();
}

bool is_subscript(const Expression &expression) {
  auto binary = dynamic_cast<const BinaryExpression *>(&expression);
  return binary && !exact_cast<const Assignment>(binary) && binary->oper && binary->oper->token[0] == '[';
}

bool is_chain_link(const Expression &expression) {
  return exact_cast<const VariableReference>(&expression) || exact_cast<const MemberAccess>(&expression) ||
         is_subscript(expression);
}

}  // namespace

// For struct S { float a; int b; } s, uses s.a and s.b give s_a and s_b, while passing s to a
// function marks it referenced and keeps it whole.
bool AggregateDismantler::apply(Stage &stage) {
  stage.content.visit(*this);
  bool changed = false;
  for (AggregateInfo *info : order) {
    if (info->referenced || !info->members_referenced || info->members.empty())
      continue;
    dismantle(stage, *info);
    changed = true;
  }
  // Aggregates left whole have no parts, so initialize does nothing for them.
  for (AggregateInfo *info : order)
    initialize(*info);
  return changed;
}

void AggregateDismantler::dismantle(const Stage &stage, AggregateInfo &info) {
  const VariableDeclaration &whole = *info.declaration;
  for (AggregateMember &member : info.members) {
    // s.a gives the base s_a and element 2 of arr gives arr_2; the base then goes through
    // get_unused_variable_name against the declaration's scope.
    std::string base = member.declaration ? format("%s_%s", whole.name, member.declaration->name)
                                          : format("%s_%d", whole.name, member.index);
    RefPtr<VariableDeclaration> part(new VariableDeclaration);
    part->source = whole.source;
    part->line = whole.line;
    part->name = get_unused_variable_name(stage, *info.decl_scope, base);
    if (member.declaration) {
      // A member that is an array stays one.
      part->type = member.declaration->type;
      part->array = member.declaration->array;
      if (member.declaration->array_size)
        part->array_size = RefPtr<Expression>(member.declaration->array_size->clone());
    } else {
      part->type = whole.type;
    }
    info.parts.push_back(part.get());
    // std::list insert places the part in front of the declaring statement, and the stored
    // iterator stays valid while more parts are added.
    info.insert_block->body.insert(info.insert_point, part);
    for (RefPtr<Expression> *slot : member.references) {
      RefPtr<VariableReference> reference(new VariableReference);
      reference->name = part->name;
      *slot = reference;
    }
  }
}

void AggregateDismantler::initialize(AggregateInfo &info) {
  for (std::size_t i = 0; i < info.parts.size(); ++i)
    if (RefPtr<Expression> *initializer = info.members[i].initializer)
      info.parts[i]->init_expression = RefPtr<Expression>((*initializer)->clone());
  // The parts evaluate the initialiser now; evaluated once more for the whole, its calls
  // would run twice.
  if (!info.parts.empty())
    info.declaration->init_expression.reset();
}

// An expression outside a chain, such as a subscript's index, starts afresh with composite cleared
// and no aggregate, so a bare variable there counts as a whole use.
void AggregateDismantler::visit(RefPtr<Expression> &expression) {
  bool saved = composite;
  composite = false;
  aggregate = nullptr;
  expression->visit(*this);
  record_reference(expression);
  composite = saved;
}

void AggregateDismantler::visit_chain(RefPtr<Expression> &operand) {
  if (!is_chain_link(*operand)) {
    // A call or an operator at the root names no variable's member.
    visit(operand);
    target = Assignment::Target();
    return;
  }
  bool saved = composite;
  composite = true;
  aggregate = nullptr;
  operand->visit(*this);
  record_reference(operand);
  composite = saved;
}

void AggregateDismantler::record_reference(RefPtr<Expression> &slot) {
  // Only a chain one link deep names a member of the aggregate itself; the low six bits of that
  // link hold the index.
  if (aggregate && target.chain_len == 1) {
    std::int32_t index = target.chain[0] & 0x3F;
    AggregateMember *member = nullptr;
    for (AggregateMember &candidate : aggregate->members)
      if (candidate.index == index)
        member = &candidate;
    // An unknown index, or one no member has, makes the aggregate used whole: arr[i], or arr[5] on
    // a three-element array.
    if (index == unknown_index || !member) {
      aggregate->referenced = true;
    } else {
      member->references.push_back(&slot);
      aggregate->members_referenced = true;
    }
  }
  aggregate = nullptr;
}

void AggregateDismantler::find_aggregate() {
  aggregate = nullptr;
  if (target.chain_len != 1)
    return;
  auto found = aggregates.find(target.declaration);
  if (found != aggregates.end())
    aggregate = &found->second;
}

// Keeps the iterator of the statement being visited, so a declaration found inside it knows where
// its parts go; both are restored when a nested block ends.
void AggregateDismantler::visit(Block &block) {
  BlockScope scope(current_block, &block);
  Block *saved_block = statement_block;
  auto saved_statement = current_statement;
  statement_block = &block;
  for (auto i = block.body.begin(); i != block.body.end(); ++i) {
    current_statement = i;
    (*i)->visit(*this);
  }
  statement_block = saved_block;
  current_statement = saved_statement;
}

// Only the body is visited, so parameters are never registered.
void AggregateDismantler::visit(FunctionDeclaration &function) {
  function.body.visit(*this);
}

void AggregateDismantler::visit(StructDeclaration &) {}

AggregateDismantler::AggregateInfo &AggregateDismantler::enter_aggregate(VariableDeclaration &variable) {
  auto [entry, added] = aggregates.try_emplace(&variable);
  AggregateInfo &info = entry->second;
  if (added)
    order.push_back(&info);
  info.declaration = &variable;
  info.decl_scope = current_block;
  info.insert_block = statement_block;
  info.insert_point = current_statement;
  info.members.clear();
  return info;
}

void AggregateDismantler::visit(VariableDeclaration &variable) {
  TraversingVisitor::visit(variable);
  if (!variable.interface.empty() || !statement_block)
    return;
  if (variable.array) {
    // Elements of an initialised array would need their values picked out of it.
    const std::int32_t *size = literal_int(variable.array_size.get());
    // The size must be a literal from 1 to 63, so every element index stays below unknown_index.
    if (variable.init_expression || !size || *size <= 0 || *size > unknown_index)
      return;
    AggregateInfo &info = enter_aggregate(variable);
    for (std::int32_t i = 0; i < *size; ++i)
      info.members.push_back({nullptr, i, nullptr, {}});
    return;
  }
  auto strct = exact_cast<StructDeclaration>(variable.type_declaration);
  if (!strct)
    return;
  // Any initialiser must be a constructor with one argument per statement of the struct body, so
  // S(1.0, 2) gives a and b their values.
  auto constructor = exact_cast<FunctionCall>(variable.init_expression.get());
  if (variable.init_expression && (!constructor || !constructor->constructor ||
                                   constructor->arguments.size() != strct->members.body.size()))
    return;
  AggregateInfo &info = enter_aggregate(variable);
  std::int32_t i = 0;
  for (const RefPtr<Statement> &statement : strct->members.body) {
    if (auto member = exact_cast<VariableDeclaration>(statement.get()))
      info.members.push_back(
          {member, i, constructor ? &constructor->arguments[static_cast<std::size_t>(i)] : nullptr, {}});
    ++i;
  }
}

void AggregateDismantler::visit(VariableReference &reference) {
  // Inside a chain this only names the chain's variable; anywhere else a reference to an aggregate
  // is a whole use.
  if (composite) {
    target.declaration = reference.declaration;
    return;
  }
  auto found = aggregates.find(reference.declaration);
  if (found != aggregates.end())
    found->second.referenced = true;
}

void AggregateDismantler::visit(MemberAccess &access) {
  if (!composite)
    target = Assignment::Target();
  visit_chain(access.left);
  target.add_to_chain(Assignment::Target::MEMBER,
                      access.index < 0 ? unknown_index : static_cast<std::uint32_t>(access.index));
  find_aggregate();
}

void AggregateDismantler::visit(BinaryExpression &binary) {
  if (!is_subscript(binary)) {
    TraversingVisitor::visit(binary);
    return;
  }
  if (!composite)
    target = Assignment::Target();
  visit_chain(binary.left);
  // Visiting the index may overwrite target, so the chain built so far is saved and restored
  // around it.
  Assignment::Target chain = target;
  visit(binary.right);
  target = chain;
  const std::int32_t *index = literal_int(binary.right.get());
  // A negative or non-literal index becomes unknown_index, so arr[i] keeps arr whole.
  target.add_to_chain(Assignment::Target::ARRAY,
                      index && *index >= 0 ? static_cast<std::uint32_t>(*index) : unknown_index);
  find_aggregate();
}

}  // namespace Qel::GL::SL
