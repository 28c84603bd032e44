/*
 * Tests the parser on expressions, literals and global type, layout and precision declarations by
 * comparing DumpTree text. An expression is wrapped in a function body, and its subtree is cut out
 * of the dump with dump_below. Errors are compared as the "error: " text that parse_dump returns.
 * A few tests walk the parsed tree directly, to check that nodes point at the shared operator
 * table entries and that literal values get the right type.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gl/glsl/dump_tree.h"
#include "gl/glsl/except.h"
#include "gl/glsl/module_cache.h"
#include "gl/glsl/operator.h"
#include "strings/lexical.h"
#include "parse_dump_helpers.h"

namespace {
namespace parser_expression_test {

using namespace Qel::GL::SL;
using QelTest::parse_dump;

namespace {

struct ExpressionCase {
  const char *expression;
  const char *want;
};

std::string as_statement(const std::string &expression) {
  return "void f() { " + expression + "; }";
}

// The dump of the one expression statement's expression, or the error.
std::string expression_result(const std::string &expression) {
  // The expression statement's dump line ends in "expr;", so the text below it is the expression
  // tree alone.
  return QelTest::dump_below(parse_dump(as_statement(expression)), "expr;");
}

// Groupings by the operator table's precedences and associativities.
const ExpressionCase expression_cases[] = {
    {"a = b = c",
     R"(└╴<1:1> Assignment: = -> ?
  ├╴<1:1> a -> ?
  └╴<1:1> Assignment: = -> ?
    ├╴<1:1> b -> ?
    └╴<1:1> c -> ?
)"},
    {"a - b - c",
     R"(└╴<1:1> Binary: - -> ?
  ├╴<1:1> Binary: - -> ?
  │ ├╴<1:1> a -> ?
  │ └╴<1:1> b -> ?
  └╴<1:1> c -> ?
)"},
    {"a + b * c",
     R"(└╴<1:1> Binary: + -> ?
  ├╴<1:1> a -> ?
  └╴<1:1> Binary: * -> ?
    ├╴<1:1> b -> ?
    └╴<1:1> c -> ?
)"},
    {"-a * b",
     R"(└╴<1:1> Binary: * -> ?
  ├╴<1:1> Unary: -, prefix -> ?
  │ └╴<1:1> a -> ?
  └╴<1:1> b -> ?
)"},
    {"-a.b",
     R"(└╴<1:1> Unary: -, prefix -> ?
  └╴<1:1> Member access: .b (-1) -> ?
    └╴<1:1> a -> ?
)"},
    {"!a == b",
     R"(└╴<1:1> Binary: == -> ?
  ├╴<1:1> Unary: !, prefix -> ?
  │ └╴<1:1> a -> ?
  └╴<1:1> b -> ?
)"},
    {"a++ + ++b",
     R"(└╴<1:1> Binary: + -> ?
  ├╴<1:1> Unary: ++, postfix -> ?
  │ └╴<1:1> a -> ?
  └╴<1:1> Unary: ++, prefix -> ?
    └╴<1:1> b -> ?
)"},
    {"a[i][j].x",
     R"(└╴<1:1> Member access: .x (-1) -> ?
  └╴<1:1> Binary: [] -> ?
    ├╴<1:1> Binary: [] -> ?
    │ ├╴<1:1> a -> ?
    │ └╴<1:1> i -> ?
    └╴<1:1> j -> ?
)"},
    {"a[b = c]",
     R"(└╴<1:1> Binary: [] -> ?
  ├╴<1:1> a -> ?
  └╴<1:1> Assignment: = -> ?
    ├╴<1:1> b -> ?
    └╴<1:1> c -> ?
)"},
    {"c1 ? a : c2 ? b : d",
     R"(└╴<1:1> Ternary: ?: -> ?
  ├╴<1:1> c1 -> ?
  ├╴<1:1> a -> ?
  └╴<1:1> Ternary: ?: -> ?
    ├╴<1:1> c2 -> ?
    ├╴<1:1> b -> ?
    └╴<1:1> d -> ?
)"},
    {"c1 ? c2 ? a : b : d",
     R"(└╴<1:1> Ternary: ?: -> ?
  ├╴<1:1> c1 -> ?
  ├╴<1:1> Ternary: ?: -> ?
  │ ├╴<1:1> c2 -> ?
  │ ├╴<1:1> a -> ?
  │ └╴<1:1> b -> ?
  └╴<1:1> d -> ?
)"},
    {"x = c ? a : b",
     R"(└╴<1:1> Assignment: = -> ?
  ├╴<1:1> x -> ?
  └╴<1:1> Ternary: ?: -> ?
    ├╴<1:1> c -> ?
    ├╴<1:1> a -> ?
    └╴<1:1> b -> ?
)"},
    {"(a + b) * c",
     R"(└╴<1:1> Binary: * -> ?
  ├╴<1:1> Binary: + -> ?
  │ ├╴<1:1> a -> ?
  │ └╴<1:1> b -> ?
  └╴<1:1> c -> ?
)"},
    // A statement starting with a type name is a declaration, so assign the constructor.
    {"x = vec3(1.0, 2.0, 3.0)",
     R"(└╴<1:1> Assignment: = -> ?
  ├╴<1:1> x -> ?
  └╴<1:1> Function call: vec3 -> ?
    ├╴<1:1> Literal: 1.0 -> ?
    ├╴<1:1> Literal: 2.0 -> ?
    └╴<1:1> Literal: 3.0 -> ?
)"},
    {"f()",
     R"(└╴<1:1> Function call: f -> ?
)"},
    {"f(g(x), -y)",
     R"(└╴<1:1> Function call: f -> ?
  ├╴<1:1> Function call: g -> ?
  │ └╴<1:1> x -> ?
  └╴<1:1> Unary: -, prefix -> ?
    └╴<1:1> y -> ?
)"},
    {"x += 1",
     R"(└╴<1:1> Assignment: += -> ?
  ├╴<1:1> x -> ?
  └╴<1:1> Literal: 1 -> ?
)"},
    {"a <<= b >>= c",
     R"(└╴<1:1> Assignment: <<= -> ?
  ├╴<1:1> a -> ?
  └╴<1:1> Assignment: >>= -> ?
    ├╴<1:1> b -> ?
    └╴<1:1> c -> ?
)"},
    {"a ^^ b && c || d",
     R"(└╴<1:1> Binary: || -> ?
  ├╴<1:1> Binary: ^^ -> ?
  │ ├╴<1:1> a -> ?
  │ └╴<1:1> Binary: && -> ?
  │   ├╴<1:1> b -> ?
  │   └╴<1:1> c -> ?
  └╴<1:1> d -> ?
)"},
    {"a || b ^^ c",
     R"(└╴<1:1> Binary: || -> ?
  ├╴<1:1> a -> ?
  └╴<1:1> Binary: ^^ -> ?
    ├╴<1:1> b -> ?
    └╴<1:1> c -> ?
)"},
    {"a & b ^ c | d",
     R"(└╴<1:1> Binary: | -> ?
  ├╴<1:1> Binary: ^ -> ?
  │ ├╴<1:1> Binary: & -> ?
  │ │ ├╴<1:1> a -> ?
  │ │ └╴<1:1> b -> ?
  │ └╴<1:1> c -> ?
  └╴<1:1> d -> ?
)"},
    {"a < b == c > d",
     R"(└╴<1:1> Binary: == -> ?
  ├╴<1:1> Binary: < -> ?
  │ ├╴<1:1> a -> ?
  │ └╴<1:1> b -> ?
  └╴<1:1> Binary: > -> ?
    ├╴<1:1> c -> ?
    └╴<1:1> d -> ?
)"},
    {"a << 1 + b",
     R"(└╴<1:1> Binary: << -> ?
  ├╴<1:1> a -> ?
  └╴<1:1> Binary: + -> ?
    ├╴<1:1> Literal: 1 -> ?
    └╴<1:1> b -> ?
)"},
    {"- - a",
     R"(└╴<1:1> Unary: -, prefix -> ?
  └╴<1:1> Unary: -, prefix -> ?
    └╴<1:1> a -> ?
)"},
    {"~a++",
     R"(└╴<1:1> Unary: ~, prefix -> ?
  └╴<1:1> Unary: ++, postfix -> ?
    └╴<1:1> a -> ?
)"},
    {"a.b.c++",
     R"(└╴<1:1> Unary: ++, postfix -> ?
  └╴<1:1> Member access: .c (-1) -> ?
    └╴<1:1> Member access: .b (-1) -> ?
      └╴<1:1> a -> ?
)"},
    {"f(x).y",
     R"(└╴<1:1> Member access: .y (-1) -> ?
  └╴<1:1> Function call: f -> ?
    └╴<1:1> x -> ?
)"},
};

// Each expected tree follows the operator table. "a - b - c" nests to the left and "a = b = c" to
// the right. In "a ^^ b && c || d", && (12) binds before ^^ (13), which binds before || (14). In
// "-a.b", the postfix member access (2) binds before the prefix minus (3).
TEST(ParserExpression, GroupsByPrecedenceAndAssociativity) {
  for (const auto &c : expression_cases)
    EXPECT_EQ(expression_result(c.expression), c.want) << c.expression;
}

// The middle operand of "?:" is read above the assignment level, so '=' stands where ':' was
// expected. The expression statement does not take a top-level comma, so "a, b" stops at ','. A
// call needs a plain identifier before '(', so a call result, a member or a parenthesised name
// cannot be called.
const ExpressionCase expression_error_cases[] = {
    {"c ? a = 1 : b", "x.glsl:1: Parse error at '=': expected ':'"},
    {"f(a, b,)", "x.glsl:1: Parse error at ')': expected an expression"},
    {"f(x)(y)", "x.glsl:1: Syntax error before '(': function name must be an identifier"},
    {"a.b(c)", "x.glsl:1: Syntax error before '(': function name must be an identifier"},
    {"(f)(x)", "x.glsl:1: Syntax error before '(': function name must be an identifier"},
    {"a b", "x.glsl:1: Parse error at 'b': expected an operator"},
    {"a, b", "x.glsl:1: Parse error at ',': expected ';'"},
    {"a.1", "x.glsl:1: Parse error at '1': expected an identifier"},
    {"a + * b", "x.glsl:1: Parse error at '*': expected an expression"},
    {"a !", "x.glsl:1: Parse error at '!': expected an operator"},
};

TEST(ParserExpression, ReportsMalformedExpressions) {
  for (const auto &c : expression_error_cases)
    EXPECT_EQ(expression_result(c.expression), std::string("error: ") + c.want) << c.expression;
}

// Every operator of precedence 16 makes an Assignment node rather than a Binary one.
TEST(ParserExpression, BuildsAssignmentsOnlyForPrecedenceSixteen) {
  for (const char *oper : {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "^=", "|="})
    EXPECT_EQ(expression_result(std::string("a ") + oper + " b"),
              std::string("└╴<1:1> Assignment: ") + oper + " -> ?\n  ├╴<1:1> a -> ?\n  └╴<1:1> b -> ?\n");
}

// The tree nodes point at the operator table's own entries, so the entries can be compared by
// address. A call is tagged with the postfix "(" entry.
TEST(ParserExpression, RefersToTheTableEntries) {
  ModuleCache cache;
  Module &module = cache.add_module("void f() { -a++ + f(b); }", "x.glsl");
  auto &function = static_cast<FunctionDeclaration &>(*module.shared.content.body.front());
  auto &statement = static_cast<ExpressionStatement &>(*function.body.body.front());
  auto &sum = static_cast<BinaryExpression &>(*statement.expression);
  EXPECT_EQ(sum.oper, &Operator::get_operator("+", Operator::BINARY));
  auto &negation = static_cast<UnaryExpression &>(*sum.left);
  EXPECT_EQ(negation.oper, &Operator::get_operator("-", Operator::PREFIX));
  EXPECT_EQ(negation.expression->oper, &Operator::get_operator("++", Operator::POSTFIX));
  EXPECT_EQ(sum.right->oper, &Operator::get_operator("(", Operator::POSTFIX));
}

struct LiteralCase {
  const char *token;
  Qel::Variant want;
};

// 1e5 has neither '.' nor suffix and still makes a float, as in GLSL.
const LiteralCase literal_cases[] = {
    {"true", true},        {"false", false},       {"0", std::int32_t(0)},  {"7u", std::uint32_t(7)},
    {"2.5", 2.5f},         {"2.5f", 2.5f},         {"3.f", 3.0f},           {"1.0e5", 100000.0f},
    {"1e5", 100000.0f},    {"1e5f", 100000.0f},    {"2147483647", std::int32_t(2147483647)},
    {"4294967295u", std::uint32_t(4294967295u)},
};

// A 'u' suffix makes a uint32 and a '.', an 'f' or an exponent makes a float; any other number
// makes an int32. Each case checks the value's type as well as its value, so 2.5 must not come
// back as a double.
TEST(ParserExpression, ClassifiesLiterals) {
  for (const auto &c : literal_cases) {
    ModuleCache cache;
    Module &module = cache.add_module(std::string("void f() { ") + c.token + "; }", "x.glsl");
    auto &function = static_cast<FunctionDeclaration &>(*module.shared.content.body.front());
    auto &literal = static_cast<Literal &>(*static_cast<ExpressionStatement &>(*function.body.body.front()).expression);
    EXPECT_EQ(literal.token, c.token);
    EXPECT_EQ(literal.value.get_type(), c.want.get_type()) << c.token;
    EXPECT_TRUE(literal.value == c.want) << c.token;
  }
}

// 3000000000 is beyond int32, 4294967296u is beyond uint32, and 1.5u puts an unsigned suffix on a
// fraction. Each throws lexical_error out of add_module itself rather than ending as a parse
// error.
TEST(ParserExpression, EndsTheParseOnUnconvertibleNumbers) {
  for (const char *token : {"1.5u", "3000000000", "4294967296u"}) {
    ModuleCache cache;
    EXPECT_THROW(cache.add_module(std::string("float x = 1.0; void f() { ") + token + "; }", "x.glsl"),
                 Qel::lexical_error)
        << token;
  }
}

struct DeclarationCase {
  const char *declaration;
  const char *want;
};

// Type definitions, layouts and precision statements at global level, as dumps of the
// shared stage after its header.
const DeclarationCase declaration_cases[] = {
    {"typedef vector(4) float v4;",
     R"(├╴Type: %1 v4
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef v4
    └╴Vector: 4
)"},
    {"typedef vector(3) vec3 m3;",
     R"(├╴Type: %1 m3
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef m3
    └╴Vector: 3
)"},
    {"typedef mat2 m2;",
     R"(├╴Type: %1 m2
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef m2
)"},
    {"typedef float weights[];",
     R"(├╴Type: %1 weights
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef weights
)"},
    {"typedef vector(4) float rgba[];", "error: x.glsl:1: Parse error at '[': expected ';'"},
    {"typedef vector(x) float v;", "error: x.glsl:1: Parse error at 'x': expected an integer literal"},
    {"typedef image(dimensions=2[], shadow, sampled) float s;",
     R"(├╴Type: %1 s
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef s
    ├╴Dimensions: 2D array
    ├╴Sampled
    └╴Shadow
)"},
    {"typedef image(dimensions=cube, sampled) float s;",
     R"(├╴Type: %1 s
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef s
    ├╴Dimensions: Cube
    └╴Sampled
)"},
    {"typedef image(dimensions=4) float s;", "error: x.glsl:1: Parse error at '4': expected dimensions"},
    {"typedef image() float s;", "error: x.glsl:1: Parse error at ')': expected image type attribute"},
    {"typedef image(sampled float s;", "error: x.glsl:1: Parse error at 'float': expected ','"},
    {"layout(location=0) in vec4 v;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 in vec4 v
    └╴<1:1> Layout
      └╴location=0
)"},
    {"layout(std140, binding=2) uniform;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> Layout: uniform
    └╴<1:1> Layout
      ├╴std140
      └╴binding=2
)"},
    {"layout(constant_id=auto) const int n = 4;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 const int n
    ├╴<1:1> Layout
    │ └╴constant_id=-1
    └╴<1:1> Literal: 4 -> ?
)"},
    {"layout(location=1, location=2) out vec4 v;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 out vec4 v
    └╴<1:1> Layout
      ├╴location=1
      └╴location=2
)"},
    {"layout(set=-1) uniform;", "error: x.glsl:1: Parse error at '-': expected an integer literal"},
    {"layout() uniform;", "error: x.glsl:1: Parse error at ')': expected a layout qualifier name"},
    {"precision highp float;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> precision highp float
)"},
    {"precision high float;", "error: x.glsl:1: Parse error at 'high': expected a precision qualifier"},
    {"precision lowp foo;", "error: x.glsl:1: Parse error at 'foo': expected a type"},
};

// Successful dumps are expected below the shared stage's header lines, while error texts are
// compared unchanged. Among the cases, a vector typedef cannot also be an array. constant_id=auto
// is stored as -1. A repeated location is kept twice. A negative layout value is refused at '-'.
TEST(ParserExpression, ReadsTypeDefinitionsLayoutsAndPrecision) {
  for (const auto &c : declaration_cases) {
    std::string want = c.want;
    if (want.compare(0, 7, "error: ") != 0)
      want = "Stage: shared\n├╴Version: 0.00\n" + want;
    EXPECT_EQ(parse_dump(c.declaration), want) << c.declaration;
  }
}

// A type defined in the shared stage is usable in the vertex stage, while "local" goes into the
// vertex stage's own types. Line numbers 3 and 4 count from the top of the whole source.
TEST(ParserExpression, MakesDefinedTypesUsable) {
  ModuleCache cache;
  Module &module = cache.add_module("typedef vector(4) float v4;\n#pragma QEL stage(vertex)\n"
                                    "typedef v4 local;\nlocal a;\n",
                                    "x.glsl");
  EXPECT_EQ(module.shared.types.count("v4"), 1u);
  EXPECT_EQ(module.stages.front().types.count("local"), 1u);
  EXPECT_EQ(DumpTree(false).apply(module.stages.front()), R"(Stage: vertex
├╴Version: 0.00
├╴Type: %1 local
└╴<generated> Block (inline)
  ├╴<1:3> %1 typedef local
  └╴<1:4> %2 local a
)");
  EXPECT_EQ(static_cast<BasicTypeDeclaration &>(*module.stages.front().content.body.front()).base, "v4");
}

TEST(ParserExpression, ForgetsStageTypesInTheNextStage) {
  EXPECT_EQ(parse_dump("#pragma QEL stage(vertex)\ntypedef float f1;\n#pragma QEL stage(fragment)\nf1 b;\n"),
            "error: x.glsl:4: Parse error at 'f1': expected a global declaration");
}

}  // namespace

}  // namespace parser_expression_test
}  // namespace
