/*
 * Tests the resolver's typing of expressions and its rewriting of constructors. Each table row is
 * put as a statement into main after shared global declarations and resolved with RESOLVE_ALL, and
 * the resolved type and text of the stage's last expression are compared with the row, an empty
 * type meaning it stays untyped. The typing rows not flagged as differing are also handed to
 * glslangValidator, which must accept each typed row and refuse each untyped one. Two more tests
 * follow a constructor that narrows a matrix: its argument goes through a temporary _temp declared
 * ahead of the statement, or ahead of a loop whose header holds it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gl/glsl/resolve.h"
#include "resolve_helpers.h"
#include "tests/support/scratch_dir.h"

namespace {
namespace expression_resolver_test {

using namespace Qel::GL::SL;

namespace {

// Globals of every type the rows use, with P for the struct constructor rows; each generated
// shader declares them before main.
const char declarations[] =
    "int i; uint u; float f; bool b;\n"
    "vec2 v2; vec3 v3; vec4 v4; ivec2 iv2; ivec3 iv3; uvec3 uv3;\n"
    "mat2 m2; mat4 m4; mat3x2 m32;\n"
    "struct P { float x; int n; };\n";

// Where the typing knowingly differs from GLSL, the row says so and is not handed to
// glslangValidator.
struct TypingCase {
  const char *expression;
  // Empty: the expression stays untyped.
  const char *type;
  // The expression after resolution, conversions made explicit.
  const char *resolved;
  // Set where GLSL types the expression otherwise; such rows are left out of the glslang
  // comparison only.
  bool differs_from_glsl = false;
};

// Reading the rows: "i + f" mixes int and float, so i is wrapped as float(i) and the sum is a
// float. "uv3 >> 2" keeps its left operand's type uvec3 and widens the int count to ivec3(2),
// while "iv3 << uv3" keeps a vector count of matching size; "i << iv3" and "iv3 << iv2" stay
// untyped.
const TypingCase typing_cases[] = {
    {"i + f", "float", "(float(i) + f)"},
    {"u + i", "uint", "(u + uint(i))"},
    {"f - b", "", "(f - b)"},
    {"v3 * f", "vec3", "(v3 * f)"},
    {"i * v3", "vec3", "(float(i) * v3)"},
    {"iv3 + f", "vec3", "(vec3(iv3) + f)"},
    {"v3 + v2", "", "(v3 + v2)"},
    {"v4 * m4", "vec4", "(v4 * m4)"},
    {"m32 * v3", "vec2", "(m32 * v3)"},
    {"m2 * v3", "", "(m2 * v3)"},
    {"m4 * m4", "mat4", "(m4 * m4)"},
    {"f * m2", "mat2", "(f * m2)"},
    {"iv3 << i", "ivec3", "(iv3 << ivec3(i))"},
    {"i << iv3", "", "(i << iv3)"},
    // A shift has its left operand's type and takes an int or uint count as it is.
    {"uv3 >> 2", "uvec3", "(uv3 >> ivec3(2))"},
    {"i >> u", "int", "(i >> u)"},
    {"u << i", "uint", "(u << i)"},
    {"iv3 << uv3", "ivec3", "(iv3 << uv3)"},
    {"iv3 <<= 4u", "ivec3", "(iv3 <<= uvec3(4u))"},
    {"i >>= u", "int", "(i >>= u)"},
    {"u <<= i", "uint", "(u <<= i)"},
    {"iv3 << iv2", "", "(iv3 << iv2)"},
    {"f << i", "", "(f << i)"},
    {"i += f", "", "(i += f)"},
    {"f += i", "float", "(f += float(i))"},
    {"v3 *= f", "vec3", "(v3 *= f)"},
    {"i % 3", "int", "(i % 3)"},
    {"i %= 3", "int", "(i %= 3)"},
    {"u & i", "uint", "(u & uint(i))"},
    {"u |= 1", "uint", "(u |= uint(1))"},
    {"i == f", "bool", "(float(i) == f)"},
    {"v3 == v3", "bool", "(v3 == v3)"},
    {"i < u", "bool", "(uint(i) < u)"},
    {"b && b", "bool", "(b && b)"},
    {"b ^^ i", "", "(b ^^ i)"},
    {"b ? i : f", "float", "(b ? float(i) : f)"},
    {"i ? i : f", "", "(i ? i : f)"},
    {"-iv2", "ivec2", "(-iv2)"},
    {"!b", "bool", "(!b)"},
    {"!i", "", "(!i)"},
    {"~u", "uint", "(~u)"},
    {"v2 = iv2", "vec2", "(v2 = vec2(iv2))"},
    {"iv2 = v2", "", "(iv2 = v2)"},
    {"v3[1]", "float", "v3[1]"},
    {"m4[i]", "vec4", "m4[i]"},
    {"v3.zx", "vec2", "v3.zx"},
    {"iv2 % iv2", "", "(iv2 % iv2)", true},
    {"iv2 & iv2", "", "(iv2 & iv2)", true},
    {"~iv2", "", "(~iv2)", true},
    {"v3 < v3", "bool", "(v3 < v3)", true},
};

// For "i + f" this gives the declarations followed by void main() { i + f; } and a newline.
std::string source_of(const std::string &body) {
  return std::string(declarations) + "void main() { " + body + "; }\n";
}

TEST(ExpressionResolver, TypesOperatorsAndMakesConversionsExplicit) {
  for (const TypingCase &c : typing_cases) {
    QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\n" + source_of(c.expression));
    resolve(prepared.stage(), RESOLVE_ALL);
    Expression &expression = QelTest::last_expression(prepared.stage());
    // An untyped expression reads as the empty string here, matching the empty type of such a row.
    EXPECT_EQ(expression.type ? expression.type->name : "", c.type) << c.expression;
    EXPECT_EQ(QelTest::resolved_text(expression), c.resolved) << c.expression;
  }
}

// Whether glslangValidator accepts each shader; it stops at a shader's first error, so
// every refused row needs its own shader. They run side by side.
std::vector<bool> glslang_accepts(const std::vector<std::string> &shaders) {
  // Each call writes into its own scratch directory: row<i>.vert holds shader i and row<i>.vert.rc
  // its exit status.
  QelTest::ScratchDir dir;
  std::string command;
  for (std::size_t i = 0; i < shaders.size(); ++i) {
    std::string path = dir / ("row" + std::to_string(i) + ".vert");
    QelTest::write_bytes(path, shaders[i]);
    // Each validator runs in a background subshell that echoes its exit status into the .rc file;
    // the validator's output is discarded, as only the status is read.
    command += "(glslangValidator " + path + " > /dev/null 2>&1; echo $? > " + path + ".rc) & ";
  }
  // wait blocks until every background run has finished, so each .rc file exists before it is read
  // below.
  command += "wait";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<bool> accepted;
  for (std::size_t i = 0; i < shaders.size(); ++i)
    accepted.push_back(QelTest::read_bytes(dir / ("row" + std::to_string(i) + ".vert.rc")) == "0\n");
  return accepted;
}

// A typed row initialises a variable of the type found here and must compile; an untyped
// row must be refused.
TEST(ExpressionResolver, TypingAgreesWithGlslang) {
  std::vector<const TypingCase *> rows;
  std::vector<std::string> shaders;
  for (const TypingCase &c : typing_cases) {
    if (c.differs_from_glsl)
      continue;
    // A typed row becomes a declaration such as float r = (i + f), which glslang must compile; an
    // untyped row stays a bare expression statement, which glslang must refuse.
    std::string statement = *c.type ? std::string(c.type) + " r = (" + c.expression + ")" : c.expression;
    shaders.push_back("#version 460\n" + source_of(statement));
    // rows and shaders grow together, so index i names the same row in both and in the results.
    rows.push_back(&c);
  }
  std::vector<bool> accepted = glslang_accepts(shaders);
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(accepted[i], *rows[i]->type != 0) << rows[i]->expression;
}

struct ConstructorCase {
  const char *expression;
  const char *type;
  const char *resolved;
};

// Reading the rows: "float(v4)" and "vec2(v4)" keep only the leading components through a swizzle,
// "mat2(1, 2, 3, 4)" groups the scalars into column vectors with each int converted, and
// "mat2(m4)" reads the first two columns of the temporary _temp; a mat2 from v3 and f, or from a
// lone v4, stays untyped.
const ConstructorCase constructor_cases[] = {
    {"float(v4)", "float", "float(v4.x)"},
    {"vec2(v4)", "vec2", "vec2(v4.xy)"},
    {"vec4(v4)", "vec4", "vec4(v4)"},
    {"vec3(1)", "vec3", "vec3(float(1))"},
    {"vec3(1, 2)", "", "vec3(1, 2)"},
    {"vec2(1, 2, 3)", "", "vec2(1, 2, 3)"},
    {"vec3(v2, 1)", "vec3", "vec3(v2, float(1))"},
    {"bool(f)", "bool", "bool(f)"},
    {"bool(b, b)", "", "bool(b, b)"},
    {"mat2(m4)", "mat2", "mat2(_temp[0].xy, _temp[1].xy)"},
    {"mat4(m4)", "mat4", "mat4(m4)"},
    {"mat2(1, 2, 3, 4)", "mat2", "mat2(vec2(float(1), float(2)), vec2(float(3), float(4)))"},
    {"mat2(v2, v2)", "mat2", "mat2(v2, v2)"},
    {"mat2(v3, f)", "", "mat2(v3, f)"},
    {"mat2(v4)", "", "mat2(v4)"},
    {"mat2(1.0)", "mat2", "mat2(1.0)"},
    {"mat2(f, v2, f)", "", "mat2(f, v2, f)"},
    {"P(f, i)", "P", "P(f, i)"},
    {"P(i, i)", "", "P(i, i)"},
};

TEST(ExpressionResolver, BringsConstructorsIntoTheirEmittedForms) {
  for (const ConstructorCase &c : constructor_cases) {
    // Bracketed, or a statement starting with a type name would be a declaration.
    QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\n" + source_of(std::string("(") + c.expression + ")"));
    resolve(prepared.stage(), RESOLVE_ALL);
    Expression &expression = QelTest::last_expression(prepared.stage());
    EXPECT_EQ(expression.type ? expression.type->name : "", c.type) << c.expression;
    EXPECT_EQ(QelTest::resolved_text(expression), c.resolved) << c.expression;
  }
}

}  // namespace

namespace {

// The loop's body is the block being walked in its header; the temporary goes in front
// of the loop, once.
TEST(ExpressionResolver, DeclaresATemporaryOfALoopHeaderInFrontOfTheLoop) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(vertex)\nmat4 m4;\n"
      "void main() { for (mat2 r = mat2(m4); r[0].x < 1.0; r[0].x += 1.0) { } }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  // main is the stage's last top-level declaration; its body must hold exactly the temporary
  // followed by the loop, so the temporary is declared once, outside the header.
  auto &main = dynamic_cast<FunctionDeclaration &>(*prepared.stage().content.body.back());
  ASSERT_EQ(main.body.body.size(), 2u);
  auto &temporary = dynamic_cast<VariableDeclaration &>(*main.body.body.front());
  EXPECT_EQ(temporary.name, "_temp");
  EXPECT_EQ(temporary.type_declaration->name, "mat4");
  auto &loop = dynamic_cast<Iteration &>(*main.body.body.back());
  auto &init = dynamic_cast<VariableDeclaration &>(*loop.init_statement);
  EXPECT_EQ(QelTest::resolved_text(*init.init_expression), "mat2(_temp[0].xy, _temp[1].xy)");
  EXPECT_EQ(init.init_expression->type->name, "mat2");
}

}  // namespace

namespace {

TEST(ExpressionResolver, ReadsTheColumnsOfATemporaryForASmallerMatrix) {
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nvoid main() { mat4 m; mat2 r = mat2(m); }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  // The dump shows _temp declared first in main's block, then given m's value right after m's
  // declaration and before r, whose constructor indexes _temp with 0 and 1 and keeps .xy of each
  // column.
  EXPECT_EQ(prepared.dump(),
            "Stage: vertex\n"
            "├╴Version: 0.00\n"
            "└╴<generated> Block (inline)\n"
            "  └╴<1:2> %1 void main()\n"
            "    ├╴Return type: %2 void\n"
            "    └╴<generated> Block {}\n"
            "      ├╴Variable: %3 mat4 _temp\n"
            "      ├╴Variable: %4 mat4 m\n"
            "      ├╴Variable: %5 mat2 r\n"
            "      ├╴<1:2> %4 mat4 m\n"
            "      │ └╴Type: %6 mat4\n"
            "      ├╴<generated> %3 mat4 _temp\n"
            "      │ ├╴Type: %6 mat4\n"
            "      │ └╴<1:2> %4 m -> mat4\n"
            "      └╴<1:2> %5 mat2 r\n"
            "        ├╴Type: %7 mat2\n"
            "        └╴<1:2> Function call: mat2 (constructor) -> mat2\n"
            "          ├╴<generated> Swizzle: .xy -> vec2\n"
            "          │ └╴<generated> Binary: [] -> vec4\n"
            "          │   ├╴<generated> %3 _temp -> mat4\n"
            "          │   └╴<generated> Literal: 0 -> int\n"
            "          └╴<generated> Swizzle: .xy -> vec2\n"
            "            └╴<generated> Binary: [] -> vec4\n"
            "              ├╴<generated> %3 _temp -> mat4\n"
            "              └╴<generated> Literal: 1 -> int\n");
}

}  // namespace

}  // namespace expression_resolver_test
}  // namespace
