/*
 * Tests the basic contract of the syntax tree. visit must dispatch to the operation for the node's
 * own class. Default field values and enumeration codes must hold fixed values. A pair of linked
 * variable declarations must clear each other's link when one side is destroyed. The
 * linked-declaration tests run in a fixture that compares live heap bytes before and after each
 * test, so they also show that every node is freed.
 */
#include "gl/glsl/syntax.h"

#include "tests/core/heap_probe.h"
#include "tests/gl/glsl/syntax_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace syntax_test {

namespace {

using namespace Qel::GL::SL;
using Qel::RefPtr;
using QelTest::class_name;
using QelTest::make;

struct VisitCase {
  std::function<RefPtr<Node>()> make;
  const char *want;
};

// One entry per node class. class_name only works if each class dispatches to its own override.
const VisitCase visit_cases[] = {
    {make<Block>, "Block"},
    {make<Literal>, "Literal"},
    {make<VariableReference>, "VariableReference"},
    {make<MemberAccess>, "MemberAccess"},
    {make<Swizzle>, "Swizzle"},
    {make<UnaryExpression>, "UnaryExpression"},
    {make<BinaryExpression>, "BinaryExpression"},
    {make<Assignment>, "Assignment"},
    {make<TernaryExpression>, "TernaryExpression"},
    {make<FunctionCall>, "FunctionCall"},
    {make<ExpressionStatement>, "ExpressionStatement"},
    {make<Import>, "Import"},
    {make<Precision>, "Precision"},
    {make<Layout>, "Layout"},
    {make<InterfaceLayout>, "InterfaceLayout"},
    {make<BasicTypeDeclaration>, "BasicTypeDeclaration"},
    {make<ImageTypeDeclaration>, "ImageTypeDeclaration"},
    {make<StructDeclaration>, "StructDeclaration"},
    {make<VariableDeclaration>, "VariableDeclaration"},
    {make<FunctionDeclaration>, "FunctionDeclaration"},
    {make<Conditional>, "Conditional"},
    {make<Iteration>, "Iteration"},
    {make<Passthrough>, "Passthrough"},
    {make<Return>, "Return"},
    {make<Jump>, "Jump"},
};

TEST(NodeVisit, CallsTheOperationOfTheNodesOwnClass) {
  for (const auto &c : visit_cases)
    EXPECT_EQ(class_name(*c.make()), c.want);
}

// A visitor that overrides only the BinaryExpression operation must not see an Assignment through
// it. A plain BinaryExpression must reach it exactly once.
TEST(NodeVisit, AssignmentNeverFallsBackToTheBinaryExpressionOperation) {
  struct BinaryOnly : NodeVisitor {
    using NodeVisitor::visit;
    void visit(BinaryExpression &) override { ++binary_visits; }
    int binary_visits = 0;
  } visitor;
  Assignment assignment;
  assignment.visit(visitor);
  EXPECT_EQ(visitor.binary_visits, 0);
  BinaryExpression binary;
  binary.visit(visitor);
  EXPECT_EQ(visitor.binary_visits, 1);
}

TEST(NodeDefaults, MatchTheDocumentedStartingValues) {
  Jump jump;
  EXPECT_EQ(jump.source, 0);
  // Lines start at 1 and sources at 0, which is why the clone test uses 17 and 3.
  EXPECT_EQ(jump.line, 1u);
  MemberAccess access;
  EXPECT_EQ(access.index, -1);
  EXPECT_EQ(access.oper, nullptr);
  EXPECT_FALSE(access.lvalue);
  BasicTypeDeclaration basic;
  EXPECT_EQ(basic.kind, BasicTypeDeclaration::ALIAS);
  EXPECT_TRUE(basic.sign);
  EXPECT_EQ(ImageTypeDeclaration().dimensions, ImageTypeDeclaration::TWO);
  StructDeclaration strct;
  EXPECT_TRUE(strct.members.use_braces);
  EXPECT_EQ(strct.members.source, 0);
  EXPECT_EQ(strct.members.line, 1u);
  EXPECT_FALSE(Block().use_braces);
  EXPECT_FALSE(FunctionDeclaration().body.use_braces);
  Assignment assignment;
  EXPECT_EQ(assignment.target.declaration, nullptr);
  EXPECT_EQ(assignment.target.chain_len, 0);
  // The first 7 chain entries all start at 0.
  EXPECT_EQ(std::vector<int>(assignment.target.chain, assignment.target.chain + 7),
            std::vector<int>(7, 0));
}

// The numeric codes are part of the tree's interface: dumps and tables print them.
TEST(NodeEnumerations, HaveTheirDocumentedCodes) {
  const std::vector<unsigned> kinds = {BasicTypeDeclaration::ALIAS,  BasicTypeDeclaration::VOID,
                                       BasicTypeDeclaration::BOOL,   BasicTypeDeclaration::INT,
                                       BasicTypeDeclaration::FLOAT,  BasicTypeDeclaration::VECTOR,
                                       BasicTypeDeclaration::MATRIX, BasicTypeDeclaration::ARRAY};
  // The kinds run from 0 to 7 in the order listed.
  EXPECT_EQ(kinds, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7}));
  const std::vector<unsigned> dimensions = {ImageTypeDeclaration::ONE, ImageTypeDeclaration::TWO,
                                            ImageTypeDeclaration::THREE, ImageTypeDeclaration::CUBE};
  EXPECT_EQ(dimensions, (std::vector<unsigned>{1, 2, 3, 4}));
  const std::vector<unsigned> chain_types = {Assignment::Target::MEMBER, Assignment::Target::SWIZZLE,
                                             Assignment::Target::ARRAY};
  EXPECT_EQ(chain_types, (std::vector<unsigned>{0x40, 0x80, 0xC0}));
}

// Every node and count block a test makes is freed again when its last owner goes.
class LinkedDeclarations : public ::testing::Test {
protected:
  // Without a heap probe both hooks do nothing and only the link checks run.
  void SetUp() override {
    if (QelTest::heap_probe_available())
      heap_at_start = QelTest::live_heap_bytes();
  }
  void TearDown() override {
    if (QelTest::heap_probe_available()) {
      EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start);
    }
  }
  std::size_t heap_at_start = 0;
};

TEST_F(LinkedDeclarations, DestroyingEitherSideClearsThePartnersLink) {
  // Both directions are run, since either side of the pair may be destroyed first.
  for (bool destroy_output : {true, false}) {
    auto output = make<VariableDeclaration>();
    auto input = make<VariableDeclaration>();
    output->linked_declaration = input.get();
    input->linked_declaration = output.get();
    // References to the locals, so reset releases the owner that the loop is testing.
    RefPtr<VariableDeclaration> &gone = destroy_output ? output : input;
    RefPtr<VariableDeclaration> &kept = destroy_output ? input : output;
    // The reset drops the only owner, which destroys the declaration. Its destruction must clear
    // the partner's link back to it.
    gone.reset();
    EXPECT_EQ(kept->linked_declaration, nullptr) << destroy_output;
  }
}

TEST_F(LinkedDeclarations, APartnerLinkedElsewhereIsLeftAlone) {
  auto a = make<VariableDeclaration>();
  auto b = make<VariableDeclaration>();
  auto c = make<VariableDeclaration>();
  a->linked_declaration = b.get();
  b->linked_declaration = c.get();
  c->linked_declaration = b.get();
  // a pointed at b, but b's link leads to c, not back to a. Destroying a therefore changes neither
  // b nor c.
  a.reset();
  EXPECT_EQ(b->linked_declaration, c.get());
  EXPECT_EQ(c->linked_declaration, b.get());
}

TEST_F(LinkedDeclarations, DestroyingATreeClearsLinksIntoItFromAnotherTree) {
  auto vertex = make<Block>();
  auto fragment = make<Block>();
  auto output = make<VariableDeclaration>();
  auto input = make<VariableDeclaration>();
  output->linked_declaration = input.get();
  input->linked_declaration = output.get();
  vertex->body.push_back(output);
  fragment->body.push_back(input);
  // After push_back the blocks also own the declarations. These resets leave the blocks as the
  // only owners.
  output.reset();
  input.reset();
  // Destroying the vertex tree destroys output. That must clear input's link, even though input
  // lives in a different tree.
  vertex.reset();
  // body holds statements. The test itself put a VariableDeclaration there, so the static_cast
  // matches what is actually stored.
  auto &survivor = static_cast<VariableDeclaration &>(*fragment->body.front());
  EXPECT_EQ(survivor.linked_declaration, nullptr);
}

}  // namespace

}  // namespace syntax_test
}  // namespace
