#ifndef QEL_GL_GLSL_SYNTAX_H
#define QEL_GL_GLSL_SYNTAX_H

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/refptr.h"
#include "core/variant.h"
#include "gl/glsl/node_visitor.h"

namespace Qel::GL::SL {

// The syntax tree of the shading-language compiler. A node owns its children through
// RefPtr; every plain pointer between nodes is a reference that the resolvers fill and
// may refill. Copying a node deep-copies what it owns and keeps only the references that
// do not depend on where the copy will stand; the resolvers make a copy consistent again.

struct Operator;
class TypeDeclaration;

class Node {
public:
  virtual ~Node();
  // A new heap copy made with the copy constructor; the caller owns it.
  virtual Node *clone() const = 0;
  // Calls the visitor's operation for the node's own class, and nothing else.
  virtual void visit(NodeVisitor &visitor) = 0;

  // Source index: 0 and up index the module's source map, -1 marks built-in nodes and
  // -2 nodes the compiler makes without any source text.
  std::int32_t source = 0;
  std::uint32_t line = 1;

protected:
  Node() = default;
  Node(const Node &) = default;
  // Assignment would share children or drop references unnoticed; copy with clone.
  Node &operator=(const Node &) = delete;
};

// Orders names as std::less does, but settles most comparisons on the first letters
// without a call: the name lookups of the resolvers compared strings a tenth of a
// compilation.
struct NameOrder {
  bool operator()(const std::string &a, const std::string &b) const {
    const auto first_a = static_cast<unsigned char>(a[0]);
    const auto first_b = static_cast<unsigned char>(b[0]);
    if (first_a != first_b)
      return first_a < first_b;
    return a.compare(b) < 0;
  }
};

template <typename T>
using NameMap = std::map<std::string, T, NameOrder>;

// The node as a T when it is exactly one: a class without subclasses needs no walk of
// the class hierarchy, which made dynamic_cast a tenth of a compilation.
template <typename T, typename N>
T *exact_cast(N *node) {
  static_assert(std::is_final_v<T> && std::is_base_of_v<Node, std::remove_const_t<T>>);
  return node && typeid(*node) == typeid(T) ? static_cast<T *>(node) : nullptr;
}

class Statement : public Node {
public:
  Statement *clone() const override = 0;

protected:
  Statement() = default;
  Statement(const Statement &) = default;
};

class Expression : public Node {
public:
  Expression *clone() const override = 0;

  // The operator table entry that built the node; null for literals and names.
  const Operator *oper = nullptr;
  // Null until expression resolution sets it.
  TypeDeclaration *type = nullptr;
  bool lvalue = false;

protected:
  Expression() = default;
  Expression(const Expression &) = default;
};

// A list of statements: a function or loop body, a branch, struct members, or the root
// of a stage.
class Block final : public Node {
public:
  Block() = default;
  // Copies the statements; the copy has no variables and no parent until resolved.
  Block(const Block &other);

  Block *clone() const override { return new Block(*this); }
  void visit(NodeVisitor &visitor) override;

  std::list<RefPtr<Statement>> body;
  bool use_braces = false;
  NameMap<VariableDeclaration *> variables;
  Block *parent = nullptr;
};

class Literal final : public Expression {
public:
  Literal() = default;
  Literal(const Literal &) = default;

  Literal *clone() const override { return new Literal(*this); }
  void visit(NodeVisitor &visitor) override;

  // As written in the source.
  std::string token;
  Variant value;
};

class VariableReference final : public Expression {
public:
  VariableReference() = default;
  VariableReference(const VariableReference &other);

  VariableReference *clone() const override { return new VariableReference(*this); }
  void visit(NodeVisitor &visitor) override;

  std::string name;
  VariableDeclaration *declaration = nullptr;
};

class MemberAccess final : public Expression {
public:
  MemberAccess() = default;
  MemberAccess(const MemberAccess &other);

  MemberAccess *clone() const override { return new MemberAccess(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> left;
  std::string member;
  VariableDeclaration *declaration = nullptr;
  // Position of the member in its struct; -1 whenever declaration is null.
  std::int32_t index = -1;
};

class Swizzle final : public Expression {
public:
  Swizzle() = default;
  Swizzle(const Swizzle &other);

  Swizzle *clone() const override { return new Swizzle(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> left;
  // As written ("xyz", "rg").
  std::string component_group;
  std::uint32_t count = 0;
  // Component indices 0 to 3; entries past count mean nothing.
  std::uint8_t components[4] = {};
};

// Prefix or postfix, as oper tells.
class UnaryExpression final : public Expression {
public:
  UnaryExpression() = default;
  UnaryExpression(const UnaryExpression &other);

  UnaryExpression *clone() const override { return new UnaryExpression(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> expression;
};

// Also an array subscript a[i], with operator "[".
class BinaryExpression : public Expression {
public:
  BinaryExpression() = default;
  BinaryExpression(const BinaryExpression &other);

  BinaryExpression *clone() const override { return new BinaryExpression(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> left;
  RefPtr<Expression> right;
};

// "=" and every compound assignment; left is written, right is the value.
class Assignment final : public BinaryExpression {
public:
  // The storage an assignment writes: a variable and the access steps from it to the
  // written part, as variable resolution records it.
  struct Target {
    // The top two bits of a step; the low six hold its index (63: unknown).
    enum ChainType : std::uint8_t {
      // Index: the member's position in its struct.
      MEMBER = 0x40,
      // Index: a mask with bit i set for each selected component i.
      SWIZZLE = 0x80,
      // Index: a literal int subscript, else 63.
      ARRAY = 0xC0
    };

    // Appends a step. Only the first seven are stored; chain_len keeps counting.
    void add_to_chain(ChainType kind, std::uint32_t index);
    // Orders by declaration address, then by the stored steps, then by length.
    bool operator<(const Target &other) const;

    VariableDeclaration *declaration = nullptr;
    std::uint8_t chain_len = 0;
    std::uint8_t chain[7] = {};
  };

  Assignment() = default;
  // The copy's target is empty until resolved again.
  Assignment(const Assignment &other);

  Assignment *clone() const override { return new Assignment(*this); }
  void visit(NodeVisitor &visitor) override;

  // The right side reads the storage that is written.
  bool self_referencing = false;
  Target target;
};

// Whether two targets may denote overlapping storage. Unstored steps past the seventh
// and unknown indices count as overlapping.
bool targets_overlap(const Assignment::Target &a, const Assignment::Target &b);

class TernaryExpression final : public Expression {
public:
  TernaryExpression() = default;
  TernaryExpression(const TernaryExpression &other);

  TernaryExpression *clone() const override { return new TernaryExpression(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> condition;
  RefPtr<Expression> true_expr;
  RefPtr<Expression> false_expr;
};

class FunctionCall final : public Expression {
public:
  FunctionCall() = default;
  FunctionCall(const FunctionCall &other);

  FunctionCall *clone() const override { return new FunctionCall(*this); }
  void visit(NodeVisitor &visitor) override;

  // For a constructor, the type's name.
  std::string name;
  bool constructor = false;
  std::vector<RefPtr<Expression>> arguments;
  FunctionDeclaration *declaration = nullptr;
};

class ExpressionStatement final : public Statement {
public:
  ExpressionStatement() = default;
  ExpressionStatement(const ExpressionStatement &other);

  ExpressionStatement *clone() const override { return new ExpressionStatement(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> expression;
};

class Import final : public Statement {
public:
  Import() = default;
  Import(const Import &) = default;

  Import *clone() const override { return new Import(*this); }
  void visit(NodeVisitor &visitor) override;

  std::string module;
};

// A default precision for a type.
class Precision final : public Statement {
public:
  Precision() = default;
  Precision(const Precision &) = default;

  Precision *clone() const override { return new Precision(*this); }
  void visit(NodeVisitor &visitor) override;

  std::string precision;
  std::string type;
};

class Layout final : public Node {
public:
  struct Qualifier {
    std::string name;
    // Written with "= value".
    bool has_value = false;
    std::int32_t value = 0;
  };

  Layout() = default;
  Layout(const Layout &) = default;

  Layout *clone() const override { return new Layout(*this); }
  void visit(NodeVisitor &visitor) override;

  std::vector<Qualifier> qualifiers;
};

// A layout for a whole interface ("layout(std140) uniform;").
class InterfaceLayout final : public Statement {
public:
  InterfaceLayout() = default;
  InterfaceLayout(const InterfaceLayout &) = default;

  InterfaceLayout *clone() const override { return new InterfaceLayout(*this); }
  void visit(NodeVisitor &visitor) override;

  std::string interface;
  Layout layout;
};

class TypeDeclaration : public Statement {
public:
  TypeDeclaration *clone() const override = 0;

  std::string name;

protected:
  TypeDeclaration() = default;
  TypeDeclaration(const TypeDeclaration &) = default;
};

class BasicTypeDeclaration final : public TypeDeclaration {
public:
  enum Kind : std::uint32_t { ALIAS, VOID, BOOL, INT, FLOAT, VECTOR, MATRIX, ARRAY };

  BasicTypeDeclaration() = default;
  BasicTypeDeclaration(const BasicTypeDeclaration &other);

  BasicTypeDeclaration *clone() const override { return new BasicTypeDeclaration(*this); }
  void visit(NodeVisitor &visitor) override;

  Kind kind = ALIAS;
  // Bit width of scalars, component count of vectors, columns | rows << 16 of matrices.
  std::uint32_t size = 0;
  bool sign = true;
  bool extended_alignment = false;
  // The element type of a vector, matrix or array, or the aliased type.
  std::string base;
  TypeDeclaration *base_type = nullptr;
};

class ImageTypeDeclaration final : public TypeDeclaration {
public:
  enum Dimensions : std::uint32_t { ONE = 1, TWO, THREE, CUBE };

  ImageTypeDeclaration() = default;
  // Keeps base_type and base_image: they hold wherever the copy stands.
  ImageTypeDeclaration(const ImageTypeDeclaration &) = default;

  ImageTypeDeclaration *clone() const override { return new ImageTypeDeclaration(*this); }
  void visit(NodeVisitor &visitor) override;

  Dimensions dimensions = TWO;
  bool array = false;
  // A sampler rather than a storage image.
  bool sampled = false;
  bool shadow = false;
  bool multisample = false;
  std::string base;
  // Set only on the format variants the type resolver makes.
  std::string format;
  TypeDeclaration *base_type = nullptr;
  ImageTypeDeclaration *base_image = nullptr;
};

// A plain struct or an interface block.
class StructDeclaration final : public TypeDeclaration {
public:
  StructDeclaration();
  StructDeclaration(const StructDeclaration &other);

  StructDeclaration *clone() const override { return new StructDeclaration(*this); }
  void visit(NodeVisitor &visitor) override;

  // One VariableDeclaration per member.
  Block members;
  // Empty for a plain struct.
  std::string block_name;
  bool extended_alignment = false;
  // The instance of an interface block.
  VariableDeclaration *block_declaration = nullptr;
};

// A variable, function parameter, struct member or interface block instance.
class VariableDeclaration final : public Statement {
public:
  VariableDeclaration() = default;
  VariableDeclaration(const VariableDeclaration &other);
  // Clears the partner's link when it points back here, so no dangling link remains.
  ~VariableDeclaration() override;

  VariableDeclaration *clone() const override { return new VariableDeclaration(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Layout> layout;
  bool constant = false;
  std::string sampling;
  std::string interpolation;
  std::string interface;
  std::string precision;
  std::string type;
  std::string name;
  bool array = false;
  // May be null also when array is set: brackets without a size.
  RefPtr<Expression> array_size;
  RefPtr<Expression> init_expression;
  TypeDeclaration *type_declaration = nullptr;
  StructDeclaration *block_declaration = nullptr;
  // The matching declaration of the neighbouring stage; links come in pairs.
  VariableDeclaration *linked_declaration = nullptr;
};

class FunctionDeclaration final : public Statement {
public:
  FunctionDeclaration() = default;
  // A copy of a definition is its own definition; other copies have none until resolved.
  FunctionDeclaration(const FunctionDeclaration &other);

  FunctionDeclaration *clone() const override { return new FunctionDeclaration(*this); }
  void visit(NodeVisitor &visitor) override;

  std::string return_type;
  std::string name;
  std::vector<RefPtr<VariableDeclaration>> parameters;
  bool is_virtual = false;
  bool is_override = false;
  // Empty for a declaration without a body.
  Block body;
  std::string signature;
  // The declaration that carries the body; itself for a definition.
  FunctionDeclaration *definition = nullptr;
  TypeDeclaration *return_type_declaration = nullptr;
};

class Conditional final : public Statement {
public:
  Conditional() = default;
  Conditional(const Conditional &other);

  Conditional *clone() const override { return new Conditional(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> condition;
  Block body;
  Block else_body;
};

// "for" and "while" loops.
class Iteration final : public Statement {
public:
  Iteration() = default;
  Iteration(const Iteration &other);

  Iteration *clone() const override { return new Iteration(*this); }
  void visit(NodeVisitor &visitor) override;

  // A VariableDeclaration or an ExpressionStatement.
  RefPtr<Node> init_statement;
  RefPtr<Expression> condition;
  // Evaluated after each round.
  RefPtr<Expression> loop_expression;
  Block body;
};

class Passthrough final : public Statement {
public:
  Passthrough() = default;
  Passthrough(const Passthrough &other);

  Passthrough *clone() const override { return new Passthrough(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> subscript;
};

class Return final : public Statement {
public:
  Return() = default;
  Return(const Return &other);

  Return *clone() const override { return new Return(*this); }
  void visit(NodeVisitor &visitor) override;

  RefPtr<Expression> expression;
};

// "break", "continue" or "discard".
class Jump final : public Statement {
public:
  Jump() = default;
  Jump(const Jump &) = default;

  Jump *clone() const override { return new Jump(*this); }
  void visit(NodeVisitor &visitor) override;

  std::string keyword;
};

}  // namespace Qel::GL::SL

#endif
