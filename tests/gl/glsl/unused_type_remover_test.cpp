#include "gl/glsl/unused_type_remover.h"

#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/unused_function_remover.h"
#include "gl/glsl/unused_variable_remover.h"
#include "optimize_helpers.h"

namespace {
namespace unused_type_remover_test {

using namespace Qel::GL::SL;

namespace {

std::string source_with(const std::string &declarations) {
  return "#pragma QEL stage(fragment)\n" + declarations + "\n";
}

struct TypeCase {
  const char *declarations;
  // What the rules leave, written by hand.
  const char *want;
};

const TypeCase type_cases[] = {
    {"struct S { float a; }; void main() { }", "void main() { }"},
    {"struct S { float a; }; S s; void main() { }", "struct S { float a; }; S s; void main() { }"},
    // A member's type and a return type are uses.
    {"struct S { float a; }; struct T { S s; }; T t; void main() { }",
     "struct S { float a; }; struct T { S s; }; T t; void main() { }"},
    {"struct S { float a; }; S f(); void main() { }", "struct S { float a; }; S f(); void main() { }"},
    // So is an expression's type: the constructor's here.
    {"struct S { float a; }; out float c; void main() { c = S(1.0).a; }",
     "struct S { float a; }; out float c; void main() { c = S(1.0).a; }"},
};

TEST(UnusedTypeRemover, DeletesTypesNothingUses) {
  for (const TypeCase &c : type_cases) {
    QelTest::ResolvedStage s(source_with(c.declarations));
    UnusedTypeRemover().apply(s.stage());
    EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source_with(c.want)).dump()) << c.declarations;
  }
}

TEST(UnusedTypeRemover, DeletesAStructOfADeletedVariableTheRoundAfter) {
  QelTest::ResolvedStage s(source_with("struct S { float a; }; S s; void main() { }"));
  // The variable goes after this round's type removal has seen it.
  UnusedTypeRemover().apply(s.stage());
  EXPECT_TRUE(UnusedVariableRemover().apply(s.stage()));
  s.resolve();
  EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source_with("struct S { float a; }; void main() { }")).dump());
  EXPECT_TRUE(UnusedTypeRemover().apply(s.stage()));
  EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source_with("void main() { }")).dump());
}

TEST(UnusedTypeRemover, KeepsTheScalarsOfUsedVectorsAndDropsTheRest) {
  QelTest::ResolvedStage s(source_with("uniform vec3 v; out vec3 c; void main() { c = v; }"));
  // Without the built-in functions and variables nothing uses, whose types are most types.
  UnusedFunctionRemover().apply(s.stage());
  UnusedVariableRemover().apply(s.stage());
  s.resolve();
  for (int round = 0; UnusedTypeRemover().apply(s.stage()); ++round) {
    ASSERT_LT(round, 10);
    s.resolve();
  }
  EXPECT_TRUE(s.stage().types.count("vec3"));
  EXPECT_TRUE(s.stage().types.count("float"));
  EXPECT_FALSE(s.stage().types.count("mat4"));
  EXPECT_FALSE(s.stage().types.count("sampler2D"));
}

}  // namespace

}  // namespace unused_type_remover_test
}  // namespace
