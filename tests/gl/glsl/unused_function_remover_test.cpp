#include "gl/glsl/unused_function_remover.h"

#include <gtest/gtest.h>

#include <string>

#include "optimize_helpers.h"

namespace {
namespace unused_function_remover_test {

using namespace Qel::GL::SL;

namespace {

std::string source_with(const std::string &functions) {
  return "#pragma QEL stage(fragment)\nout float c;\n" + functions + "\n";
}

struct FunctionCase {
  const char *functions;
  // What the rules leave, written by hand.
  const char *want;
};

const FunctionCase function_cases[] = {
    {"float g() { return 1.0; } void main() { c = 1.0; }", "void main() { c = 1.0; }"},
    {"float g() { return 1.0; } void main() { c = g(); }", "float g() { return 1.0; } void main() { c = g(); }"},
    // A prototype called before its definition keeps both.
    {"float g(); void main() { c = g(); } float g() { return 1.0; }",
     "float g(); void main() { c = g(); } float g() { return 1.0; }"},
    // Calling only itself keeps nothing alive.
    {"float g(float x) { return g(x); } void main() { c = 1.0; }", "void main() { c = 1.0; }"},
    // An empty main goes like any uncalled function.
    {"void main() { }", ""},
};

TEST(UnusedFunctionRemover, DeletesWhatNothingCalls) {
  for (const FunctionCase &c : function_cases) {
    QelTest::ResolvedStage s(source_with(c.functions));
    // The built-in functions nothing calls go as well, so every run changes something.
    EXPECT_TRUE(UnusedFunctionRemover().apply(s.stage())) << c.functions;
    EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source_with(c.want)).dump()) << c.functions;
  }
}

TEST(UnusedFunctionRemover, DeletesAFunctionCalledOnlyByADeletedOneARunLater) {
  QelTest::ResolvedStage s(source_with("float h() { return 2.0; } float g() { return h(); } void main() { c = 1.0; }"));
  EXPECT_TRUE(UnusedFunctionRemover().apply(s.stage()));
  EXPECT_NE(s.function_dump("h"), "none");
  EXPECT_EQ(s.function_dump("g"), "none");
  s.resolve();
  EXPECT_TRUE(UnusedFunctionRemover().apply(s.stage()));
  EXPECT_EQ(s.function_dump("h"), "none");
  EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source_with("void main() { c = 1.0; }")).dump());
  s.resolve();
  EXPECT_FALSE(UnusedFunctionRemover().apply(s.stage()));
}

}  // namespace

}  // namespace unused_function_remover_test
}  // namespace
