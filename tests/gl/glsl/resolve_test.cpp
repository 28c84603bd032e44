/*
 * Runs the resolver passes over prepared stages and checks that a full resolve reaches a fixed
 * point, where running any pass again changes nothing. It also checks that resolve's flags choose
 * which passes run, and that internal_error keeps its message when caught as a std::logic_error.
 */
#include <gtest/gtest.h>

#include "gl/glsl/block_hierarchy_resolver.h"
#include "gl/glsl/except.h"
#include "gl/glsl/expression_resolver.h"
#include "gl/glsl/function_resolver.h"
#include "gl/glsl/resolve.h"
#include "gl/glsl/type_resolver.h"
#include "gl/glsl/variable_resolver.h"
#include "resolve_helpers.h"

namespace {
namespace resolve_test {

using namespace Qel::GL::SL;

namespace {

// Records the statement and diagnostic counts, runs each pass once more, and expects every apply
// to return false and both counts to stay the same; what labels any failure.
void expect_stable(Stage &stage, const char *what) {
  std::size_t statements = stage.content.body.size();
  std::size_t diagnostics = stage.diagnostics.size();
  EXPECT_FALSE(BlockHierarchyResolver().apply(stage)) << what;
  EXPECT_FALSE(TypeResolver().apply(stage)) << what;
  EXPECT_FALSE(VariableResolver().apply(stage)) << what;
  EXPECT_FALSE(FunctionResolver().apply(stage)) << what;
  EXPECT_FALSE(ExpressionResolver().apply(stage)) << what;
  EXPECT_EQ(stage.content.body.size(), statements) << what;
  EXPECT_EQ(stage.diagnostics.size(), diagnostics) << what;
}

TEST(Resolve, LeavesEveryBuiltinStageStable) {
  const Stage::Type types[] = {Stage::SHARED,   Stage::VERTEX,   Stage::TESS_CONTROL, Stage::TESS_EVAL,
                               Stage::GEOMETRY, Stage::FRAGMENT, Stage::COMPUTE};
  for (Stage::Type type : types) {
    const char *name = Stage::get_stage_name(type);
    QelTest::PreparedStage prepared(type == Stage::SHARED ? "" : std::string("#pragma QEL stage(") + name + ")\n",
                                    type);
    resolve(prepared.stage(), RESOLVE_ALL);
    expect_stable(prepared.stage(), name);
  }
}

TEST(Resolve, LeavesAResolvedStageStable) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(vertex)\n"
      "uniform Transform { mat4 m; float w[4]; } t;\n"
      "out float gl_ClipDistance[2];\n"
      "float h(float x);\n"
      "void main() {\n"
      "  mat2 r = mat2(t.m);\n"
      "  for (int i = 0; i < 4; ++i) r += mat2(1, 2, 3, 4) * t.w[i];\n"
      "  gl_Position = vec4(r[0], h(1), 1) * t.m;\n"
      "}\n"
      "float h(float x) { return x * 2; }\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  expect_stable(prepared.stage(), "vertex");
}

// RESOLVE_BLOCKS alone fills neither types nor functions, and a later RESOLVE_EXPRESSIONS still
// leaves types empty; only RESOLVE_TYPES fills them.
TEST(Resolve, StartsFromTheNamedPassesOnly) {
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nvoid main() { float x = 1.0; }\n");
  resolve(prepared.stage(), RESOLVE_BLOCKS);
  EXPECT_TRUE(prepared.stage().types.empty());
  EXPECT_TRUE(prepared.stage().functions.empty());
  // No other pass brings the type pass back.
  resolve(prepared.stage(), RESOLVE_EXPRESSIONS);
  EXPECT_TRUE(prepared.stage().types.empty());
  resolve(prepared.stage(), RESOLVE_TYPES);
  EXPECT_FALSE(prepared.stage().types.empty());
}

// internal_error is caught as std::logic_error, so it has to derive from it and pass its text
// through to what().
TEST(Resolve, InternalErrorCarriesItsMessage) {
  try {
    throw internal_error("resolve step did not converge in stage vertex");
  } catch (const std::logic_error &error) {
    EXPECT_STREQ(error.what(), "resolve step did not converge in stage vertex");
  }
}

}  // namespace

}  // namespace resolve_test
}  // namespace
