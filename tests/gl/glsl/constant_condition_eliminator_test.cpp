#include "gl/glsl/constant_condition_eliminator.h"

#include <gtest/gtest.h>

#include <string>

#include "optimize_helpers.h"

namespace {
namespace constant_condition_eliminator_test {

using namespace Qel::GL::SL;

namespace {

std::string source_with(const std::string &body) {
  return "#pragma QEL stage(fragment)\nout vec4 c; uniform bool u; int a[2];\n"
         "int f() { return 1; }\nvoid main() { " + body + " }\n";
}

struct EliminateCase {
  const char *body;
  bool changed;
  // The body of main the rules leave, written by hand; null when it stays as it is.
  const char *want;
};

const EliminateCase eliminate_cases[] = {
    {"if (true) { c = vec4(1.0); c.x = 2.0; }", true, "c = vec4(1.0); c.x = 2.0;"},
    {"if (false) c = vec4(1.0);", true, ""},
    {"if (false) c = vec4(1.0); else c = vec4(2.0);", true, "c = vec4(2.0);"},
    {"for (int i = 0; false; ++i) c = vec4(1.0);", true, ""},
    {"for (; true; ) { }", true, ""},
    {"for (; true; ) c = vec4(1.0);", false, nullptr},
    // Counting a variable of the loop's own does nothing outside it.
    {"for (int i = 0; i < 4; ++i) { }", true, ""},
    {"int k; for (k = 0; k < 4; ++k) { }", false, nullptr},
    {"for (int i = 0; i < 2; a[i]++) { }", false, nullptr},
    {"if (f() == 1) { }", false, nullptr},
    {"if (u) { } else { }", true, ""},
    // A write in a condition counts even to a variable of the enclosing block.
    {"int k; if ((k = 5) == 5) { }", false, nullptr},
    {"int k; if (u) { k++; }", false, nullptr},
    // A constructor is no outside effect.
    {"if (c == vec4(0.0)) { }", true, ""},
    // A ternary on a literal is replaced without counting as a change.
    {"c = u ? vec4(1.0) : vec4(2.0);", false, nullptr},
    {"c = true ? vec4(1.0) : vec4(2.0);", false, "c = vec4(1.0);"},
    {"c = false ? vec4(1.0) : (true ? vec4(2.0) : vec4(3.0));", false, "c = vec4(2.0);"},
    // A moved declaration that meets its name in the enclosing block is renamed.
    {"int x = 0; if (true) { int x = 1; c = vec4(float(x)); } c += vec4(float(x));", true,
     "int x = 0; int x_1 = 1; c = vec4(float(x_1)); c += vec4(float(x));"},
};

TEST(ConstantConditionEliminator, ResolvesLiteralConditionsAndDropsEmptyControlFlow) {
  for (const EliminateCase &c : eliminate_cases) {
    QelTest::ResolvedStage s(source_with(c.body));
    EXPECT_EQ(ConstantConditionEliminator().apply(s.stage()), c.changed) << c.body;
    s.resolve();
    QelTest::ExpectedStage want(source_with(c.want ? c.want : c.body));
    EXPECT_EQ(s.function_dump(), want.function_dump()) << c.body;
  }
}

TEST(ConstantConditionEliminator, LeavesRenamedCodeBoundToItsDeclarations) {
  QelTest::ResolvedStage s(source_with("int x = 0; if (true) { int x = 1; c = vec4(float(x)); } c += vec4(float(x));"));
  ConstantConditionEliminator().apply(s.stage());
  s.resolve();
  auto &main = dynamic_cast<FunctionDeclaration &>(*s.stage().content.body.back());
  auto statement = main.body.body.begin();
  auto *outer = dynamic_cast<VariableDeclaration *>(statement->get());
  auto *moved = dynamic_cast<VariableDeclaration *>((++statement)->get());
  ASSERT_TRUE(outer && moved);
  EXPECT_EQ(main.body.variables.at("x"), outer);
  EXPECT_EQ(main.body.variables.at("x_1"), moved);
}

}  // namespace

}  // namespace constant_condition_eliminator_test
}  // namespace
