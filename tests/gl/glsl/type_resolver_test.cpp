/*
 * Tests of the type resolution pass. Each case builds a stage from source with
 * QelTest::PreparedStage, runs resolve with RESOLVE_ALL, then looks up variables by name and
 * checks the type declaration each one was linked to. The cases cover type names nothing declares,
 * array types shared by element type and alignment, format variants of image types, packed matrix
 * sizes, and interface qualifiers that repeat their block's. The last cases check that a second
 * TypeResolver run reports no change.
 */
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/resolve.h"
#include "gl/glsl/type_resolver.h"
#include "resolve_helpers.h"

namespace {
namespace type_resolver_test {

using namespace Qel::GL::SL;

namespace {

// Returns the resolved type of the named variable, or null when the variable is missing. A missing
// variable also records a test failure, so callers need not check it separately.
TypeDeclaration *type_of(Stage &stage, const std::string &name) {
  VariableDeclaration *variable = QelTest::find_variable(stage, name);
  EXPECT_TRUE(variable) << name;
  return variable ? variable->type_declaration : nullptr;
}

TEST(TypeResolver, LeavesAnUndeclaredTypeNullAlsoWithBrackets) {
  // The parser knows every type name; the undeclared one is put in afterwards.
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nfloat a;\nfloat b[2];\n");
  // Both a plain and an array variable get the unknown name, so the array path is checked as well.
  QelTest::find_variable(prepared.stage(), "a")->type = "foo";
  QelTest::find_variable(prepared.stage(), "b")->type = "foo";
  resolve(prepared.stage(), RESOLVE_ALL);
  EXPECT_EQ(type_of(prepared.stage(), "a"), nullptr);
  EXPECT_EQ(type_of(prepared.stage(), "b"), nullptr);
  // No array type is built for an element type that did not resolve.
  EXPECT_EQ(prepared.stage().types.count("foo[]"), 0u);
}

TEST(TypeResolver, SharesArrayTypesPerElementTypeAndAlignment) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(vertex)\n"
      "float a[2];\nfloat b[3];\n"
      "uniform U { float c[4]; } u;\n"
      "buffer B { float d[5]; } s;\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  Stage &stage = prepared.stage();
  auto plain = dynamic_cast<BasicTypeDeclaration *>(type_of(stage, "a"));
  auto extended = dynamic_cast<BasicTypeDeclaration *>(type_of(stage, "c"));
  ASSERT_TRUE(plain && extended);
  EXPECT_EQ(plain->name, "float[]");
  EXPECT_EQ(plain->kind, BasicTypeDeclaration::ARRAY);
  EXPECT_EQ(plain->source, -2);
  EXPECT_FALSE(plain->extended_alignment);
  // A second array of the same element type reuses the declaration, although its length differs (2
  // against 3).
  EXPECT_EQ(type_of(stage, "b"), plain);
  EXPECT_EQ(extended->name, "float[]");
  // The uniform block member gets its own "float[]" declaration because it needs extended
  // alignment, even though the name is the same.
  EXPECT_NE(extended, plain);
  EXPECT_TRUE(extended->extended_alignment);
  // The buffer block member shares the plain declaration, so here only the uniform block asks for
  // extended alignment.
  EXPECT_EQ(type_of(stage, "d"), plain);
}

TEST(TypeResolver, MakesFormatVariantsOfImagesForFloatFormatsOnly) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(fragment)\n"
      "layout(rgba8) uniform image2D a;\n"
      "layout(r32ui) uniform image2D b;\n"
      "layout(binding = 1, rg16f, rgba8) uniform image2D c;\n",
      Stage::FRAGMENT);
  resolve(prepared.stage(), RESOLVE_ALL);
  Stage &stage = prepared.stage();
  auto variant = dynamic_cast<ImageTypeDeclaration *>(type_of(stage, "a"));
  ASSERT_TRUE(variant);
  EXPECT_EQ(variant->name, "image2D_rgba8");
  EXPECT_EQ(variant->format, "rgba8");
  EXPECT_EQ(variant->source, -2);
  ASSERT_TRUE(variant->base_image);
  EXPECT_EQ(variant->base_image->name, "image2D");
  // The integer format r32ui gets no variant. Its variable keeps the base image declaration, the
  // same one the rgba8 variant points to.
  EXPECT_EQ(type_of(stage, "b"), variant->base_image);
  // With two formats listed alongside a binding, the variant here is named after rg16f.
  EXPECT_EQ(type_of(stage, "c")->name, "image2D_rg16f");
}

TEST(TypeResolver, TurnsAVectorOfVectorsIntoAMatrixOnce) {
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nmat3x4 m;\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  auto matrix = dynamic_cast<BasicTypeDeclaration *>(type_of(prepared.stage(), "m"));
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->kind, BasicTypeDeclaration::MATRIX);
  // Three columns of four rows.
  EXPECT_EQ(matrix->size, 3u | 4u << 16);
  // A second run reports no change and leaves the packed size as it was. The columns sit in the
  // low 16 bits and the rows above them, so 3 | 4 << 16 = 262147.
  EXPECT_FALSE(TypeResolver().apply(prepared.stage()));
  EXPECT_EQ(matrix->size, 3u | 4u << 16);
}

TEST(TypeResolver, DropsAnInterfaceThatRepeatsTheBlocks) {
  QelTest::PreparedStage prepared("#pragma QEL stage(vertex)\nuniform U { uniform float x; } u;\n");
  resolve(prepared.stage(), RESOLVE_ALL);
  // The member's own uniform qualifier repeats the block's, so after resolution its interface is
  // empty.
  EXPECT_EQ(QelTest::find_variable(prepared.stage(), "x")->interface, "");
}

TEST(TypeResolver, ReportsNoChangeAndCreatesNothingOnASecondRun) {
  QelTest::PreparedStage prepared(
      "#pragma QEL stage(fragment)\nfloat a[2];\nlayout(rgba8) uniform image2D i;\n"
      "uniform U { vec2 c[4]; } u;\n",
      Stage::FRAGMENT);
  resolve(prepared.stage(), RESOLVE_ALL);
  // The statement count of the content body is taken after the first resolution. A second run that
  // built array or image variant declarations again would raise it.
  std::size_t statements = prepared.stage().content.body.size();
  EXPECT_FALSE(TypeResolver().apply(prepared.stage()));
  EXPECT_EQ(prepared.stage().content.body.size(), statements);
}

}  // namespace

}  // namespace type_resolver_test
}  // namespace
