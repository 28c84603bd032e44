/*
 * Implements the copy constructors of the syntax tree nodes, their visitor dispatch, and the
 * ordering and overlap tests of assignment targets. Copies are deep for owned children: each
 * RefPtr child is cloned through clone_child, and a Block copy clones every statement, so a copied
 * struct or function gets its own members and body. Pointers to other declarations or types are
 * either copied as they are or left out. An assignment target is a declaration plus a chain of
 * one-byte steps, each holding a kind in the top two bits and an index or component mask in the
 * low six. operator< orders targets for sorted containers, and targets_overlap tells whether two
 * targets may write the same storage.
 */
#include "gl/glsl/syntax.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

namespace Qel::GL::SL {

namespace {

// A child of the copy: its own clone with its own count block, or null for null. The
// clone is held until the count block exists, so a failed allocation frees it.
template <typename T>
RefPtr<T> clone_child(const RefPtr<T> &child) {
  if (!child)
    return RefPtr<T>();
  std::unique_ptr<T> copy(child->clone());
  RefPtr<T> owned(copy.get());
  copy.release();
  return owned;
}

// The container type and the order are kept, and null children stay null.
template <typename Container>
Container clone_children(const Container &children) {
  Container copy;
  for (const auto &child : children)
    copy.push_back(clone_child(child));
  return copy;
}

}  // namespace

Node::~Node() = default;

// Every statement of the body is cloned, so the copy shares no statement with other.
Block::Block(const Block &other)
    : Node(other), body(clone_children(other.body)), use_braces(other.use_braces) {}

// Only the name is copied; the binding to a declaration is not carried over.
VariableReference::VariableReference(const VariableReference &other)
    : Expression(other), name(other.name) {}

MemberAccess::MemberAccess(const MemberAccess &other)
    : Expression(other), left(clone_child(other.left)), member(other.member) {}

Swizzle::Swizzle(const Swizzle &other)
    : Expression(other),
      left(clone_child(other.left)),
      component_group(other.component_group),
      count(other.count) {
  std::copy(std::begin(other.components), std::end(other.components), components);
}

UnaryExpression::UnaryExpression(const UnaryExpression &other)
    : Expression(other), expression(clone_child(other.expression)) {}

BinaryExpression::BinaryExpression(const BinaryExpression &other)
    : Expression(other), left(clone_child(other.left)), right(clone_child(other.right)) {}

// The target is not carried over; only the self_referencing flag is.
Assignment::Assignment(const Assignment &other)
    : BinaryExpression(other), self_referencing(other.self_referencing) {}

// Each step packs its kind with an index capped at 63, a value also read as unknown, so subscript
// 70 is stored as 63 and then overlaps any subscript. Steps past the array's capacity are not
// stored but are still counted in chain_len.
void Assignment::Target::add_to_chain(ChainType kind, std::uint32_t index) {
  if (chain_len < std::size(chain))
    chain[chain_len] = kind | std::min<std::uint32_t>(index, 63);
  ++chain_len;
}

// A strict order for sorted containers: first by declaration address through std::less, which is
// defined for unrelated pointers, then by the stored steps, then by length.
bool Assignment::Target::operator<(const Target &other) const {
  if (declaration != other.declaration)
    return std::less<>()(declaration, other.declaration);
  const std::size_t stored = std::min({chain_len, other.chain_len, std::uint8_t(std::size(chain))});
  for (std::size_t i = 0; i < stored; ++i)
    if (chain[i] != other.chain[i])
      return chain[i] < other.chain[i];
  return chain_len < other.chain_len;
}

namespace {

// The top two bits hold the kind and the low six hold the index or mask.
constexpr std::uint8_t kind_of(std::uint8_t step) { return step & 0xC0; }
constexpr std::uint8_t index_of(std::uint8_t step) { return step & 0x3F; }

// Whether a swizzle step and another step may touch the same components.
bool swizzle_overlaps(std::uint8_t mask_step, std::uint8_t other) {
  const std::uint8_t mask = index_of(mask_step);
  switch (kind_of(other)) {
  case Assignment::Target::SWIZZLE:
    // For example, .xy (mask 3) and .yz (mask 6) share y and overlap, while .x and .z do not.
    return (mask & index_of(other)) != 0;
  // For example, subscript 1 overlaps .yz (mask 6) because bit 1 is set.
  case Assignment::Target::ARRAY:
    // A subscript above 3 (or unknown) cannot be matched to a component.
    return index_of(other) > 3 || (mask >> index_of(other) & 1) != 0;
  // Any other step, such as a member, is taken to overlap.
  default:
    return true;
  }
}

// The test is symmetric: a swizzle on either side is matched against the other step.
bool steps_overlap(std::uint8_t s, std::uint8_t t) {
  if (kind_of(s) == Assignment::Target::SWIZZLE)
    return swizzle_overlaps(s, t);
  if (kind_of(t) == Assignment::Target::SWIZZLE)
    return swizzle_overlaps(t, s);
  // For example, subscripts [1] and [2] do not overlap, [1] and an unknown one (63) do, and steps
  // of different non-swizzle kinds do not.
  const std::uint8_t unknown = 63;
  return kind_of(s) == kind_of(t) &&
         (index_of(s) == index_of(t) || index_of(s) == unknown || index_of(t) == unknown);
}

}  // namespace

// Different declarations never overlap. Only the stored prefix of the shorter chain is compared,
// so a whole variable overlaps any of its parts, such as a.b with a.b.c, and steps past the
// capacity are taken to overlap.
bool targets_overlap(const Assignment::Target &a, const Assignment::Target &b) {
  if (a.declaration != b.declaration)
    return false;
  const std::size_t stored = std::min({a.chain_len, b.chain_len, std::uint8_t(std::size(a.chain))});
  for (std::size_t i = 0; i < stored; ++i)
    if (!steps_overlap(a.chain[i], b.chain[i]))
      return false;
  return true;
}

TernaryExpression::TernaryExpression(const TernaryExpression &other)
    : Expression(other),
      condition(clone_child(other.condition)),
      true_expr(clone_child(other.true_expr)),
      false_expr(clone_child(other.false_expr)) {}

// The call's binding to a declaration is not copied; the arguments are cloned.
FunctionCall::FunctionCall(const FunctionCall &other)
    : Expression(other),
      name(other.name),
      constructor(other.constructor),
      arguments(clone_children(other.arguments)) {}

ExpressionStatement::ExpressionStatement(const ExpressionStatement &other)
    : Statement(other), expression(clone_child(other.expression)) {}

// base is copied as a pointer, so the copy shares its base type with other.
BasicTypeDeclaration::BasicTypeDeclaration(const BasicTypeDeclaration &other)
    : TypeDeclaration(other),
      kind(other.kind),
      size(other.size),
      sign(other.sign),
      extended_alignment(other.extended_alignment),
      base(other.base) {}

StructDeclaration::StructDeclaration() { members.use_braces = true; }

// members goes through Block's copy, which clones every member declaration, so a copied struct can
// be given its own layout without touching the original.
StructDeclaration::StructDeclaration(const StructDeclaration &other)
    : TypeDeclaration(other),
      members(other.members),
      block_name(other.block_name),
      extended_alignment(other.extended_alignment) {}

// The layout, array size and initializer are cloned; fields not listed, such as
// linked_declaration, are not carried over.
VariableDeclaration::VariableDeclaration(const VariableDeclaration &other)
    : Statement(other),
      layout(clone_child(other.layout)),
      constant(other.constant),
      sampling(other.sampling),
      interpolation(other.interpolation),
      interface(other.interface),
      precision(other.precision),
      type(other.type),
      name(other.name),
      array(other.array),
      array_size(clone_child(other.array_size)),
      init_expression(clone_child(other.init_expression)) {}

// The partner's link is cleared only when it points back here, so it is not left dangling; a
// one-way link from elsewhere is left alone.
VariableDeclaration::~VariableDeclaration() {
  if (linked_declaration && linked_declaration->linked_declaration == this)
    linked_declaration->linked_declaration = nullptr;
}

// A function that was its own definition makes the copy its own; a copy of a declaration defined
// elsewhere gets null rather than other's definition.
FunctionDeclaration::FunctionDeclaration(const FunctionDeclaration &other)
    : Statement(other),
      return_type(other.return_type),
      name(other.name),
      parameters(clone_children(other.parameters)),
      is_virtual(other.is_virtual),
      is_override(other.is_override),
      body(other.body),
      signature(other.signature),
      definition(other.definition == &other ? this : nullptr) {}

// Both bodies are cloned through Block's copy.
Conditional::Conditional(const Conditional &other)
    : Statement(other),
      condition(clone_child(other.condition)),
      body(other.body),
      else_body(other.else_body) {}

Iteration::Iteration(const Iteration &other)
    : Statement(other),
      init_statement(clone_child(other.init_statement)),
      condition(clone_child(other.condition)),
      loop_expression(clone_child(other.loop_expression)),
      body(other.body) {}

Passthrough::Passthrough(const Passthrough &other)
    : Statement(other), subscript(clone_child(other.subscript)) {}

Return::Return(const Return &other) : Statement(other), expression(clone_child(other.expression)) {}

// Each node calls the visitor overload for its own type, so a visitor that holds only a Node
// reference reaches the matching visit.
void Block::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Literal::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void VariableReference::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void MemberAccess::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Swizzle::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void UnaryExpression::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void BinaryExpression::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Assignment::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void TernaryExpression::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void FunctionCall::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void ExpressionStatement::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Import::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Precision::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Layout::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void InterfaceLayout::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void BasicTypeDeclaration::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void ImageTypeDeclaration::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void StructDeclaration::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void VariableDeclaration::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void FunctionDeclaration::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Conditional::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Iteration::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Passthrough::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Return::visit(NodeVisitor &visitor) { visitor.visit(*this); }
void Jump::visit(NodeVisitor &visitor) { visitor.visit(*this); }

}  // namespace Qel::GL::SL
