/*
 * Tests the GLSL validators in two ways: through the pipeline helpers on whole sources, and on
 * syntax trees built by hand and run through a single validator's apply. The shared case table
 * gives one source and its expected diagnostic lines per case, and each case is checked against
 * the latest features of its own API. The other pipeline tests each pin down one rule, such as a
 * location passing from an output to its input, a stage error with no source line, matrix majority
 * qualifiers, or unreachable code and missing returns. A subclass exposes the base Validator so
 * that diagnose and add_info can be called on a bare stage, and the test checks how an info takes
 * the place of the last provoker.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "gl/glsl/declaration_validator.h"
#include "gl/glsl/expression_validator.h"
#include "gl/glsl/validator.h"
#include "pipeline_helpers.h"
#include "validator_case_helpers.h"

namespace {
namespace validator_test {

using namespace Qel::GL::SL;
using Qel::RefPtr;

namespace {

// This walks the same table that the glslangValidator comparison filters by peer, so every case's
// expected text is checked here, including cases that are not plain GLSL.
TEST(Validators, ReportEveryMessageAtItsLines) {
  for (std::size_t i = 0; i < QelTest::validator_case_count; ++i) {
    const QelTest::ValidatorCase &c = QelTest::validator_cases[i];
    // Each case's own target API chooses the feature set; the other tests in this file use
    // diagnose's default features.
    EXPECT_EQ(QelTest::diagnose(c.source, Features::latest(c.api)), c.want) << c.source;
  }
}

// The location of the output reaches the input before validation, so the two agree.
TEST(Validators, AcceptAnInputWhoseOutputAloneHasALocation) {
  EXPECT_EQ(QelTest::diagnose("#pragma QEL stage(vertex)\n"
                              "layout(location=3) out vec3 n;\n"
                              "void main() { n = vec3(1.0); gl_Position = vec4(0.0); }\n"
                              "#pragma QEL stage(fragment)\n"
                              "in vec3 n;\n"
                              "out vec4 c;\n"
                              "void main() { c = vec4(n, 1.0); }\n"),
            "");
}

TEST(Validators, PlaceStageErrorsWithoutMainAtTheGeneratedText) {
  EXPECT_EQ(QelTest::diagnose("#pragma QEL stage(compute)\n"), "<generated>:1: No workgroup size qualifier found\n");
}

TEST(Validators, AcceptRowAndColumnMajorWithoutValueOnMatricesOnly) {
  EXPECT_EQ(QelTest::diagnose("#pragma QEL stage(vertex)\n"
                              "uniform U { layout(row_major) mat4 m; layout(column_major) mat2 n[2]; } u;\n"
                              "uniform V { layout(row_major) vec4 v; } w;\n"
                              "void main() { gl_Position = u.m[0] + w.v; }\n"),
            "x.glsl:3: Layout qualifier 'row_major' not allowed on non-matrix variable\n");
}

// A member whose struct type holds a matrix may carry a majority qualifier, both as a single
// struct and as an array of them, so nothing is reported.
TEST(Validators, AcceptAMajorityOnABlockMemberHoldingAStruct) {
  EXPECT_EQ(QelTest::diagnose("#pragma QEL stage(vertex)\n"
                              "struct S { mat4 m; };\n"
                              "uniform U { layout(row_major) S s; layout(column_major) S t[2]; } u;\n"
                              "void main() { gl_Position = u.s.m[0] + u.t[1].m[0]; }\n"),
            "");
}

TEST(Validators, WarnOfUnreachableCodeWithoutAnError) {
  QelTest::PipelineRun run("#pragma QEL stage(vertex)\n"
                           "void main() { gl_Position = vec4(0.0); return; gl_Position = vec4(1.0); }\n");
  // Validation needs the generated text, so generate comes first, and then only the vertex stage's
  // diagnostics are read.
  run.generate().validate();
  const std::vector<Diagnostic> &diagnostics = run.stage(Stage::VERTEX).diagnostics;
  // Exactly one diagnostic, a warning, shows that unreachable code alone raises no error.
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].severity, Diagnostic::WARN);
}

struct FlowCase {
  const char *body;
  const char *want;
};

// Cases: in the first, both branches return, so the later assignment is unreachable. In the
// second, only one branch returns, so the code after it runs. In the third, the return inside
// for(;;) does not count as ending the function, so a missing return is reported. In the fourth,
// only the statement after break is unreachable, and the return after the loop is reached.
const FlowCase flow_cases[] = {
    {"if (x > 0.0) return 1.0; else return 2.0; x = 1.0;", "x.glsl:2: Unreachable code detected\n"},
    {"if (x > 0.0) return 1.0; x = 1.0; return x;", ""},
    {"for (;;) { return x; }", "x.glsl:2: Missing return statement at the end of a function not returning 'void'\n"},
    {"while (x > 0.0) { break; x = 1.0; } return x;", "x.glsl:2: Unreachable code detected\n"},
};

// The prototype g is never defined, and none of the expected outputs contain a diagnostic for it.
TEST(Validators, FollowWhereControlCanGo) {
  for (const FlowCase &c : flow_cases)
    EXPECT_EQ(QelTest::diagnose(std::string("#pragma QEL stage(vertex)\n"
                                            "float f(float x) { ") +
                                c.body +
                                " }\n"
                                "float g(float x);\n"
                                "void main() { gl_Position = vec4(f(1.0)); }\n"),
              c.want)
        << c.body;
}

// A validator that lets the test call the base's operations on a stage of its own.
class BareValidator : public Validator {
public:
  // Pointing the base's stage member at the test's stage is enough for diagnose and add_info to
  // append to that stage's diagnostics.
  explicit BareValidator(Stage &s) { stage = &s; }
};

TEST(Validator, RefusesInfoWithoutAPreviousProvoker) {
  Stage stage(Stage::VERTEX);
  BareValidator validator(stage);
  Block node;
  try {
    // An info with no earlier diagnose has no provoker to attach to, so it must throw; the FAIL
    // below catches the case where nothing is thrown.
    validator.add_info(node, "context");
    FAIL() << "no exception";
  } catch (const std::logic_error &error) {
    EXPECT_STREQ(error.what(), "Tried to add info without a previous provoker");
  }
}

TEST(Validator, GivesAnInfoThePlaceOfItsProvoker) {
  Stage stage(Stage::VERTEX);
  BareValidator validator(stage);
  Block provoker, node, elsewhere;
  provoker.source = 2;
  provoker.line = 7;
  node.source = 1;
  node.line = 3;
  elsewhere.line = 9;
  // The warning takes its place from node and its provoking place from provoker, and it leaves
  // provoker as the one that a later add_info refers back to.
  validator.diagnose(node, provoker, Diagnostic::WARN, "warned");
  // The info takes its line, 9, from elsewhere, but its provoking source and line, 2 and 7, from
  // the earlier warning.
  validator.add_info(elsewhere, "explained");
  ASSERT_EQ(stage.diagnostics.size(), 2u);
  const Diagnostic &warning = stage.diagnostics[0];
  EXPECT_EQ(warning.severity, Diagnostic::WARN);
  EXPECT_EQ(warning.source, 1);
  EXPECT_EQ(warning.line, 3u);
  EXPECT_EQ(warning.provoking_source, 2);
  EXPECT_EQ(warning.provoking_line, 7u);
  const Diagnostic &info = stage.diagnostics[1];
  EXPECT_EQ(info.severity, Diagnostic::INFO);
  EXPECT_EQ(info.line, 9u);
  EXPECT_EQ(info.provoking_source, 2);
  EXPECT_EQ(info.provoking_line, 7u);
  EXPECT_EQ(info.message, "explained");
}

// The type resolver only makes matrices of vectors, so this needs a tree of its own.
TEST(DeclarationValidator, RefusesAMatrixOfScalars) {
  Stage stage(Stage::VERTEX);
  RefPtr<BasicTypeDeclaration> scalar(new BasicTypeDeclaration);
  scalar->kind = BasicTypeDeclaration::FLOAT;
  scalar->name = "float";
  RefPtr<BasicTypeDeclaration> matrix(new BasicTypeDeclaration);
  matrix->kind = BasicTypeDeclaration::MATRIX;
  matrix->name = "fmat";
  matrix->base = "float";
  matrix->base_type = scalar.get();
  matrix->line = 4;
  stage.content.body = {scalar, matrix};
  DeclarationValidator().apply(stage, Features::latest(Qel::GL::OPENGL));
  ASSERT_EQ(stage.diagnostics.size(), 1u);
  EXPECT_EQ(stage.diagnostics[0].message, "Invalid base type 'float' for matrix type 'fmat'");
  EXPECT_EQ(stage.diagnostics[0].line, 4u);
}

// Layouts are parsed only where they may stand, so this too needs a tree of its own.
TEST(DeclarationValidator, RefusesALayoutOnAParameter) {
  Stage stage(Stage::VERTEX);
  RefPtr<BasicTypeDeclaration> scalar(new BasicTypeDeclaration);
  scalar->kind = BasicTypeDeclaration::FLOAT;
  scalar->name = "float";
  RefPtr<VariableDeclaration> parameter(new VariableDeclaration);
  parameter->type = "float";
  parameter->name = "x";
  parameter->type_declaration = scalar.get();
  parameter->layout = RefPtr<Layout>(new Layout);
  parameter->line = 3;
  RefPtr<FunctionDeclaration> function(new FunctionDeclaration);
  function->name = "f";
  function->return_type = "float";
  function->parameters.push_back(parameter);
  stage.content.body = {scalar, function};
  DeclarationValidator().apply(stage, Features::latest(Qel::GL::OPENGL));
  ASSERT_EQ(stage.diagnostics.size(), 1u);
  EXPECT_EQ(stage.diagnostics[0].message, "Layout qualifier not allowed on function parameter");
  EXPECT_EQ(stage.diagnostics[0].line, 3u);
}

// Resolution makes swizzles of numbers only; a boolean's ".x" stays a member access.
TEST(ExpressionValidator, RefusesASwizzleOfABoolean) {
  Stage stage(Stage::VERTEX);
  BasicTypeDeclaration boolean;
  boolean.kind = BasicTypeDeclaration::BOOL;
  boolean.name = "bool";
  RefPtr<Literal> value(new Literal);
  // The literal only borrows boolean, which stays on the stack for the whole test.
  value->type = &boolean;
  RefPtr<Swizzle> swizzle(new Swizzle);
  swizzle->left = value;
  swizzle->component_group = "x";
  swizzle->count = 1;
  swizzle->line = 2;
  RefPtr<ExpressionStatement> statement(new ExpressionStatement);
  statement->expression = swizzle;
  stage.content.body = {statement};
  ExpressionValidator().apply(stage);
  ASSERT_EQ(stage.diagnostics.size(), 1u);
  EXPECT_EQ(stage.diagnostics[0].message, "Swizzle applied to 'bool' which is neither a scalar nor a vector");
  EXPECT_EQ(stage.diagnostics[0].line, 2u);
}

}  // namespace

}  // namespace validator_test
}  // namespace
