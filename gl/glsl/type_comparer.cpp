/*
 * Compares two nodes by double dispatch through one visitor. equal_children visits the first node,
 * whose visit parks it in first with its class tag and then visits the second; the second's visit
 * takes the parked node back when the tags match and compares fields, recursing through
 * equal_children for child nodes. Each nested call starts only after first and second have been
 * taken and cleared, so one set of fields serves every depth. A pair of different classes, or a
 * class with no visit here, leaves result false.
 */
#include "gl/glsl/type_comparer.h"

#include <cstdint>
#include <utility>

namespace Qel::GL::SL {

namespace {

int next_tag() {
  static int counter = 0;
  return ++counter;
}

// Only equality of tags matters, so each class takes the next number on first use.
template <typename T>
int tag_of() {
  // The static is set once per instantiation, so tag_of<Literal>() gives the same number on every
  // call and a different one from every other class.
  static const int tag = next_tag();
  return tag;
}

const std::int32_t *int_value(const Literal &literal) {
  return literal.value.check_type<std::int32_t>() ? &literal.value.value<std::int32_t>() : nullptr;
}

}  // namespace

void TypeComparer::apply(Node &a, Node &b) {
  result = equal_children(&a, &b);
}

bool TypeComparer::equal_children(Node *a, Node *b) {
  if (a == b)
    return true;
  if (!a || !b)
    return false;
  // A class without a comparison of its own leaves this unequal.
  result = false;
  first = nullptr;
  second = b;
  a->visit(*this);
  // Cleared here because a second node whose class has no visit of its own never takes first back,
  // and a stale pointer would otherwise pair with a node in a later comparison.
  first = second = nullptr;
  return result;
}

template <typename T>
T *TypeComparer::waiting_partner(T &node) {
  if (second) {
    first = &node;
    first_tag = tag_of<T>();
    // second is cleared before the partner's visit so that visit takes the branch below; it runs
    // nested in this call, which then returns null so its caller compares nothing.
    std::exchange(second, nullptr)->visit(*this);
    return nullptr;
  }
  // The tag checks that both nodes are of one class: a Literal paired with a VariableReference
  // fails here although both are expressions.
  if (first && first_tag == tag_of<T>())
    return static_cast<T *>(std::exchange(first, nullptr));
  result = false;
  return nullptr;
}

void TypeComparer::visit(Literal &literal) {
  Literal *other = waiting_partner(literal);
  if (!other)
    return;
  const std::int32_t *value = int_value(literal);
  const std::int32_t *other_value = int_value(*other);
  // Children are passed with the parked node first, keeping a and b in order at every depth.
  // Example: literals 4 and 4 of one type are equal; 4 and 4.0 are not, as 4.0 gives no int value.
  result = literal.type && other->type && equal_children(other->type, literal.type) && value &&
           other_value && *value == *other_value;
}

void TypeComparer::visit(VariableReference &reference) {
  VariableReference *other = waiting_partner(reference);
  if (!other)
    return;
  const VariableDeclaration *declaration = reference.declaration;
  const VariableDeclaration *other_declaration = other->declaration;
  // References to two distinct constants both initialised to 4 are equal; a reference to a
  // non-constant variable never equals another reference node, even one to the same variable.
  result =
      declaration && other_declaration && declaration->constant && other_declaration->constant &&
      declaration->init_expression && other_declaration->init_expression &&
      equal_children(other_declaration->init_expression.get(), declaration->init_expression.get());
}

void TypeComparer::visit(UnaryExpression &unary) {
  UnaryExpression *other = waiting_partner(unary);
  if (!other)
    return;
  result =
      unary.oper == other->oper && equal_children(other->expression.get(), unary.expression.get());
}

void TypeComparer::visit(BinaryExpression &binary) {
  BinaryExpression *other = waiting_partner(binary);
  if (!other)
    return;
  result = binary.oper == other->oper && equal_children(other->left.get(), binary.left.get()) &&
           equal_children(other->right.get(), binary.right.get());
}

void TypeComparer::visit(TernaryExpression &ternary) {
  TernaryExpression *other = waiting_partner(ternary);
  if (!other)
    return;
  result = ternary.oper == other->oper &&
           equal_children(other->condition.get(), ternary.condition.get()) &&
           equal_children(other->true_expr.get(), ternary.true_expr.get()) &&
           equal_children(other->false_expr.get(), ternary.false_expr.get());
}

void TypeComparer::visit(FunctionCall &call) {
  FunctionCall *other = waiting_partner(call);
  if (!other)
    return;
  // Only constructor calls such as vec2(1, 2) compare; any other call is unequal to every node but
  // itself.
  result = call.constructor && other->constructor && call.name == other->name &&
           call.arguments.size() == other->arguments.size();
  for (std::size_t i = 0; result && i < call.arguments.size(); ++i)
    result = equal_children(other->arguments[i].get(), call.arguments[i].get());
}

void TypeComparer::visit(BasicTypeDeclaration &type) {
  BasicTypeDeclaration *other = waiting_partner(type);
  if (!other)
    return;
  result = type.kind == other->kind && type.size == other->size && type.sign == other->sign &&
           equal_children(other->base_type, type.base_type);
}

void TypeComparer::visit(ImageTypeDeclaration &type) {
  ImageTypeDeclaration *other = waiting_partner(type);
  if (!other)
    return;
  result = type.dimensions == other->dimensions && type.array == other->array &&
           type.sampled == other->sampled && type.shadow == other->shadow &&
           type.multisample == other->multisample && type.format == other->format &&
           equal_children(other->base_type, type.base_type);
}

void TypeComparer::visit(StructDeclaration &strct) {
  StructDeclaration *other = waiting_partner(strct);
  if (!other)
    return;
  const auto &members = strct.members.body;
  const auto &other_members = other->members.body;
  result = members.size() == other_members.size();
  for (auto i = members.begin(), j = other_members.begin(); result && i != members.end(); ++i, ++j)
    result = equal_children(j->get(), i->get());
}

void TypeComparer::visit(VariableDeclaration &variable) {
  VariableDeclaration *other = waiting_partner(variable);
  if (!other)
    return;
  result =
      variable.name == other->name && variable.array == other->array && variable.type_declaration &&
      other->type_declaration &&
      (!variable.array || equal_children(other->array_size.get(), variable.array_size.get())) &&
      equal_children(other->type_declaration, variable.type_declaration);
}

}  // namespace Qel::GL::SL
