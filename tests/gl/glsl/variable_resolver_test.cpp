/*
 * Tests VariableResolver through a full resolve pass over stages that the resolve helpers parse.
 * Each test parses a snippet, resolves it, picks out a node by its position or name and checks
 * what the pass recorded there. The cases cover: the target of an assignment (its declaration,
 * access chain and whether it reads itself), which names get linked and which component accesses
 * become swizzles, the scope seen by an initialiser, redeclared built-ins and unsized arrays
 * merging into one declaration, and how interface blocks are registered.
 */
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/resolve.h"
#include "gl/glsl/variable_resolver.h"
#include "resolve_helpers.h"

namespace {
namespace variable_resolver_test {

using namespace Qel::GL::SL;

namespace {

// Only top-level statements are counted, which is enough to show that a redeclaration was merged
// rather than kept as a second declaration.
std::size_t count_named(Stage &stage, const std::string &name) {
  std::size_t count = 0;
  for (auto &statement : stage.content.body)
    if (auto variable = dynamic_cast<VariableDeclaration *>(statement.get()))
      count += variable->name == name;
  return count;
}

Assignment &last_assignment(Stage &stage) {
  // A dynamic_cast to a reference throws std::bad_cast if the last expression is not an
  // assignment.
  return dynamic_cast<Assignment &>(QelTest::last_expression(stage));
}

struct TargetCase {
  const char *body;
  const char *variable;
  // The access steps: kind bits and index.
  std::vector<std::uint8_t> chain;
  bool self_referencing;
};

// Member indices follow the order in S, so n is member 0 and m is member 1; the constant index in
// s[2] becomes ARRAY | 2. A read of v on the right, or a compound +=, makes the assignment
// self-referencing, but plain v = w does not. A conditional has no single target, so it has no
// declaration and an empty chain.
const TargetCase target_cases[] = {
    {"v.xz = vec2(1.0)", "v", {Assignment::Target::SWIZZLE | 0x5}, false},
    {"s[i].m = 1.0", "s", {Assignment::Target::ARRAY | 63, Assignment::Target::MEMBER | 1}, false},
    {"s[2].n = 1", "s", {Assignment::Target::ARRAY | 2, Assignment::Target::MEMBER | 0}, false},
    {"v = v * 2.0", "v", {}, true},
    {"v = w", "v", {}, false},
    {"v += w", "v", {}, true},
    {"(i > 0 ? v : w).x = 1.0", nullptr, {}, false},
};

TEST(VariableResolver, RecordsTheTargetOfAnAssignment) {
  for (const TargetCase &c : target_cases) {
    // Every body is placed after the same locals in main, so the names v, w, i and s always
    // resolve.
    QelTest::PreparedStage prepared(std::string("#pragma QEL stage(vertex)\n"
                                                "struct S { int n; float m; };\n"
                                                "void main() { vec4 v; vec4 w; int i; S s[3]; ") +
                                    c.body + "; }\n");
    resolve(prepared.stage(), RESOLVE_ALL);
    Assignment &assignment = last_assignment(prepared.stage());
    const Assignment::Target &target = assignment.target;
    // "(none)" lets a missing declaration and a null expected name be compared as equal strings.
    EXPECT_EQ(target.declaration ? target.declaration->name : "(none)", c.variable ? c.variable : "(none)") << c.body;
    EXPECT_EQ(std::vector<std::uint8_t>(target.chain, target.chain + target.chain_len), c.chain) << c.body;
    EXPECT_EQ(assignment.self_referencing, c.self_referencing) << c.body;
  }
}

struct LinkCase {
  const char *body;
  // The expression after the pass: component accesses become swizzles, bare members of
  // anonymous blocks member accesses.
  const char *resolved;
  bool linked;
};

// Traces: .x on the float f becomes a typed swizzle, but two components on a scalar do not. On the
// bool b, .x stays untyped. Five components exceed a vec4, while .rgb is a valid three-component
// swizzle. gl_Position becomes a member access on the out gl_PerVertex block. later is declared
// only after its use, so it is not linked.
const LinkCase link_cases[] = {
    {"f.x", "f.x", true},
    {"f.xy", "f.xy", false},
    {"b.x", "b.x", false},
    {"v.xyzwx", "v.xyzwx", false},
    {"v.rgb", "v.rgb", true},
    {"gl_Position", "out gl_PerVertex.gl_Position", true},
    {"later", "later", false},
};

TEST(VariableResolver, LinksNamesAndMakesSwizzlesAndBlockMembers) {
  for (const LinkCase &c : link_cases) {
    QelTest::PreparedStage prepared(std::string("#pragma QEL stage(vertex)\n"
                                                "void main() { float f; bool b; vec4 v; (") +
                                    c.body + "); float later; }\n");
    resolve(prepared.stage(), RESOLVE_ALL);
    auto &function = dynamic_cast<FunctionDeclaration &>(*prepared.stage().content.body.back());
    // The statement under test is second to last, just before the declaration of later.
    auto &statement = dynamic_cast<ExpressionStatement &>(**std::prev(function.body.body.end(), 2));
    EXPECT_EQ(QelTest::resolved_text(*statement.expression), c.resolved) << c.body;
    EXPECT_EQ(statement.expression->type != nullptr, c.linked) << c.body;
  }
}

TEST(VariableResolver, AnInitialiserSeesTheOuterDeclaration) {
  // The local x is not in scope inside its own initialiser, so x = x must read the global x.
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nfloat x;\nvoid main() { float x = x; }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  auto &function = dynamic_cast<FunctionDeclaration &>(*prepared.stage().content.body.back());
  auto &local = dynamic_cast<VariableDeclaration &>(*function.body.body.front());
  auto &reference = dynamic_cast<VariableReference &>(*local.init_expression);
  EXPECT_EQ(reference.declaration, QelTest::find_variable(prepared.stage(), "x"));
  EXPECT_NE(reference.declaration, &local);
}

TEST(VariableResolver, MergesARedeclaredBuiltinOutput) {
  QelTest::PreparedStage prepared("#pragma QEL stage(fragment)\nlayout(depth_greater) out float gl_FragDepth;\n",
                                  Stage::FRAGMENT);
  resolve(prepared.stage(), RESOLVE_ALL);
  VariableDeclaration *builtin = QelTest::find_variable(prepared.stage(), "gl_FragDepth");
  ASSERT_TRUE(builtin);
  EXPECT_EQ(count_named(prepared.stage(), "gl_FragDepth"), 1u);
  // The merged declaration is the built-in, with source 0, and it carries the layout from the
  // user's redeclaration.
  EXPECT_EQ(builtin->source, 0);
  ASSERT_TRUE(builtin->layout);
  ASSERT_EQ(builtin->layout->qualifiers.size(), 1u);
  EXPECT_EQ(builtin->layout->qualifiers[0].name, "depth_greater");
}

TEST(VariableResolver, GivesAnUnsizedArrayTheSizeOfItsRedeclaration) {
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nfloat a[];\nfloat a[4];\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  VariableDeclaration *first = QelTest::find_variable(prepared.stage(), "a");
  ASSERT_TRUE(first && first->array_size);
  // The first declaration takes the size 4 from the redeclaration, and the second declaration is
  // removed.
  EXPECT_EQ(QelTest::resolved_text(*first->array_size), "4");
  EXPECT_EQ(count_named(prepared.stage(), "a"), 1u);
}

TEST(VariableResolver, RegistersInterfaceBlocksByInterfaceAndName) {
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nuniform U { float x; } u;\nuniform V { float y; };\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  auto &blocks = prepared.stage().interface_blocks;
  // A named block is found under both "uniform U" and its instance name u, both pointing to one
  // entry; the anonymous block V is found only under "uniform V".
  EXPECT_EQ(blocks.count("uniform U"), 1u);
  EXPECT_EQ(blocks.count("u"), 1u);
  EXPECT_EQ(blocks.count("uniform V"), 1u);
  EXPECT_EQ(blocks.at("uniform U"), blocks.at("u"));
  // A second apply on the stage that was already resolved returns false.
  EXPECT_FALSE(VariableResolver().apply(prepared.stage()));
}

}  // namespace

}  // namespace variable_resolver_test
}  // namespace
