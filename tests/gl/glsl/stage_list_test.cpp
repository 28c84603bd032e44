/*
 * Checks how a module's stage list is built and pruned. get_or_insert_stage must keep the stages
 * sorted by stage type, whatever order they are asked for in, and link each one to the stage
 * before it. drop_empty_stages must remove the stages that have no functions and link the rest
 * again. list_text turns the list into one string, so each test is a single comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/stage_list.h"

namespace {
namespace stage_list_test {

using namespace Qel::GL::SL;

namespace {

// The stage names of the list, each followed by the name of its previous stage in
// brackets ("-" for none).
std::string list_text(const Module &module) {
  std::string text;
  for (const Stage &stage : module.stages) {
    text += Stage::get_stage_name(stage.type);
    text += "(";
    // The first stage in the list has no previous stage and prints as "-".
    text += stage.previous ? Stage::get_stage_name(stage.previous->type) : "-";
    text += ") ";
  }
  return text;
}

TEST(StageList, InsertsStagesInStageOrder) {
  Module module;
  Stage &fragment = get_or_insert_stage(module, Stage::FRAGMENT);
  get_or_insert_stage(module, Stage::VERTEX);
  get_or_insert_stage(module, Stage::GEOMETRY);
  get_or_insert_stage(module, Stage::COMPUTE);
  // Asking again for a stage type that is already there returns the same stage, not a second one.
  EXPECT_EQ(&get_or_insert_stage(module, Stage::FRAGMENT), &fragment);
  // The shared stage is the module's own member and never joins the list, which is why the
  // expected text below does not name it.
  EXPECT_EQ(&get_or_insert_stage(module, Stage::SHARED), &module.shared);
  // Inserted as fragment, vertex, geometry, compute, the stages still come out in stage order.
  EXPECT_EQ(list_text(module), "vertex(-) geometry(vertex) fragment(geometry) compute(fragment) ");
}

TEST(StageList, DropsStagesWithoutFunctions) {
  const struct {
    std::initializer_list<Stage::Type> with_functions;
    const char *left;
  } cases[] = {
      {{Stage::VERTEX, Stage::FRAGMENT}, "vertex(-) fragment(vertex) "},
      {{Stage::GEOMETRY, Stage::FRAGMENT}, "geometry(-) fragment(geometry) "},
      {{Stage::VERTEX}, "vertex(-) "},
      {{}, ""},
  };
  for (const auto &c : cases) {
    Module module;
    FunctionDeclaration main;
    // All three stages exist before any are dropped. Dropping geometry in the first case must
    // therefore relink fragment to vertex.
    for (Stage::Type type : {Stage::VERTEX, Stage::GEOMETRY, Stage::FRAGMENT})
      get_or_insert_stage(module, type);
    for (Stage::Type type : c.with_functions)
      get_or_insert_stage(module, type).functions["main()"] = &main;
    drop_empty_stages(module);
    EXPECT_EQ(list_text(module), c.left);
  }
}

}  // namespace

}  // namespace stage_list_test
}  // namespace
