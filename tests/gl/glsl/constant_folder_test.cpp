#include "gl/glsl/constant_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimize_helpers.h"

namespace {
namespace constant_folder_test {

using namespace Qel::GL::SL;

namespace {

// A fragment stage whose main ends in "r = <expression>;" with r of the given type, and
// a few variables the expression may read.
std::string stage_with(const std::string &type, const std::string &expression) {
  return "#pragma QEL stage(fragment)\nuniform float f; uniform int n;\n"
         "void main() { " + type + " r; r = " + expression + "; }\n";
}

std::string folded(const std::string &type, const std::string &expression) {
  QelTest::ResolvedStage s(stage_with(type, expression));
  ConstantFolder().apply(s.stage());
  auto &assignment = dynamic_cast<Assignment &>(QelTest::last_expression(s.stage()));
  return QelTest::resolved_text(*assignment.right);
}

struct FoldCase {
  const char *type;
  const char *expression;
  const char *want;
};

// The literal texts of the folding rules, as the rules state them.
const FoldCase fold_cases[] = {
    {"int", "(2 * 3) + 1", "7"},
    {"float", "1.5 * 2.0", "3.0"},
    // The shortest text that reads back as the same float: 0.1f + 0.2f is 0.3f.
    {"float", "0.1 + 0.2", "0.3"},
    {"float", "10.0 + 0.00001049041748046875", "10.0000105"},
    {"float", "1.0 / 3.0", "0.33333334"},
    {"float", "1e5 * 1e5", "1e+10"},
    {"uint", "2u * 3u", "6u"},
    {"int", "-1", "-1"},
    {"float", "float(2)", "2.0"},
    {"int", "int(2.7)", "2"},
    {"int", "int(-2.7)", "-2"},
    {"bool", "bool(0.0)", "false"},
    {"bool", "bool(-0.0)", "false"},
    {"bool", "!(1 < 2)", "false"},
    {"int", "1 << 33", "2"},
    {"int", "-8 >> 1", "-4"},
    {"uint", "4294967288u >> 1u", "2147483644u"},
    // A shift keeps the type of its left operand, whatever the count's signedness.
    {"int", "-8 >> 1u", "-4"},
    {"uint", "4294967288u >> 1", "2147483644u"},
    {"int", "1 << 31u", "(-2147483647-1)"},
    {"int", "-7 % 3", "-1"},
    {"int", "-7 / 2", "-3"},
    // The lowest int is written so that it reads back: 2147483648 alone is no int.
    {"int", "2147483647 + 1", "(-2147483647-1)"},
    {"uint", "0u - 1u", "4294967295u"},
    {"uint", "-1u", "4294967295u"},
    {"int", "~0", "-1"},
    {"bool", "true ^^ true", "false"},
    {"bool", "1.0 != 1.0", "false"},
    // Negative zero keeps its sign, which a later division would see.
    {"float", "-0.0", "-0.0"},
    // A constant operand of a variable expression folds on its own.
    {"float", "f * (2.0 * 3.0)", "(f * 6.0)"},
    // Operands of different types, and bools, are not combined by these rules.
    {"bool", "true == true", "(true == true)"},
    // Results without a defined or finite value stay as written.
    {"int", "n / 0", "(n / 0)"},
    {"int", "7 / 0", "(7 / 0)"},
    {"int", "7 % 0", "(7 % 0)"},
    {"int", "(-2147483647 - 1) / -1", "((-2147483647-1) / -1)"},
    {"float", "1.0 / 0.0", "(1.0 / 0.0)"},
    {"float", "(1.0 / 0.0) * 0.0", "((1.0 / 0.0) * 0.0)"},
    {"int", "int(3e9)", "int(3e9)"},
    {"uint", "uint(-1.0)", "uint(-1.0)"},
    {"uint", "uint(5e9)", "uint(5e9)"},
    // Vector constructors and calls are not folded.
    {"float", "length(vec2(3.0, 4.0))", "length(vec2(3.0, 4.0))"},
};

TEST(ConstantFolder, FoldsToTheRulesLiteralTexts) {
  for (const FoldCase &c : fold_cases)
    EXPECT_EQ(folded(c.type, c.expression), c.want) << c.expression;
}

TEST(ConstantFolder, LeavesAnIntPlusAFloatAlone) {
  // Unresolved, so no conversion stands between the two literals.
  QelTest::PreparedStage s(stage_with("float", "1 + 1.5"), Stage::FRAGMENT);
  EXPECT_FALSE(ConstantFolder().apply(s.stage()));
  auto &assignment = dynamic_cast<Assignment &>(QelTest::last_expression(s.stage()));
  EXPECT_EQ(QelTest::resolved_text(*assignment.right), "(1 + 1.5)");
}

TEST(ConstantFolder, ReportsAChangeOnlyOnTheFirstRun) {
  QelTest::ResolvedStage s(stage_with("float", "(1.5 * 2.0) + f * -(1.0 / 4.0)"));
  EXPECT_TRUE(ConstantFolder().apply(s.stage()));
  s.resolve();
  const std::string once = s.dump();
  EXPECT_FALSE(ConstantFolder().apply(s.stage()));
  EXPECT_EQ(s.dump(), once);
}

TEST(ConstantFolder, GivesALoopThatNeverRunsTheConditionFalse) {
  const char *source =
      "#pragma QEL stage(fragment)\nout vec4 c;\n"
      "void main() { for (int i = 0; i < 0; ++i) c = vec4(i); for (int j = 0; j < 4; ++j) c += vec4(j); }\n";
  QelTest::ResolvedStage s(source);
  // Only the condition changed: that alone does not count as a fold.
  EXPECT_FALSE(ConstantFolder().apply(s.stage()));
  auto &main = dynamic_cast<FunctionDeclaration &>(*s.stage().content.body.back());
  auto &never = dynamic_cast<Iteration &>(*main.body.body.front());
  auto &counting = dynamic_cast<Iteration &>(*main.body.body.back());
  auto *condition = dynamic_cast<Literal *>(never.condition.get());
  ASSERT_TRUE(condition);
  EXPECT_EQ(condition->token, "false");
  EXPECT_FALSE(condition->value.value<bool>());
  EXPECT_EQ(QelTest::resolved_text(*counting.condition), "(j < 4)");
}

}  // namespace

}  // namespace constant_folder_test
}  // namespace
