/*
 * Tests the two tree editors. NodeReorderer moves listed statements in front of a reference
 * statement, inside whichever block holds that reference. NodeRemover takes nodes out of the tree
 * and erases the lookup entries and back links that point at them: block variables, stage types,
 * interface blocks, functions and locations. The fixtures Jumps and LightingBlock build small
 * trees by hand. keywords reads a block of jumps back as strings so that the resulting orders can
 * be compared.
 */
#include "gl/glsl/node_remover.h"
#include "gl/glsl/node_reorderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/gl/glsl/tree_build_helpers.h"

namespace {
namespace node_editing_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::RefPtr;

// The keywords of a block of jumps, in order.
std::vector<std::string> keywords(const Block &block) {
  // Every statement in the block is cast to Jump without a check, so this expects a block that
  // holds only jumps.
  std::vector<std::string> result;
  for (const RefPtr<Statement> &statement : block.body)
    result.push_back(static_cast<Jump &>(*statement).keyword);
  return result;
}

struct Jumps {
  // Four distinct nodes are kept as members so that tests can compare node identity after an edit,
  // not just keywords.
  RefPtr<Jump> p = jump("P"), q = jump("Q"), r = jump("R"), t = jump("T");
  void fill(Block &block) { block.body = {p, q, r, t}; }
};

TEST(NodeReorderer, MovesListedStatementsAfterTheReferenceInFrontOfIt) {
  Stage stage(Stage::VERTEX);
  Jumps jumps;
  jumps.fill(stage.content);
  // The reference is Q and the list is T then P. Moved statements keep their order in the block,
  // not the list order, so the block reads P T Q R even though P already stood before Q.
  NodeReorderer().apply(stage, *jumps.q, {jumps.t.get(), jumps.p.get()});
  EXPECT_EQ(keywords(stage.content), (std::vector<std::string>{"P", "T", "Q", "R"}));
  // The very nodes moved.
  EXPECT_EQ(stage.content.body.front().get(), jumps.p.get());
  EXPECT_EQ(std::next(stage.content.body.begin())->get(), jumps.t.get());
}

TEST(NodeReorderer, KeepsTheOrderOfMovedStatementsAndReachesNestedBlocks) {
  Stage stage(Stage::VERTEX);
  auto loop = RefPtr<Iteration>(new Iteration);
  Jumps jumps;
  jumps.fill(loop->body);
  stage.content.body = {loop};
  // The reference P is found inside the loop body, and R and T move in front of it in their block
  // order, which gives R T P Q.
  NodeReorderer().apply(stage, *jumps.p, {jumps.t.get(), jumps.r.get()});
  EXPECT_EQ(keywords(loop->body), (std::vector<std::string>{"R", "T", "P", "Q"}));
}

TEST(NodeReorderer, MovesNothingInABlockWithoutTheReference) {
  Stage stage(Stage::VERTEX);
  Jumps jumps;
  jumps.fill(stage.content);
  auto elsewhere = jump("X");
  // The reference is in no block of the stage, so the listed statements stay where they are.
  NodeReorderer().apply(stage, *elsewhere, {jumps.t.get(), jumps.r.get()});
  EXPECT_EQ(keywords(stage.content), (std::vector<std::string>{"P", "Q", "R", "T"}));
}

TEST(NodeRemover, RemovesListedStatementsAndKeepsTheOthersInOrder) {
  Stage stage(Stage::VERTEX);
  Jumps jumps;
  jumps.fill(stage.content);
  std::set<Node *> listed = {jumps.q.get(), jumps.t.get()};
  NodeRemover().apply(stage, listed);
  EXPECT_EQ(keywords(stage.content), (std::vector<std::string>{"P", "R"}));
}

// A uniform block "Lighting" with its instance "light", as the stage registers them.
struct LightingBlock {
  // The block and its instance point at each other both ways. The block is registered under
  // "uniform Lighting" in types and interface_blocks, and the instance under "light" in
  // interface_blocks and variables.
  RefPtr<StructDeclaration> block{new StructDeclaration};
  RefPtr<VariableDeclaration> instance = variable("Lighting", "light");
  RefPtr<VariableDeclaration> member = variable("vec3", "direction");

  explicit LightingBlock(Stage &stage) {
    block->name = "uniform Lighting";
    block->block_name = "Lighting";
    block->members.body.push_back(member);
    block->block_declaration = instance.get();
    instance->interface = "uniform";
    instance->block_declaration = block.get();
    instance->type_declaration = block.get();
    stage.content.body = {block, instance};
    stage.content.variables["light"] = instance.get();
    stage.types["uniform Lighting"] = block.get();
    stage.interface_blocks["uniform Lighting"] = instance.get();
    stage.interface_blocks["light"] = instance.get();
  }
};

// The extra "other" key also points at the instance. It survives because the remover erases only
// the block's own two keys. The block stays, but its link back to the instance is cleared.
TEST(NodeRemover, ErasesBothKeysOfARemovedInterfaceBlockInstance) {
  Stage stage(Stage::FRAGMENT);
  LightingBlock lighting(stage);
  stage.interface_blocks["other"] = lighting.instance.get();
  NodeRemover().apply(stage, {lighting.instance.get()});
  EXPECT_EQ(stage.content.body.size(), 1u);
  EXPECT_EQ(stage.content.body.front().get(), lighting.block.get());
  EXPECT_EQ(lighting.block->block_declaration, nullptr);
  EXPECT_TRUE(stage.content.variables.empty());
  // Only the two keys of the block are the remover's to erase.
  ASSERT_EQ(stage.interface_blocks.size(), 1u);
  EXPECT_EQ(stage.interface_blocks.begin()->first, "other");
  EXPECT_EQ(stage.types.size(), 1u);
}

// Removing the block rather than the instance clears the types entry and both interface keys,
// including "light". The instance stays in the body with its back link to the block cleared.
TEST(NodeRemover, ErasesTheTypeAndBlockKeysOfARemovedInterfaceBlock) {
  Stage stage(Stage::FRAGMENT);
  LightingBlock lighting(stage);
  NodeRemover().apply(stage, {lighting.block.get()});
  EXPECT_EQ(stage.content.body.size(), 1u);
  EXPECT_TRUE(stage.types.empty());
  EXPECT_TRUE(stage.interface_blocks.empty());
  EXPECT_EQ(lighting.instance->block_declaration, nullptr);
}

// The member sits in the struct's own members block, which the remover does not enter while the
// struct itself stays, so nothing changes.
TEST(NodeRemover, DoesNotWalkTheMembersOfAStructThatStays) {
  Stage stage(Stage::FRAGMENT);
  LightingBlock lighting(stage);
  NodeRemover().apply(stage, {lighting.member.get()});
  EXPECT_EQ(lighting.block->members.body.size(), 1u);
  EXPECT_EQ(stage.content.body.size(), 2u);
}

// A map entry is erased only when it points at the removed node. Here "x" in the content block now
// names the redeclaration, the conditional has its own "x", and "real" in types names new_type.
// Removing outer_x and old_type therefore leaves all three entries in place.
TEST(NodeRemover, LeavesMapEntriesThatReferToAnotherDeclarationOfTheName) {
  Stage stage(Stage::VERTEX);
  auto outer_x = variable("float", "x");
  auto inner_x = variable("float", "x");
  auto conditional = RefPtr<Conditional>(new Conditional);
  conditional->condition = reference("c");
  conditional->body.body.push_back(inner_x);
  conditional->body.variables["x"] = inner_x.get();
  // A redeclaration took the content block's entry over.
  auto redeclared = variable("float", "x");
  stage.content.body = {outer_x, conditional, redeclared};
  stage.content.variables["x"] = redeclared.get();
  auto old_type = RefPtr<BasicTypeDeclaration>(new BasicTypeDeclaration);
  old_type->name = "real";
  auto new_type = RefPtr<BasicTypeDeclaration>(new BasicTypeDeclaration);
  new_type->name = "real";
  stage.content.body.push_back(old_type);
  stage.types["real"] = new_type.get();

  // The body drops from four statements to two: outer_x and old_type go, while the conditional and
  // the redeclaration stay.
  NodeRemover().apply(stage, {outer_x.get(), old_type.get()});
  EXPECT_EQ(stage.content.variables.at("x"), redeclared.get());
  EXPECT_EQ(conditional->body.variables.at("x"), inner_x.get());
  EXPECT_EQ(stage.types.at("real"), new_type.get());
  EXPECT_EQ(stage.content.body.size(), 2u);
}

// In the first pass the parameter loses only its "n" entry in the body's variables. The
// initialiser expression and the loop's init statement are reset to null instead of being taken
// out of a block. The local "k" and both function keys stay.
TEST(NodeRemover, RemovesDeclarationsInsideFunctionsAndLoops) {
  Stage stage(Stage::VERTEX);
  auto function = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  function->name = "f";
  function->signature = "(int)";
  function->definition = function.get();
  auto parameter = variable("int", "n");
  function->parameters.push_back(parameter);
  function->body.variables["n"] = parameter.get();
  auto local = variable("int", "k");
  local->init_expression = literal("1", 1);
  function->body.variables["k"] = local.get();
  auto loop = RefPtr<Iteration>(new Iteration);
  auto counter = variable("int", "i");
  loop->init_statement = counter;
  loop->body.variables["i"] = counter.get();
  function->body.body = {local, loop};
  stage.content.body = {function};
  stage.functions["f"] = function.get();
  stage.functions["f(int)"] = function.get();

  // The parameter is walked with the body as the current block; listed parameters stay
  // in the function, since only statements leave blocks.
  NodeRemover().apply(stage, {parameter.get(), local->init_expression.get(), counter.get()});
  EXPECT_EQ(function->body.variables.count("n"), 0u);
  EXPECT_EQ(function->parameters.size(), 1u);
  EXPECT_EQ(local->init_expression.get(), nullptr);
  EXPECT_EQ(function->body.variables.count("k"), 1u);
  EXPECT_EQ(loop->init_statement.get(), nullptr);
  EXPECT_EQ(stage.functions.size(), 2u);

  // Removing the function itself erases both of its keys, the bare name and the one with the
  // signature.
  NodeRemover().apply(stage, {function.get()});
  EXPECT_TRUE(stage.content.body.empty());
  EXPECT_TRUE(stage.functions.empty());
}

// Removing one side of an in/out pair clears the other side's link to it and erases only the
// location under that variable's name.
TEST(NodeRemover, DropsTheLocationAndTheLinkOfARemovedVariable) {
  Stage stage(Stage::FRAGMENT);
  auto input = variable("vec4", "color");
  input->interface = "in";
  auto output = variable("vec4", "color");
  output->interface = "out";
  input->linked_declaration = output.get();
  output->linked_declaration = input.get();
  stage.content.body = {input};
  stage.locations["color"] = 2;
  stage.locations["other"] = 3;
  NodeRemover().apply(stage, {input.get()});
  EXPECT_EQ(output->linked_declaration, nullptr);
  EXPECT_EQ(stage.locations.count("color"), 0u);
  EXPECT_EQ(stage.locations.count("other"), 1u);
}

}  // namespace

}  // namespace node_editing_test
}  // namespace
