#include "gl/glsl/tree_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace tree_utils_test {

namespace {

using namespace Qel::GL::SL;
using Qel::RefPtr;

TEST(LayoutHelpers, ReadQualifiersByName) {
  Layout layout;
  layout.qualifiers = {{"std140", false, 0}, {"binding", true, 3}, {"binding", true, 5}};
  EXPECT_TRUE(has_layout_qualifier(&layout, "std140"));
  EXPECT_FALSE(has_layout_qualifier(&layout, "std"));
  EXPECT_FALSE(has_layout_qualifier(nullptr, "std140"));
  // The first of two, and a qualifier written without a value gives its 0.
  EXPECT_EQ(get_layout_value(&layout, "binding", -1), 3);
  EXPECT_EQ(get_layout_value(&layout, "std140", -1), 0);
  EXPECT_EQ(get_layout_value(&layout, "location", -1), -1);
  EXPECT_EQ(get_layout_value(nullptr, "binding", -1), -1);
}

TEST(LayoutHelpers, AddCreatesTheLayoutAndAppends) {
  RefPtr<Layout> layout;
  add_layout_qualifier(layout, {"location", true, 2});
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->source, 0);
  EXPECT_EQ(layout->line, 1u);
  Layout *created = layout.get();
  add_layout_qualifier(layout, {"location", true, 4});
  EXPECT_EQ(layout.get(), created);
  ASSERT_EQ(layout->qualifiers.size(), 2u);
  EXPECT_EQ(layout->qualifiers[1].value, 4);
  EXPECT_EQ(get_layout_value(layout.get(), "location", -1), 2);
}

// Blocks nested as the stage's top > middle > inner, with a sibling of middle: middle and
// sibling stand for the bodies of two functions.
struct Scopes {
  Stage stage{Stage::FRAGMENT};
  Block &outer = stage.content;
  Block middle, inner, sibling;
  VariableDeclaration var;
  Scopes() {
    middle.parent = &outer;
    inner.parent = &middle;
    sibling.parent = &outer;
  }
};

TEST(UnusedVariableName, CountsUpPastNamesOfEnclosingBlocks) {
  Scopes s;
  s.outer.variables["tmp"] = &s.var;
  s.middle.variables["tmp_1"] = &s.var;
  s.sibling.variables["x"] = &s.var;
  EXPECT_EQ(get_unused_variable_name(s.stage, s.inner, "tmp"), "tmp_2");
  EXPECT_EQ(get_unused_variable_name(s.stage, s.outer, "tmp"), "tmp_1");
  // Another function's names are out of reach.
  EXPECT_EQ(get_unused_variable_name(s.stage, s.inner, "x"), "x");
  EXPECT_EQ(get_unused_variable_name(s.stage, s.sibling, "x"), "x_1");
}

RefPtr<VariableDeclaration> declaration_of(const std::string &name) {
  RefPtr<VariableDeclaration> variable(new VariableDeclaration);
  variable->name = name;
  return variable;
}

// A function body holding a branch, another function, and a block of statements about
// to go into the branch; every declaration stands in the tree without being in any
// block's variables, as after a pass that inserted or moved it.
struct UnresolvedFunction {
  Stage stage{Stage::FRAGMENT};
  Block &globals = stage.content;
  Block body, other_body, staged;
  RefPtr<Conditional> branch{new Conditional};
  UnresolvedFunction() {
    body.parent = &globals;
    other_body.parent = &globals;
    branch->body.parent = &body;
    staged.parent = &branch->body;
    body.body.push_back(branch);
    body.body.push_back(declaration_of("a_1"));
    branch->body.body.push_back(declaration_of("a"));
    staged.body.push_back(declaration_of("s"));
    other_body.body.push_back(declaration_of("b"));
    globals.body.push_back(declaration_of("g"));
  }
};

TEST(UnusedVariableName, AvoidsEveryNameOfTheWholeFunctionResolvedOrNot) {
  UnresolvedFunction f;
  struct Case {
    const Block *block;
    const char *base;
    const char *want;
  };
  const Case cases[] = {
      // Declared in a block nested below, and inserted in front without resolution.
      {&f.body, "a", "a_2"},
      // Declared in the block itself, and in the block around it.
      {&f.branch->body, "a", "a_2"},
      // From a block not linked into the tree yet: its own names and its function's.
      {&f.staged, "a", "a_2"},
      {&f.staged, "s", "s_1"},
      {&f.body, "s", "s"},
      // A new global meets the globals not resolved yet.
      {&f.globals, "g", "g_1"},
      // Another function's names are out of reach.
      {&f.body, "b", "b"},
      {&f.other_body, "a", "a"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(get_unused_variable_name(f.stage, *c.block, c.base), c.want) << c.base;
}

// The top of a stage as resolution leaves its maps: a global, an anonymous block, a named
// block, functions and a struct, with a function body below it.
struct StageTop {
  Stage stage{Stage::FRAGMENT};
  Block body;
  VariableDeclaration global;
  StructDeclaration vs, lights, light;
  VariableDeclaration vs_instance, lights_instance, member;
  FunctionDeclaration function;
  StageTop() {
    body.parent = &stage.content;
    stage.content.variables["g"] = &global;
    add_block(vs, vs_instance, "VS", "in VS", {"u", "u_1"});
    add_block(lights, lights_instance, "Lights", "lights", {"count"});
    stage.content.variables["lights"] = &lights_instance;
    stage.interface_blocks["lights"] = &lights_instance;
    stage.functions["blur_1(float)"] = &function;
    stage.functions["f_10(float)"] = &function;
    stage.types["light_2"] = &light;
    light.members.variables["m"] = &member;
  }

  void add_block(StructDeclaration &block, VariableDeclaration &instance, const char *block_name,
                 const char *key, const std::vector<std::string> &members) {
    block.block_name = block_name;
    for (const std::string &name : members)
      block.members.variables[name] = &member;
    instance.name = key;
    instance.block_declaration = &block;
    stage.interface_blocks[key] = &instance;
  }
};

// A local of such a name would hide the global, the member, the function or the type from
// the statements after it; members of a named block and of a struct are read through
// their instance, so their names stay free.
TEST(UnusedVariableName, AvoidsTheNamesTheStageDeclaresAtItsTop) {
  StageTop s;
  struct Case {
    const char *base;
    const char *want;
  };
  const Case cases[] = {
      {"g", "g_1"},         {"u", "u_2"},           {"blur_1", "blur_1_1"}, {"light_2", "light_2_1"},
      {"VS", "VS_1"},       {"lights", "lights_1"}, {"count", "count"},     {"m", "m"},
      {"blur", "blur"},     {"f_1", "f_1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(get_unused_variable_name(s.stage, s.body, c.base), c.want) << c.base;
    EXPECT_EQ(is_declared_in_scope(s.stage, s.body, c.base), std::string(c.want) != c.base) << c.base;
  }
}

TEST(UltimateBaseType, FollowsEveryBaseTypeLink) {
  BasicTypeDeclaration float_type, vec3, alias, alias_of_alias;
  float_type.kind = BasicTypeDeclaration::FLOAT;
  vec3.kind = BasicTypeDeclaration::VECTOR;
  vec3.base_type = &float_type;
  alias.base_type = &vec3;
  alias_of_alias.base_type = &alias;
  EXPECT_EQ(get_ultimate_base_type(&alias_of_alias), &float_type);
  EXPECT_EQ(get_ultimate_base_type(&float_type), &float_type);
  EXPECT_EQ(get_ultimate_base_type(static_cast<TypeDeclaration *>(nullptr)), nullptr);
  // A type of another class ends the walk.
  StructDeclaration strct;
  BasicTypeDeclaration struct_alias;
  struct_alias.base_type = &strct;
  EXPECT_EQ(get_ultimate_base_type(&struct_alias), &strct);
  const TypeDeclaration &const_alias = alias;
  EXPECT_EQ(get_ultimate_base_type(&const_alias), &float_type);
}

}  // namespace

}  // namespace tree_utils_test
}  // namespace
