#ifndef QEL_GL_GLSL_FORMATTER_H
#define QEL_GL_GLSL_FORMATTER_H

#include <cstdint>
#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

struct Operator;

// Writes one resolved stage as GLSL text for a driver: the "#version" and "#extension"
// lines its required features call for, an empty line, then its statements with "#line"
// directives that keep every line on the line number of its source, so that a driver's
// log can be translated back through the source map. Statements of the built-in module
// are left out. The stage is only read; one Formatter serves one apply.
class Formatter : private TraversingVisitor {
public:
  // A driver knows its types by name; the compiler reading the text again needs the
  // source's own type declarations, which a driver would reject.
  enum Reader { DRIVER, COMPILER };

  explicit Formatter(Reader reader = DRIVER) : reader(reader) { }

  std::string apply(const Stage &stage);

private:
  void visit(Block &block) override;
  void write_block(Block &block, bool use_braces);
  void visit(Literal &literal) override;
  void visit(VariableReference &reference) override;
  void visit(MemberAccess &access) override;
  void visit(Swizzle &swizzle) override;
  void visit(UnaryExpression &unary) override;
  void visit(BinaryExpression &binary) override;
  void visit(Assignment &assignment) override;
  void visit(TernaryExpression &ternary) override;
  void visit(FunctionCall &call) override;
  void visit(ExpressionStatement &statement) override;
  void visit(Import &import) override;
  void visit(Precision &precision) override;
  void visit(Layout &layout) override;
  void visit(InterfaceLayout &layout) override;
  void visit(BasicTypeDeclaration &type) override;
  void visit(ImageTypeDeclaration &type) override;
  void visit(StructDeclaration &strct) override;
  void visit(VariableDeclaration &variable) override;
  void visit(FunctionDeclaration &function) override;
  void visit(Conditional &conditional) override;
  void visit(Iteration &iteration) override;
  void visit(Passthrough &passthrough) override;
  void visit(Return &ret) override;
  void visit(Jump &jump) override;

  void write_header();
  void append(const std::string &text);
  void append(char c);
  // Operator tokens and literals: a blank keeps "a - -b" from reading "a--b".
  void append_token(const std::string &token);
  void set_source(std::int32_t source, std::uint32_t line);
  void visit_expression(Expression &operand, const Operator *outer, bool right);
  std::string get_interface(const VariableDeclaration &variable) const;
  std::string indentation(unsigned level) const { return std::string(2 * level, ' '); }

  const Reader reader;
  const Stage *stage = nullptr;
  std::string formatted;
  std::int32_t source_index = 0;
  std::uint32_t source_line = 1;
  unsigned indent = 0;
  bool parameter_list = false;
  bool omit_builtins = false;
  // Set by a reference to an unnamed block instance, which writes nothing.
  bool omit_next_member_dot = false;
};

}  // namespace Qel::GL::SL

#endif
