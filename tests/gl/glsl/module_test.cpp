/*
 * Tests the plain data of a compiled shader module without any parsing: that a fresh Module and
 * Stage start empty, that each stage type has a name in code order, what a Stage copy clones and
 * what it keeps, and how diagnostics sort. Every test builds values by hand and reads them back,
 * so a failure points at the module types themselves rather than at the front end.
 */
#include "gl/glsl/module.h"

#include "tests/gl/glsl/syntax_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace module_test {

namespace {

using namespace Qel::GL::SL;
using QelTest::make;

TEST(Module, StartsEmptyWithASharedStage) {
  Module module;
  EXPECT_EQ(module.shared.type, Stage::SHARED);
  EXPECT_STREQ(Stage::get_stage_name(module.shared.type), "shared");
  EXPECT_TRUE(module.stages.empty());
  EXPECT_EQ(module.source_map.get_name(1), "");
}

TEST(Stage, StartsEmpty) {
  Stage stage(Stage::FRAGMENT);
  EXPECT_EQ(stage.type, Stage::FRAGMENT);
  EXPECT_EQ(stage.previous, nullptr);
  EXPECT_TRUE(stage.content.body.empty());
  EXPECT_EQ(stage.content.source, 0);
  // Fresh content sits at source 0 and starts its line count at 1, not 0.
  EXPECT_EQ(stage.content.line, 1u);
  EXPECT_TRUE(stage.types.empty() && stage.functions.empty() && stage.locations.empty());
  EXPECT_EQ(stage.n_clip_distances, 0u);
  EXPECT_TRUE(stage.diagnostics.empty());
}

struct NameCase {
  Stage::Type type;
  const char *name;
};

const NameCase name_cases[] = {
    {Stage::SHARED, "shared"},     {Stage::VERTEX, "vertex"},     {Stage::TESS_CONTROL, "tess_control"},
    {Stage::TESS_EVAL, "tess_eval"}, {Stage::GEOMETRY, "geometry"}, {Stage::FRAGMENT, "fragment"},
    {Stage::COMPUTE, "compute"},
};

TEST(Stage, NamesEachType) {
  unsigned code = 0;
  for (const auto &c : name_cases) {
    // Each entry's type must equal its position in name_cases, so the table also checks that the
    // enumerators run 0 to 6 in this order.
    EXPECT_EQ(c.type, code++);
    EXPECT_STREQ(Stage::get_stage_name(c.type), c.name) << c.type;
  }
}

// Sets every kind of stage member, so each expectation after the copy shows whether that member
// was cloned, carried over or dropped.
TEST(Stage, CopyClonesTheTreeAndKeepsTheRest) {
  Stage vertex(Stage::VERTEX);
  Stage stage(Stage::FRAGMENT);
  stage.previous = &vertex;
  auto declaration = make<VariableDeclaration>();
  declaration->name = "colour";
  stage.content.body.push_back(declaration);
  stage.content.variables["colour"] = declaration.get();
  // Only the key is checked after the copy, so a null value is enough here.
  stage.functions["main()"] = nullptr;
  stage.locations["colour"] = 2;
  stage.n_clip_distances = 3;
  stage.diagnostics.emplace_back(Diagnostic::WARN, 1, 4, "unused variable 'colour'");

  Stage copy(stage);
  EXPECT_EQ(copy.type, Stage::FRAGMENT);
  EXPECT_EQ(copy.previous, &vertex);
  ASSERT_EQ(copy.content.body.size(), 1u);
  // The body node is a new object with the same content: the tree is cloned, not shared.
  EXPECT_NE(copy.content.body.front().get(), declaration.get());
  EXPECT_EQ(static_cast<VariableDeclaration &>(*copy.content.body.front()).name, "colour");
  // The copy's variable map and parent are empty rather than pointing at the original's
  // declaration and parent, while functions, locations and diagnostics keep their entries.
  EXPECT_TRUE(copy.content.variables.empty());
  EXPECT_EQ(copy.content.parent, nullptr);
  EXPECT_EQ(copy.functions.count("main()"), 1u);
  EXPECT_EQ(copy.locations.at("colour"), 2);
  EXPECT_EQ(copy.n_clip_distances, 3u);
  ASSERT_EQ(copy.diagnostics.size(), 1u);
  EXPECT_EQ(copy.diagnostics[0].message, "unused variable 'colour'");
}

// A diagnostic built from one place uses that place for both its own and its provoking source and
// line.
TEST(Diagnostic, MadeFromItsPlaceIsItsOwnProvokingPlace) {
  Diagnostic d(Diagnostic::ERR, 2, 14, "undefined 'x'");
  EXPECT_EQ(d.severity, Diagnostic::ERR);
  EXPECT_EQ(d.source, 2);
  EXPECT_EQ(d.line, 14u);
  EXPECT_EQ(d.provoking_source, 2);
  EXPECT_EQ(d.provoking_line, 14u);
  EXPECT_EQ(d.message, "undefined 'x'");
  const std::vector<unsigned> severities = {Diagnostic::INFO, Diagnostic::WARN, Diagnostic::ERR};
  // Severity codes rise with seriousness, from INFO as 0 to ERR as 2.
  EXPECT_EQ(severities, (std::vector<unsigned>{0, 1, 2}));
}

struct ProvokingPlace {
  int source;
  unsigned line;
  const char *name;
};

TEST(Diagnostic, SortsByProvokingPlaceKeepingTheOrderOfEqualOnes) {
  const struct {
    std::vector<ProvokingPlace> places;
    std::string order;
  } cases[] = {
      {{{1, 10, "a"}, {2, 5, "b"}, {-1, 7, "c"}, {1, 3, "d"}}, "cbda"},
      {{{-1, 4, "a"}, {-2, 9, "b"}, {0, 1, "c"}, {3, 1, "d"}}, "badc"},
      {{{1, 5, "a"}, {1, 5, "b"}, {1, 2, "c"}, {1, 5, "d"}}, "cabd"},
      {{{1, 0xFFFFFFFFu, "a"}, {1, 0, "b"}}, "ba"},
  };
  for (const auto &c : cases) {
    std::vector<Diagnostic> diagnostics;
    for (const ProvokingPlace &place : c.places) {
      Diagnostic d;
      d.provoking_source = place.source;
      d.provoking_line = place.line;
      d.message = place.name;
      diagnostics.push_back(d);
    }
    sort_diagnostics(diagnostics);
    std::string order;
    for (const Diagnostic &d : diagnostics)
      order += d.message;
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace

}  // namespace module_test
}  // namespace
