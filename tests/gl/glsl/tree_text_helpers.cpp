/*
 * Renders a syntax tree as the compact text the header describes. TreeText is a NodeVisitor with a
 * single string. Statement visits append indented lines to it, while expression visits overwrite
 * it with the expression alone. Expressions are therefore always printed through expression_text,
 * which uses a fresh printer. The free functions wrap this printer, module_text puts the shared
 * stage before the others, and parse_result turns any exception from the parse into an "error: "
 * line.
 */
#include "tree_text_helpers.h"

#include <stdexcept>

#include "gl/glsl/module_cache.h"
#include "gl/glsl/node_visitor.h"
#include "gl/glsl/operator.h"

namespace QelTest {

using namespace Qel::GL::SL;

namespace {

class TreeText : public NodeVisitor {
public:
  std::string text;

  // Every line is prefixed with the current indent in blanks and ends with a newline.
  void line(const std::string &content) { text += std::string(indent, ' ') + content + "\n"; }

  // Braces sit at the enclosing indent and the statements two blanks deeper; a block without
  // braces still indents its statements.
  void block(Block &block) {
    if (block.use_braces)
      line("{");
    indent += 2;
    for (auto &statement : block.body)
      statement->visit(*this);
    indent -= 2;
    if (block.use_braces)
      line("}");
  }

  void visit(Block &node) override { block(node); }
  void visit(ExpressionStatement &node) override { line(expression_text(*node.expression)); }
  void visit(Import &node) override { line("import " + node.module); }
  void visit(Precision &node) override { line("precision " + node.precision + " " + node.type); }
  void visit(InterfaceLayout &node) override { line(layout_text(node.layout) + " " + node.interface); }

  void visit(BasicTypeDeclaration &node) override {
    // The table is indexed by node.kind, so its order has to follow the kind enumeration.
    static const char *const kinds[] = {"alias", "void", "bool", "int", "float", "vector", "matrix", "array"};
    std::string kind = kinds[node.kind];
    // Alias and array print no size; a float vector of 3 prints as "typedef vector 3 float vec3".
    if (node.kind != BasicTypeDeclaration::ALIAS && node.kind != BasicTypeDeclaration::ARRAY)
      kind += " " + std::to_string(node.size);
    line("typedef " + kind + " " + node.base + " " + node.name);
  }

  void visit(ImageTypeDeclaration &node) override {
    static const char *const dimensions[] = {"", "1", "2", "3", "cube"};
    std::string attributes = std::string("dimensions=") + dimensions[node.dimensions] + (node.array ? "[]" : "");
    if (node.sampled)
      attributes += ", sampled";
    if (node.shadow)
      attributes += ", shadow";
    if (node.multisample)
      attributes += ", multisample";
    line("typedef image(" + attributes + ") " + node.base + " " + node.name);
  }

  void visit(StructDeclaration &node) override {
    std::string header = "struct " + node.name;
    // A struct that is an interface block also prints its block name and its instance's name, or
    // "none" when it has no instance.
    if (!node.block_name.empty())
      header += " block " + node.block_name + " instance " +
                (node.block_declaration ? node.block_declaration->name : std::string("none"));
    line(header);
    block(node.members);
  }

  void visit(VariableDeclaration &node) override { line(variable_text(node)); }

  void visit(FunctionDeclaration &node) override {
    std::string header = "function ";
    if (node.is_virtual)
      header += "virtual ";
    header += node.return_type + " " + node.name + "(";
    for (std::size_t i = 0; i < node.parameters.size(); ++i)
      header += (i ? ", " : "") + variable_text(*node.parameters[i]);
    header += ")";
    if (node.is_override)
      header += " override";
    // A declaration that is not its own definition prints as a prototype ending in ";", without a
    // body.
    if (node.definition != &node) {
      line(header + ";");
      return;
    }
    line(header);
    block(node.body);
  }

  void visit(Conditional &node) override {
    line("if " + expression_text(*node.condition));
    block(node.body);
    // An empty else block prints nothing, so a tree with and one without an empty else give the
    // same text.
    if (!node.else_body.body.empty()) {
      line("else");
      block(node.else_body);
    }
  }

  void visit(Iteration &node) override {
    std::string init;
    // The init statement is printed by a separate printer at indent 0, and its trailing newline is
    // cut so it fits inside the for line.
    if (node.init_statement) {
      TreeText inner;
      node.init_statement->visit(inner);
      init = inner.text.substr(0, inner.text.size() - 1);
    }
    line("for (" + init + "; " + (node.condition ? expression_text(*node.condition) : "") + "; " +
         (node.loop_expression ? expression_text(*node.loop_expression) : "") + ")");
    block(node.body);
  }

  void visit(Passthrough &node) override {
    line(node.subscript ? "passthrough[" + expression_text(*node.subscript) + "]" : "passthrough");
  }
  void visit(Return &node) override {
    line(node.expression ? "return " + expression_text(*node.expression) : "return");
  }
  void visit(Jump &node) override { line(node.keyword); }

  // Expressions: text holds the expression alone.
  void visit(Literal &node) override { text = node.token; }
  void visit(VariableReference &node) override { text = node.name; }
  void visit(MemberAccess &node) override { text = expression_text(*node.left) + "." + node.member; }
  void visit(UnaryExpression &node) override {
    std::string op = node.oper->token;
    std::string operand = expression_text(*node.expression);
    // The operator goes before or after the operand by its type: "(-a)" for prefix, "(a++)" for
    // postfix.
    text = "(" + (node.oper->type == Operator::PREFIX ? op + operand : operand + op) + ")";
  }
  void visit(BinaryExpression &node) override {
    std::string left = expression_text(*node.left), right = expression_text(*node.right);
    std::string op = node.oper->token;
    // A subscript prints as "a[i]" without parentheses; every other binary operator is bracketed.
    text = op == "[" ? left + "[" + right + "]" : "(" + left + " " + op + " " + right + ")";
  }
  void visit(Assignment &node) override {
    // Angle brackets keep an assignment apart from a bracketed binary expression with the same
    // operator.
    text = "<" + expression_text(*node.left) + " " + node.oper->token + " " + expression_text(*node.right) + ">";
  }
  void visit(TernaryExpression &node) override {
    text = "(" + expression_text(*node.condition) + " ? " + expression_text(*node.true_expr) + " : " +
           expression_text(*node.false_expr) + ")";
  }
  void visit(FunctionCall &node) override {
    text = node.name + "(";
    for (std::size_t i = 0; i < node.arguments.size(); ++i)
      text += (i ? ", " : "") + expression_text(*node.arguments[i]);
    text += ")";
  }

private:
  static std::string layout_text(const Layout &layout) {
    std::string text = "layout(";
    for (std::size_t i = 0; i < layout.qualifiers.size(); ++i) {
      const Layout::Qualifier &qualifier = layout.qualifiers[i];
      text += (i ? ", " : "") + qualifier.name;
      if (qualifier.has_value)
        text += "=" + std::to_string(qualifier.value);
    }
    return text + ")";
  }

  static std::string variable_text(VariableDeclaration &node) {
    std::string text;
    // Empty parts add nothing, so absent qualifiers leave no stray blanks.
    auto add = [&text](const std::string &part) {
      if (!part.empty())
        text += part + " ";
    };
    if (node.layout)
      add(layout_text(*node.layout));
    add(node.constant ? "const" : "");
    add(node.sampling);
    add(node.interpolation);
    add(node.interface);
    add(node.precision);
    // A name containing a blank is quoted, so the name "in VS" prints as 'in VS'.
    text += node.type + " " + (node.name.find(' ') != std::string::npos ? "'" + node.name + "'" : node.name);
    if (node.array)
      text += "[" + (node.array_size ? expression_text(*node.array_size) : "") + "]";
    if (node.init_expression)
      text += " = " + expression_text(*node.init_expression);
    return text;
  }

  int indent = 0;
};

}  // namespace

// Each call uses a fresh printer, because expression visits replace the whole text.
std::string expression_text(Expression &expression) {
  TreeText printer;
  expression.visit(printer);
  return printer.text;
}

std::string statement_text(Statement &statement) {
  TreeText printer;
  statement.visit(printer);
  return printer.text;
}

std::string block_text(Block &block) {
  TreeText printer;
  // The block is printed directly at indent 0; whether braces appear follows its use_braces.
  printer.block(block);
  return printer.text;
}

std::string stage_text(Stage &stage) {
  return std::string("stage ") + Stage::get_stage_name(stage.type) + "\n" + block_text(stage.content);
}

std::string module_text(Module &module) {
  std::string text = stage_text(module.shared);
  // Stages follow in the module's own order, each after its "stage" line.
  for (Stage &stage : module.stages)
    text += stage_text(stage);
  return text;
}

std::string parse_result(const std::string &source, const std::string &name) {
  try {
    ModuleCache cache;
    // The module comes from the local cache, so its text is built before the cache goes out of
    // scope.
    return module_text(cache.add_module(source, name));
  } catch (const std::exception &error) {
    // Any std::exception, from the parse or from printing, becomes the result instead of escaping.
    return std::string("error: ") + error.what();
  }
}

}  // namespace QelTest
