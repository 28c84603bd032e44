/*
 * Checks how a full resolve links function calls to declarations. It covers overload choice, calls
 * of type names as constructors, forward declarations tied to their definition, and a definition
 * replaced with and without the virtual and override keywords. Each test builds a stage with
 * PreparedStage, runs resolve with RESOLVE_ALL and then reads the links left on the call or on the
 * declarations, together with the stage's diagnostics.
 */
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/function_resolver.h"
#include "gl/glsl/resolve.h"
#include "resolve_helpers.h"

namespace {
namespace function_resolver_test {

using namespace Qel::GL::SL;

namespace {

// The reference dynamic_cast throws std::bad_cast when the last expression is not a call, so a
// wrong tree ends the test with an exception instead of bad memory access.
FunctionCall &last_call(Stage &stage) {
  return dynamic_cast<FunctionCall &>(QelTest::last_expression(stage));
}

struct OverloadCase {
  const char *functions;
  // The expression placed as the only statement of main.
  const char *call;
  // The signature of the linked declaration; empty when the call stays unlinked.
  const char *linked;
};

// Rows in order: an int argument picks the exact int overload over float. With float and uint
// overloads neither matches exactly, so the call stays unlinked. A single float overload takes the
// int after conversion. A float argument is not converted to int. Mixed arguments link to the one
// candidate. A user function named imageSize(float) does not capture a call with the image2D
// uniform, which links to the (image2D) declaration.
const OverloadCase overload_cases[] = {
    {"float g(float x) { return x; }\nfloat g(int x) { return 1.0; }\n", "g(1)", "(int)"},
    {"float g(float x) { return x; }\nfloat g(uint x) { return 1.0; }\n", "g(1)", ""},
    {"float g(float x) { return x; }\n", "g(1)", "(float)"},
    {"float g(int x) { return 1.0; }\n", "g(1.0)", ""},
    {"float g(float x, vec2 y) { return x; }\n", "g(1, vec2(1.0))", "(float,vec2)"},
    {"float imageSize(float x) { return x; }\n", "imageSize(img)", "(image2D)"},
};

TEST(FunctionResolver, PrefersTheExactMatchAndRefusesAmbiguity) {
  for (const OverloadCase &c : overload_cases) {
    // The image uniform is declared in every row so the imageSize row has an argument of type
    // image2D.
    QelTest::PreparedStage prepared(std::string("#pragma QEL stage(fragment)\n"
                                                "layout(rgba8) uniform image2D img;\n") +
                                        c.functions + "void main() { " + c.call + "; }\n",
                                    Stage::FRAGMENT);
    resolve(prepared.stage(), RESOLVE_ALL);
    FunctionCall &call = last_call(prepared.stage());
    // An unlinked call is compared as the empty signature, matching the rows that expect "".
    EXPECT_EQ(call.declaration ? call.declaration->signature : "", c.linked) << c.functions << c.call;
  }
}

TEST(FunctionResolver, MarksCallsOfTypeNamesAsConstructors) {
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nvoid main() { (vec3(1.0)); }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  FunctionCall &call = last_call(prepared.stage());
  // A call of a type name is flagged as a constructor and links to no declaration.
  EXPECT_TRUE(call.constructor);
  EXPECT_EQ(call.declaration, nullptr);
}

TEST(FunctionResolver, LinksAForwardDeclarationToItsDefinition) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(vertex)\nfloat h(float x);\nvoid main() { h(1.0); }\nfloat h(float x) { return x; }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  auto &body = prepared.stage().content.body;
  auto &definition = dynamic_cast<FunctionDeclaration &>(*body.back());
  // The body ends with the forward declaration, then main, then the definition, so they are found
  // by counting back from the end.
  auto &forward = dynamic_cast<FunctionDeclaration &>(**std::prev(body.end(), 3));
  auto &main = dynamic_cast<FunctionDeclaration &>(**std::prev(body.end(), 2));
  auto &call = dynamic_cast<FunctionCall &>(*dynamic_cast<ExpressionStatement &>(*main.body.body.back()).expression);
  // The forward declaration and the definition both point at the definition.
  EXPECT_EQ(forward.definition, &definition);
  EXPECT_EQ(definition.definition, &definition);
  // The call links to the declaration seen first, the forward one, while the stage's function
  // table maps the signature to the definition.
  EXPECT_EQ(call.declaration, &forward);
  EXPECT_EQ(prepared.stage().functions.at("h(float)"), &definition);
}

TEST(FunctionResolver, WarnsOnceWhenADefinitionIsReplacedWithoutTheKeywords) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(vertex)\nfloat f(float x) { return x; }\nfloat f(float x) { return 2.0 * x; }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  auto &body = prepared.stage().content.body;
  auto &second = dynamic_cast<FunctionDeclaration &>(*body.back());
  auto &first = dynamic_cast<FunctionDeclaration &>(**std::prev(body.end(), 2));
  // The first definition is tied to the second, which replaces it, and its own body is emptied.
  EXPECT_EQ(first.definition, &second);
  EXPECT_TRUE(first.body.body.empty());
  const auto &diagnostics = prepared.stage().diagnostics;
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics[0].severity, Diagnostic::WARN);
  EXPECT_EQ(diagnostics[0].line, 3u);
  EXPECT_EQ(diagnostics[0].message, "Overriding function 'f(float)' without the override keyword is deprecated");
  EXPECT_EQ(diagnostics[1].message, "Overriding function 'f(float)' not declared as virtual is deprecated");
  // A second run of the resolver finds nothing to change and adds no diagnostic, so each
  // replacement warns only once.
  EXPECT_FALSE(FunctionResolver().apply(prepared.stage()));
  EXPECT_EQ(diagnostics.size(), 2u);
}

TEST(FunctionResolver, AcceptsAReplacementWithTheKeywords) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(vertex)\nvirtual float f(float x) { return x; }\n"
      "float f(float x) override { return 2.0 * x; }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  // Marking the first definition virtual and the second override removes both warnings.
  EXPECT_TRUE(prepared.stage().diagnostics.empty());
}

}  // namespace

}  // namespace function_resolver_test
}  // namespace
