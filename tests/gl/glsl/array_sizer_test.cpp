/*
 * Tests array sizing during generation by running the whole pipeline on small multi-stage sources
 * and reading back one variable's size in one stage. gl_ClipDistance is sized by its highest
 * constant subscript. Geometry inputs take the vertex count of the input primitive, and
 * tessellation per-vertex inputs take a size that depends on the graphics API. The control stage's
 * outputs follow its vertices layout. A user array indexed by a variable keeps no size. size_of
 * renders each result as text, so a mismatch prints the actual size.
 */
#include <gtest/gtest.h>

#include <string>

#include "pipeline_helpers.h"
#include "resolve_helpers.h"

namespace {
namespace array_sizer_test {

using namespace Qel::GL::SL;

namespace {

// The array size after generation as text, "[]" when unsized.
std::string size_of(Stage &stage, const std::string &name) {
  // A stage without the variable gives "(none)", which keeps a missing variable apart from an
  // unsized one.
  VariableDeclaration *array = QelTest::find_variable(stage, name);
  if (!array)
    return "(none)";
  // A size that is present but is not a literal gets its own marker. "[]" is kept for when there
  // is no size expression at all.
  auto size = dynamic_cast<Literal *>(array->array_size.get());
  if (array->array_size && !size)
    return "(not a literal)";
  // The text comes from the literal's token, so "[4]" means the token "4".
  return "[" + (size ? size->token : std::string()) + "]";
}

// The statements placed in the vertex main after gl_Position, and the size text expected for
// gl_ClipDistance.
struct ClipCase {
  const char *writes;
  const char *want;
};

// The size is the highest constant subscript plus one: [0] and [1] give [2], and [3] gives [4].
// With no write, or only a variable subscript, the array still comes out as [1].
const ClipCase clip_cases[] = {
    {"gl_ClipDistance[0] = 1.0; gl_ClipDistance[1] = 1.0;", "[2]"},
    {"gl_ClipDistance[3] = 1.0;", "[4]"},
    // The highest subscript holds, wherever it stands.
    {"gl_ClipDistance[3] = 1.0; gl_ClipDistance[1] = 1.0;", "[4]"},
    {"gl_ClipDistance[1] = 1.0; gl_ClipDistance[3] = 1.0; gl_ClipDistance[0] = 1.0;", "[4]"},
    {"", "[1]"},
    {"int i = 2; gl_ClipDistance[i] = 1.0;", "[1]"},
};

TEST(ArraySizer, SizesABuiltinArrayByItsHighestConstantSubscript) {
  for (const ClipCase &c : clip_cases) {
    QelTest::PipelineRun run(std::string("#pragma QEL stage(vertex)\n"
                                         "void main() { gl_Position = vec4(0.0); ") +
                             c.writes + " }\n");
    run.generate();
    EXPECT_EQ(size_of(run.stage(Stage::VERTEX), "gl_ClipDistance"), c.want) << c.writes;
  }
}

// weights is read only through count and stays unsized. offsets is read at the constant 2 and gets
// 2 + 1 = 3.
TEST(ArraySizer, LeavesAUserArrayIndexedByVariablesUnsized) {
  QelTest::PipelineRun run("#pragma QEL stage(vertex)\n"
                           "uniform float weights[];\n"
                           "uniform float offsets[];\n"
                           "uniform int count;\n"
                           "void main() { gl_Position = vec4(weights[count], offsets[2], 0.0, 1.0); }\n");
  run.generate();
  EXPECT_EQ(size_of(run.stage(Stage::VERTEX), "weights"), "[]");
  EXPECT_EQ(size_of(run.stage(Stage::VERTEX), "offsets"), "[3]");
}

// The geometry input layout line, then the expected sizes of the input normal carried over from
// the vertex stage and of gl_in.
struct PrimitiveCase {
  const char *input_layout;
  const char *generated_input;
  const char *builtin_input;
};

const PrimitiveCase primitive_cases[] = {
    {"layout(points) in;\n", "[1]", "[1]"},
    {"layout(lines) in;\n", "[2]", "[2]"},
    {"layout(triangles) in;\n", "[3]", "[3]"},
    {"layout(lines_adjacency) in;\n", "[4]", "[4]"},
    {"layout(triangles_adjacency) in;\n", "[6]", "[6]"},
    {"", "[]", "[1]"},
};

TEST(ArraySizer, SizesGeometryInputsByTheInputPrimitive) {
  for (const PrimitiveCase &c : primitive_cases) {
    // The vertex stage writes normal and the geometry stage reads normal[0], so normal becomes the
    // geometry stage's array input.
    QelTest::PipelineRun run(std::string("#pragma QEL stage(vertex)\n"
                                         "out vec3 normal;\n"
                                         "void main() { normal = vec3(1.0); gl_Position = vec4(0.0); }\n"
                                         "#pragma QEL stage(geometry)\n") +
                             c.input_layout +
                             "layout(points, max_vertices=1) out;\n"
                             "out vec3 n;\n"
                             "void main() { n = normal[0]; gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n");
    run.generate();
    Stage &geometry = run.stage(Stage::GEOMETRY);
    EXPECT_EQ(size_of(geometry, "normal"), c.generated_input) << c.input_layout;
    EXPECT_EQ(size_of(geometry, "gl_in"), c.builtin_input) << c.input_layout;
  }
}

// Control declares vertices=4 and eval declares quads. The constant reads normal[0], n[1] and
// gl_in[2] would give other sizes if subscripts decided them.
const std::string tessellation_source = R"(#pragma QEL stage(vertex)
out vec3 normal;
void main() { normal = vec3(1.0); gl_Position = vec4(0.0); }
#pragma QEL stage(tess_control)
layout(vertices=4) out;
out vec3 n[];
void main()
{
  gl_TessLevelOuter[0] = 2.0;
  n[gl_InvocationID] = normal[0];
  gl_out[gl_InvocationID].gl_Position = gl_in[0].gl_Position;
}
#pragma QEL stage(tess_eval)
layout(quads) in;
in vec3 n[];
out vec3 v;
void main() { v = n[1]; gl_Position = gl_in[2].gl_Position; }
)";

struct TessellationCase {
  Qel::GL::GraphicsApi api;
  // The size of the per-vertex inputs, which the patch decides at draw time.
  const char *input;
};

const TessellationCase tessellation_cases[] = {
    // GLSL sizes them by gl_MaxPatchVertices itself.
    {Qel::GL::OPENGL, "[]"},
    // SPIR-V needs a size: the least gl_MaxPatchVertices may be.
    {Qel::GL::VULKAN, "[32]"},
};

TEST(ArraySizer, SizesTessellationArraysByThePatchNotBySubscripts) {
  for (const TessellationCase &c : tessellation_cases) {
    // Features::latest picks the newest target of the case's API, which decides between "[]" and
    // "[32]".
    QelTest::PipelineRun run(tessellation_source, Features::latest(c.api));
    run.generate();
    Stage &control = run.stage(Stage::TESS_CONTROL);
    Stage &evaluation = run.stage(Stage::TESS_EVAL);
    // Per-vertex inputs of both stages, built-in and user-declared alike, share one expected size.
    EXPECT_EQ(size_of(control, "normal"), c.input) << c.api;
    EXPECT_EQ(size_of(control, "gl_in"), c.input) << c.api;
    EXPECT_EQ(size_of(evaluation, "n"), c.input) << c.api;
    EXPECT_EQ(size_of(evaluation, "gl_in"), c.input) << c.api;
    // The control stage's outputs hold one element per output vertex.
    EXPECT_EQ(size_of(control, "n"), "[4]") << c.api;
    EXPECT_EQ(size_of(control, "gl_out"), "[4]") << c.api;
  }
}

}  // namespace

}  // namespace array_sizer_test
}  // namespace
