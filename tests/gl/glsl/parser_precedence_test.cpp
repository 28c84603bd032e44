// Operator precedence checked against a C++ compiler: random integer expressions over the
// operators GLSL shares with C are parsed here and evaluated over our tree, and compiled
// and run with g++; the values must agree.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gl/glsl/module_cache.h"
#include "gl/glsl/node_visitor.h"
#include "gl/glsl/operator.h"
#include "tests/support/scratch_dir.h"

namespace {
namespace parser_precedence_test {

using namespace Qel::GL::SL;

namespace {

// Evaluates an integer expression tree with C's rules (comparisons and logical operators
// give 0 or 1, && || and ?: evaluate only what they need). Test code, not a folder.
class Evaluator : public NodeVisitor {
public:
  // Each call uses a fresh Evaluator, so a visit that evaluates a subtree leaves its own value
  // untouched until it assigns the result.
  static std::int64_t evaluate(Expression &expression) {
    Evaluator evaluator;
    expression.visit(evaluator);
    return evaluator.value;
  }

  // Every source this test parses holds only integer literals, and each one is read as an int.
  void visit(Literal &node) override { value = node.value.value<std::int32_t>(); }

  void visit(UnaryExpression &node) override {
    std::int64_t operand = evaluate(*node.expression);
    const std::string op = node.oper->token;
    // Any operator other than -, + and ~ is taken as "!", which gives 0 or 1 as in C.
    value = op == "-" ? -operand : op == "+" ? operand : op == "~" ? ~operand : !operand;
  }

  void visit(BinaryExpression &node) override {
    const std::string op = node.oper->token;
    std::int64_t a = evaluate(*node.left);
    // The right side is evaluated only when the left does not settle the result, as in C. The
    // generator counts "0 && 1 / 0" as defined with the value 0, so evaluating its right side here
    // would divide by zero.
    if (op == "&&" || op == "||") {
      value = (op == "&&" ? a && evaluate(*node.right) : a || evaluate(*node.right));
      return;
    }
    std::int64_t b = evaluate(*node.right);
    // Operands are values within int, so int64 sums and products cannot overflow. Shifts are
    // redone in 32 bits to give the int that C would, and the generator keeps only shifts of
    // non-negative values by 0 to 20 places.
    if (op == "*") value = a * b;
    else if (op == "/") value = a / b;
    else if (op == "%") value = a % b;
    else if (op == "+") value = a + b;
    else if (op == "-") value = a - b;
    else if (op == "<<") value = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << b);
    else if (op == ">>") value = static_cast<std::int32_t>(a) >> b;
    else if (op == "<") value = a < b;
    else if (op == ">") value = a > b;
    else if (op == "<=") value = a <= b;
    else if (op == ">=") value = a >= b;
    else if (op == "==") value = a == b;
    else if (op == "!=") value = a != b;
    else if (op == "&") value = a & b;
    else if (op == "^") value = a ^ b;
    else if (op == "|") value = a | b;
    else if (op == "^^") value = (a != 0) != (b != 0);
    else ADD_FAILURE() << "no evaluation for " << op;
  }

  // Only the chosen branch is evaluated, because the other may have no defined value, as in "1 ? 2
  // : 3 / 0".
  void visit(TernaryExpression &node) override {
    value = evaluate(*node.condition) ? evaluate(*node.true_expr) : evaluate(*node.false_expr);
  }

private:
  std::int64_t value = 0;
};

// A random expression of C's integer operators, printed with only the parentheses C needs
// (and now and then one more), and its value by C's rules when it has one.
class Generator {
public:
  // precedence is C's level: 0 for a literal or a bracketed expression, 3 for a unary, 4 to 14 for
  // binaries, 15 for the conditional. A higher level binds looser.
  struct Expr {
    std::string text;
    int precedence;
    std::optional<std::int64_t> value;  // none when C leaves it undefined
  };

  explicit Generator(unsigned seed) : random(seed) {}

  // One in eight non-primary expressions gets an extra pair of brackets, which makes it primary
  // without changing its value.
  Expr make(int depth) {
    Expr e = make_bare(depth);
    if (e.precedence > 0 && pick(8) == 0)
      return {"(" + e.text + ")", 0, e.value};
    return e;
  }

private:
  struct Binary {
    const char *op;
    int precedence;
  };

  Expr make_bare(int depth) {
    // At depth 0 the result is always a literal. Otherwise pick(10) gives 0 or 1 for a literal, 2
    // for a unary, 3 for a conditional and 4 to 9 for a binary. Each level lowers depth, so
    // make(4) nests at most four operators deep.
    unsigned kind = depth == 0 ? 0 : pick(10);
    if (kind <= 1) {
      unsigned digit = pick(10);
      return {std::to_string(digit), 0, digit};
    }
    if (kind == 2) {
      static const char *const ops[] = {"-", "+", "~", "!"};
      const char *op = ops[pick(4)];
      // The space after the operator keeps "- - 3" from lexing as "--3". The operand is bracketed
      // only when it binds looser than a unary, so "~ 3" stays bare while "1 + 2" becomes "(1 +
      // 2)".
      Expr operand = operand_of(make(depth - 1), 3, false);
      std::optional<std::int64_t> value;
      if (operand.value) {
        std::int64_t v = *operand.value;
        // Negation is done in int64, so negating INT32_MIN would give 2147483648, which checked
        // then drops.
        value = op[0] == '-' ? -v : op[0] == '+' ? v : op[0] == '~' ? ~v : !v;
      }
      return checked({std::string(op) + " " + operand.text, 3, value});
    }
    if (kind == 3) {
      // A conditional used as a condition needs brackets, since "a ? b : c ? d : e" groups as a ?
      // b : (c ? d : e). The middle part never needs them, and nothing generated is looser than
      // 15, so the false branch stays bare and tests the grouping from the right.
      Expr condition = operand_of(make(depth - 1), 15, true);
      Expr yes = make(depth - 1), no = operand_of(make(depth - 1), 15, false);
      std::optional<std::int64_t> value;
      // The whole is defined when the condition and the chosen branch are, so "1 ? 2 : 3 / 0"
      // keeps the value 2.
      if (condition.value)
        value = *condition.value ? yes.value : no.value;
      return {condition.text + " ? " + yes.text + " : " + no.text, 15, value};
    }
    // The levels follow C's table. Level 13 is unused, since ^^ has no C counterpart and is never
    // generated.
    static const Binary binaries[] = {{"*", 4},  {"/", 4},  {"%", 4},  {"+", 5},  {"-", 5},  {"<<", 6},
                                      {">>", 6}, {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"==", 8},
                                      {"!=", 8}, {"&", 9},  {"^", 10}, {"|", 11}, {"&&", 12}, {"||", 14}};
    const Binary &b = binaries[pick(std::size(binaries))];
    // C's binary operators group from the left, so only a right operand at the same level needs
    // brackets. Under "-", a left "1 - 2" stays bare, while a right one becomes "(1 - 2)".
    Expr left = operand_of(make(depth - 1), b.precedence, false);
    Expr right = operand_of(make(depth - 1), b.precedence, true);
    return checked({left.text + " " + b.op + " " + right.text, b.precedence, apply(b.op, left.value, right.value)});
  }

  static std::optional<std::int64_t> apply(const std::string &op, std::optional<std::int64_t> a,
                                           std::optional<std::int64_t> b) {
    // An undefined left operand leaves the whole undefined, even for && and ||.
    if (!a)
      return {};
    // A false left settles && as 0 without the right, so "0 && 1 / 0" is 0. Otherwise the result
    // is the right side's truth as 0 or 1.
    if (op == "&&")
      return *a ? (b ? std::optional<std::int64_t>(*b != 0) : std::nullopt) : 0;
    // This mirrors &&: a true left gives 1 whatever the right side is.
    if (op == "||")
      return *a ? 1 : (b ? std::optional<std::int64_t>(*b != 0) : std::nullopt);
    if (!b)
      return {};
    std::int64_t x = *a, y = *b;
    if ((op == "/" || op == "%") && y == 0)
      return {};
    // C leaves shifts of negative values and by negative counts undefined. Counts here are also
    // capped at 20, and checked drops any shift whose result leaves int.
    if ((op == "<<" || op == ">>") && (y < 0 || y > 20 || x < 0))
      return {};
    if (op == "*") return x * y;
    if (op == "/") return x / y;
    if (op == "%") return x % y;
    if (op == "+") return x + y;
    if (op == "-") return x - y;
    if (op == "<<") return x << y;
    if (op == ">>") return x >> y;
    if (op == "<") return x < y;
    if (op == ">") return x > y;
    if (op == "<=") return x <= y;
    if (op == ">=") return x >= y;
    if (op == "==") return x == y;
    if (op == "!=") return x != y;
    if (op == "&") return x & y;
    if (op == "^") return x ^ y;
    return x | y;
  }

  // Keeps values inside int, where C's arithmetic is defined.
  static Expr checked(Expr e) {
    // Once a value is dropped here, every value built on it is dropped too, except where &&, || or
    // ?: skip that operand.
    if (e.value && (*e.value > INT32_MAX || *e.value < INT32_MIN))
      e.value.reset();
    return e;
  }

  // Brackets an operand that would otherwise bind to its neighbours wrongly.
  static Expr operand_of(Expr e, int precedence, bool right) {
    if (e.precedence > precedence || (right && e.precedence == precedence))
      return {"(" + e.text + ")", 0, e.value};
    return e;
  }

  unsigned pick(std::size_t n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); }

  std::mt19937 random;
};

// Collects everything the command writes to standard output. fread returns 0 at the end of the
// output, which ends the loop, and pclose runs when pipe goes out of scope.
std::string run_command(const std::string &command) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[4096];
  while (std::size_t count = fread(buffer, 1, sizeof(buffer), pipe.get()))
    output.append(buffer, count);
  return output;
}

TEST(ParserPrecedence, AgreesWithGccOnRandomIntegerExpressions) {
  // The seed is fixed, so every run tests the same 3000 expressions.
  Generator generator(20261214);
  std::vector<std::string> expressions;
  while (expressions.size() < 3000) {
    Generator::Expr e = generator.make(4);
    // Only defined values with an operator at the top are kept. At precedence 0 the expression is
    // a lone literal or one bracketed whole, which tests no grouping.
    if (e.value && e.precedence > 0)
      expressions.push_back(e.text);
  }

  QelTest::ScratchDir dir;
  std::string program = "#include <cstdio>\nint main() {\n";
  std::string shader;
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    // One printf per expression makes line i of the output the value of expression i, which is
    // also declaration e<i> in the shader.
    program += "  std::printf(\"%d\\n\", (int)(" + expressions[i] + "));\n";
    shader += "const int e" + std::to_string(i) + " = " + expressions[i] + ";\n";
  }
  program += "}\n";
  QelTest::write_bytes(dir / "expressions.cpp", program);
  // The -w flag silences warnings g++ gives on such expressions. A non-zero status fails the test
  // before anything runs.
  ASSERT_EQ(std::system(("g++ -std=c++20 -w -O0 -o " + dir / "expressions " + dir / "expressions.cpp").c_str()), 0);
  std::istringstream gcc_values(run_command(dir / "expressions"));

  ModuleCache cache;
  Module &module = cache.add_module(shader, "expressions.glsl");
  // The shader has one declaration per expression, so its statements pair in order with the
  // printed values.
  ASSERT_EQ(module.shared.content.body.size(), expressions.size());
  std::size_t i = 0;
  for (auto &statement : module.shared.content.body) {
    std::int64_t want = 0;
    ASSERT_TRUE(gcc_values >> want) << "g++ gave too few values";
    auto &variable = static_cast<VariableDeclaration &>(*statement);
    // The tree is evaluated rather than printed, so a wrong grouping shows up as a value that
    // differs from g++'s. The failing expression is shown with the message.
    EXPECT_EQ(Evaluator::evaluate(*variable.init_expression), want) << expressions[i];
    ++i;
  }
}

struct HandCase {
  const char *expression;
  std::int64_t want;
};

// "^^" lies between "&&" and "||"; conditionals group from the right.
const HandCase hand_cases[] = {
    {"1 ^^ 1", 0},
    {"1 ^^ 1 && 0", 1},  // 1 ^^ (1 && 0)
    {"1 || 1 ^^ 1", 1},  // 1 || (1 ^^ 1)
    {"0 ^^ 1 || 0 ^^ 0", 1},
    {"1 ? 0 : 1 ? 3 : 4", 0},  // 1 ? 0 : (1 ? 3 : 4)
    {"0 ? 2 : 0 ? 3 : 4", 4},
    {"0 ? 2 : 1 ? 3 : 4", 3},
};

TEST(ParserPrecedence, GroupsLogicalExclusiveOrAndConditionalChains) {
  for (const auto &c : hand_cases) {
    ModuleCache cache;
    Module &module = cache.add_module(std::string("const int x = ") + c.expression + ";", "x.glsl");
    auto &variable = static_cast<VariableDeclaration &>(*module.shared.content.body.front());
    EXPECT_EQ(Evaluator::evaluate(*variable.init_expression), c.want) << c.expression;
  }
}

}  // namespace

}  // namespace parser_precedence_test
}  // namespace
