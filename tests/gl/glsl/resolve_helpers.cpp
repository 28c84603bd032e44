/*
 * Prepares parsed stages for resolver tests and reads the results back. PreparedStage parses the
 * source through its own ModuleCache and picks one stage. It clones built-in and shared
 * declarations in front of that stage's statements and keeps the iterator of the last copy, so
 * dump shows only what comes after it. find_variable, last_expression and resolved_text then
 * inspect the resolved stage; resolved_text prints expressions fully bracketed so tests can
 * compare them as strings.
 */
#include "resolve_helpers.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>

#include "gl/glsl/dump_tree.h"
#include "gl/glsl/operator.h"

using namespace Qel::GL::SL;

namespace QelTest {

namespace {

// Clones each statement of from and splices the clones before all of the stage's statements,
// keeping their relative order; a null from adds nothing.
void copy_in_front(Stage &stage, const Stage *from) {
  if (!from)
    return;
  Qel::GL::SL::Block copies;
  for (const Qel::RefPtr<Statement> &statement : from->content.body)
    copies.body.emplace_back(statement->clone());
  stage.content.body.splice(stage.content.body.begin(), copies.body);
}

class ExpressionText : public NodeVisitor {
public:
  std::string text;

  void visit(Literal &literal) override { text += literal.token; }
  void visit(VariableReference &reference) override { text += reference.name; }
  void visit(MemberAccess &access) override { postfix(*access.left, "." + access.member); }
  void visit(Swizzle &swizzle) override { postfix(*swizzle.left, "." + swizzle.component_group); }
  // Prefix operators print before the operand and POSTFIX ones after it, both inside brackets: -a
  // gives "(-a)" and a++ gives "(a++)".
  void visit(UnaryExpression &unary) override {
    bool postfix_operator = unary.oper->type == Operator::POSTFIX;
    text += "(";
    if (!postfix_operator)
      text += unary.oper->token;
    unary.expression->visit(*this);
    if (postfix_operator)
      text += unary.oper->token;
    text += ")";
  }
  void visit(BinaryExpression &binary) override {
    // A binary operator whose token starts with '[' is a subscript, so it prints as a[i] with no
    // brackets or spaces.
    if (binary.oper->token[0] == '[') {
      binary.left->visit(*this);
      text += "[";
      binary.right->visit(*this);
      text += "]";
      return;
    }
    infix(binary);
  }
  void visit(Assignment &assignment) override { infix(assignment); }
  void visit(TernaryExpression &ternary) override {
    text += "(";
    ternary.condition->visit(*this);
    text += " ? ";
    ternary.true_expr->visit(*this);
    text += " : ";
    ternary.false_expr->visit(*this);
    text += ")";
  }
  void visit(FunctionCall &call) override {
    text += call.name + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
      if (i)
        text += ", ";
      call.arguments[i]->visit(*this);
    }
    text += ")";
  }

private:
  void postfix(Expression &left, const std::string &suffix) {
    left.visit(*this);
    text += suffix;
  }
  void infix(BinaryExpression &binary) {
    text += "(";
    binary.left->visit(*this);
    text += std::string(" ") + binary.oper->token + " ";
    binary.right->visit(*this);
    text += ")";
  }
};

// Searches depth first in statement order and checks a statement's own name before the members of
// a struct it declares, so the first hit wins.
VariableDeclaration *find_in(Qel::GL::SL::Block &block, const std::string &name) {
  for (Qel::RefPtr<Statement> &statement : block.body) {
    if (auto variable = dynamic_cast<VariableDeclaration *>(statement.get()); variable && variable->name == name)
      return variable;
    if (auto strct = dynamic_cast<StructDeclaration *>(statement.get()))
      if (VariableDeclaration *member = find_in(strct->members, name))
        return member;
  }
  return nullptr;
}

}  // namespace

// Each call inserts at the front, so the last call ends up first. For a vertex stage the order
// becomes shared built-ins, vertex built-ins, the module's shared statements, then the stage's own
// statements.
void copy_declarations_in_front(Module &module, Stage &stage) {
  if (stage.type == Stage::SHARED) {
    copy_in_front(stage, get_builtins(Stage::SHARED));
    return;
  }
  copy_in_front(stage, &module.shared);
  copy_in_front(stage, get_builtins(stage.type));
  copy_in_front(stage, get_builtins(Stage::SHARED));
}

VariableDeclaration *find_variable(Stage &stage, const std::string &name) {
  return find_in(stage.content, name);
}

// Walks backward to the last function declaration. The reference dynamic_cast throws std::bad_cast
// when that function's final statement is not an expression statement.
Expression &last_expression(Stage &stage) {
  for (auto i = stage.content.body.rbegin(); i != stage.content.body.rend(); ++i)
    if (auto function = dynamic_cast<FunctionDeclaration *>(i->get()))
      return *dynamic_cast<ExpressionStatement &>(*function->body.body.back()).expression;
  throw std::logic_error("last_expression: no function");
}

std::string resolved_text(Expression &expression) {
  ExpressionText text;
  expression.visit(text);
  return text.text;
}

PreparedStage::PreparedStage(const std::string &source, Stage::Type type) {
  Module &module = cache.add_module(source, "x.glsl");
  if (type == Stage::SHARED) {
    stage_ = &module.shared;
  } else {
    // Every stage of the type is assigned in turn, so the last matching stage in the module wins.
    for (Stage &stage : module.stages)
      if (stage.type == type)
        stage_ = &stage;
    if (!stage_)
      throw std::logic_error("PreparedStage: no such stage in the source");
  }
  // Counted before copying, so afterwards the element own + 1 from the end is the last copied
  // statement. For example, 3 own statements and 10 copies give 13 in all, and prev(end, 4) is the
  // tenth copy.
  std::size_t own = stage_->content.body.size();
  copy_declarations_in_front(module, *stage_);
  last_copied = std::prev(stage_->content.body.end(), static_cast<std::ptrdiff_t>(own + 1));
}

std::string PreparedStage::dump() {
  Stage view(stage_->type);
  // A temporary stage of the same type takes everything after last_copied, including statements
  // the passes inserted among the stage's own.
  view.content.body.assign(std::next(last_copied), stage_->content.body.end());
  return DumpTree(false).apply(view);
}

}  // namespace QelTest
