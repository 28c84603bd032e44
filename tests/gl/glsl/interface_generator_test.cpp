/*
 * Checks the interfaces generated between the stages of one pipeline. PipelineRun parses a
 * multi-stage source and generate() runs the generator. Most tests compare the dump of one stage's
 * own statements, and the others read the links and interpolation left on the declarations. The
 * cases cover several situations: an input made for a previous-stage output that is read but never
 * declared, flat integer fragment inputs, an output declared inside a function moved to global
 * scope, and passthrough forwarding in a geometry stage. They also cover prefixed names matched
 * across stages and anonymous output blocks. Further tests check links in both directions, outputs
 * turned flat for the inputs that read them, and the diagnostic for an array output a geometry
 * stage reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pipeline_helpers.h"
#include "resolve_helpers.h"

namespace {
namespace interface_generator_test {

using namespace Qel::GL::SL;

namespace {

// One row of the generator table, run by WritesTheImplicitInterfaces.
struct GeneratorCase {
  const char *name;
  const char *source;
  // Which stage's statements are dumped and compared; the other stages of the source are generated
  // but not checked here.
  Stage::Type stage;
  // The dump of the stage's own statements after generation.
  const char *want;
};

const GeneratorCase generator_cases[] = {
    {"an output of the previous stage used here gets an input in front of its first use",
     "#pragma QEL stage(vertex)\n"
     "out vec3 world_normal;\n"
     "void main() { world_normal = vec3(0.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 frag_color;\n"
     "void main() { frag_color = vec4(world_normal, 1.0); }\n",
     Stage::FRAGMENT,
     R"(Stage: fragment
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:5> %1 out vec4 frag_color
  │ └╴Type: %2 vec4
  ├╴<generated> %3 in vec3 world_normal (linked)
  │ └╴Type: %4 vec3
  └╴<1:6> %5 void main()
    ├╴Return type: %6 void
    └╴<generated> Block {}
      └╴<1:6> expr;
        └╴<1:6> Assignment: = -> vec4
          ├╴Target: %1
          ├╴<1:6> %1 frag_color -> vec4
          └╴<1:6> Function call: vec4 (constructor) -> vec4
            ├╴<1:6> %3 world_normal -> vec3
            └╴<1:6> Literal: 1.0 -> float
)"},
    {"integer fragment inputs are flat, float ones are not",
     "#pragma QEL stage(vertex)\n"
     "out ivec2 cell;\n"
     "out uint id;\n"
     "out float fade;\n"
     "void main() { cell = ivec2(0); id = 1u; fade = 0.5; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 frag_color;\n"
     "void main() { frag_color = vec4(vec2(cell), float(id), fade); }\n",
     Stage::FRAGMENT,
     R"(Stage: fragment
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:7> %1 out vec4 frag_color
  │ └╴Type: %2 vec4
  ├╴<generated> %3 flat in ivec2 cell (linked)
  │ └╴Type: %4 ivec2
  ├╴<generated> %5 flat in uint id (linked)
  │ └╴Type: %6 uint
  ├╴<generated> %7 in float fade (linked)
  │ └╴Type: %8 float
  └╴<1:8> %9 void main()
    ├╴Return type: %10 void
    └╴<generated> Block {}
      └╴<1:8> expr;
        └╴<1:8> Assignment: = -> vec4
          ├╴Target: %1
          ├╴<1:8> %1 frag_color -> vec4
          └╴<1:8> Function call: vec4 (constructor) -> vec4
            ├╴<1:8> Function call: vec2 (constructor) -> vec2
            │ └╴<1:8> %3 cell -> ivec2
            ├╴<1:8> Function call: float (constructor) -> float
            │ └╴<1:8> %5 id -> uint
            └╴<1:8> %7 fade -> float
)"},
    {"an output declared in a function moves to global scope and leaves its assignment",
     "#pragma QEL stage(vertex)\n"
     "vec3 transform(vec3 x) { out vec3 n = normalize(x); out float w; return x; }\n"
     "void main() { gl_Position = vec4(transform(vec3(1.0)), 1.0); }\n",
     Stage::VERTEX,
     R"(Stage: vertex
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:2> %1 out vec3 n
  │ └╴Type: %2 vec3
  ├╴<1:2> %3 out float w
  │ └╴Type: %4 float
  ├╴<1:2> %5 vec3 transform(vec3)
  │ ├╴Return type: %2 vec3
  │ ├╴<1:2> %6 vec3 x
  │ │ └╴Type: %2 vec3
  │ └╴<generated> Block {}
  │   ├╴Variable: %6 vec3 x
  │   ├╴<1:2> expr;
  │   │ └╴<generated> Assignment: = -> vec3
  │   │   ├╴Target: %1
  │   │   ├╴<generated> %1 n -> vec3
  │   │   └╴<1:2> Function call: %7 normalize -> vec3
  │   │     └╴<1:2> %6 x -> vec3
  │   └╴<1:2> return
  │     └╴<1:2> %6 x -> vec3
  └╴<1:3> %8 void main()
    ├╴Return type: %9 void
    └╴<generated> Block {}
      └╴<1:3> expr;
        └╴<1:3> Assignment: = -> vec4
          ├╴Target: %10 .0
          ├╴<1:3> Member access: %11 .gl_Position (0) -> vec4
          │ └╴<1:3> %10 out gl_PerVertex -> _out_gl_PerVertex
          └╴<1:3> Function call: vec4 (constructor) -> vec4
            ├╴<1:3> Function call: %5 transform -> vec3
            │ └╴<1:3> Function call: vec3 (constructor) -> vec3
            │   └╴<1:3> Literal: 1.0 -> float
            └╴<1:3> Literal: 1.0 -> float
)"},
    // Inputs first in name order (color before normal; their array types come from the
    // type resolver), then their outputs, and the assignments where the statement stood:
    // the position, then each input.
    {"passthrough forwards every unused output of the previous stage",
     "#pragma QEL stage(vertex)\n"
     "out vec3 normal;\n"
     "out vec4 color;\n"
     "void main() { normal = vec3(0.0); color = vec4(1.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(geometry)\n"
     "layout(triangles) in;\n"
     "layout(triangle_strip, max_vertices=3) out;\n"
     "void main() {\n"
     "  for (int i = 0; i < 3; ++i) { passthrough[i]; EmitVertex(); }\n"
     "}\n",
     Stage::GEOMETRY,
     R"(Stage: geometry
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:6> Layout: in
  │ └╴<1:6> Layout
  │   └╴triangles
  ├╴<1:7> Layout: out
  │ └╴<1:7> Layout
  │   ├╴triangle_strip
  │   └╴max_vertices=3
  ├╴<internal> %1 typedef vec4[]
  │ └╴Base: %2 vec4
  ├╴<generated> %3 in vec4 color (linked)
  │ ├╴Type: %1 vec4[]
  │ └╴Array []
  │   └╴<generated> Literal: 3 -> int
  ├╴<internal> %4 typedef vec3[]
  │ └╴Base: %5 vec3
  ├╴<generated> %6 in vec3 normal (linked)
  │ ├╴Type: %4 vec3[]
  │ └╴Array []
  │   └╴<generated> Literal: 3 -> int
  ├╴<generated> %7 out vec4 _gs_out_color
  │ └╴Type: %2 vec4
  ├╴<generated> %8 out vec3 _gs_out_normal
  │ └╴Type: %5 vec3
  └╴<1:8> %9 void main()
    ├╴Return type: %10 void
    └╴<generated> Block {}
      └╴<1:9> for()
        ├╴Initialization
        │ └╴<1:9> %11 int i
        │   ├╴Type: %12 int
        │   └╴<1:9> Literal: 0 -> int
        ├╴Condition
        │ └╴<1:9> Binary: < -> bool
        │   ├╴<1:9> %11 i -> int
        │   └╴<1:9> Literal: 3 -> int
        ├╴Loop
        │ └╴<1:9> Unary: ++, prefix -> int
        │   └╴<1:9> %11 i -> int
        └╴<generated> Block {}
          ├╴Variable: %11 int i
          ├╴<generated> expr;
          │ └╴<generated> Assignment: = -> vec4
          │   ├╴Target: %13 .0
          │   ├╴<generated> Member access: %14 .gl_Position (0) -> vec4
          │   │ └╴<generated> %13 out gl_PerVertex -> _out_gl_PerVertex
          │   └╴<generated> Member access: %15 .gl_Position (0) -> vec4
          │     └╴<generated> Binary: [] -> _in_gl_PerVertex
          │       ├╴<generated> %16 gl_in -> _in_gl_PerVertex[]
          │       └╴<1:9> %11 i -> int
          ├╴<generated> expr;
          │ └╴<generated> Assignment: = -> vec4
          │   ├╴Target: %7
          │   ├╴<generated> %7 _gs_out_color -> vec4
          │   └╴<generated> Binary: [] -> vec4
          │     ├╴<generated> %3 color -> vec4[]
          │     └╴<1:9> %11 i -> int
          ├╴<generated> expr;
          │ └╴<generated> Assignment: = -> vec3
          │   ├╴Target: %8
          │   ├╴<generated> %8 _gs_out_normal -> vec3
          │   └╴<generated> Binary: [] -> vec3
          │     ├╴<generated> %6 normal -> vec3[]
          │     └╴<1:9> %11 i -> int
          └╴<1:9> expr;
            └╴<1:9> Function call: %17 EmitVertex -> void
)"},
    {"a fragment stage takes a prefixed geometry output by its plain name",
     "#pragma QEL stage(vertex)\n"
     "out vec4 color;\n"
     "void main() { color = vec4(1.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(geometry)\n"
     "layout(points) in;\n"
     "layout(points, max_vertices=1) out;\n"
     "void main() { passthrough[0]; EmitVertex(); }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 frag_color;\n"
     "void main() { frag_color = color; }\n",
     Stage::FRAGMENT,
     R"(Stage: fragment
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:9> %1 out vec4 frag_color
  │ └╴Type: %2 vec4
  ├╴<generated> %3 in vec4 _gs_out_color (linked)
  │ └╴Type: %2 vec4
  └╴<1:10> %4 void main()
    ├╴Return type: %5 void
    └╴<generated> Block {}
      └╴<1:10> expr;
        └╴<1:10> Assignment: = -> vec4
          ├╴Target: %1
          ├╴<1:10> %1 frag_color -> vec4
          └╴<1:10> %3 _gs_out_color -> vec4
)"},
    {"a geometry stage takes a prefixed vertex output as an unsized array",
     "#pragma QEL stage(vertex)\n"
     "out vec4 _vs_out_color;\n"
     "void main() { _vs_out_color = vec4(1.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(geometry)\n"
     "layout(triangle_strip, max_vertices=3) out;\n"
     "out vec4 c;\n"
     "void main() { c = color[0]; EmitVertex(); }\n",
     Stage::GEOMETRY,
     R"(Stage: geometry
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:5> Layout: out
  │ └╴<1:5> Layout
  │   ├╴triangle_strip
  │   └╴max_vertices=3
  ├╴<1:6> %1 out vec4 c
  │ └╴Type: %2 vec4
  ├╴<internal> %3 typedef vec4[]
  │ └╴Base: %2 vec4
  ├╴<generated> %4 in vec4 _vs_out_color (linked)
  │ ├╴Type: %3 vec4[]
  │ └╴Array []
  └╴<1:7> %5 void main()
    ├╴Return type: %6 void
    └╴<generated> Block {}
      ├╴<1:7> expr;
      │ └╴<1:7> Assignment: = -> vec4
      │   ├╴Target: %1
      │   ├╴<1:7> %1 c -> vec4
      │   └╴<1:7> Binary: [] -> vec4
      │     ├╴<1:7> %4 _vs_out_color -> vec4[]
      │     └╴<1:7> Literal: 0 -> int
      └╴<1:7> expr;
        └╴<1:7> Function call: %7 EmitVertex -> void
)"},
    // Only the first anonymous block is passed on: b stays unresolved.
    {"a member of an anonymous output block brings a copy of the block",
     "#pragma QEL stage(vertex)\n"
     "out A { vec2 a; };\n"
     "out B { vec2 b; };\n"
     "void main() { a = vec2(0.0); b = vec2(1.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 frag_color;\n"
     "void main() { frag_color = vec4(a, b); }\n",
     Stage::FRAGMENT,
     R"(Stage: fragment
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴<1:6> %1 out vec4 frag_color
  │ └╴Type: %2 vec4
  ├╴<1:2> %3 struct _in_A
  │ ├╴Interface block: A
  │ ├╴Extended alignment
  │ └╴<generated> Block {}
  │   ├╴Variable: %4 vec2 a
  │   └╴<1:2> %4 vec2 a
  │     └╴Type: %5 vec2
  ├╴<generated> %6 in _in_A in A (linked)
  │ ├╴Type: %3 _in_A
  │ └╴Interface block: A
  └╴<1:7> %7 void main()
    ├╴Return type: %8 void
    └╴<generated> Block {}
      └╴<1:7> expr;
        └╴<1:7> Assignment: = -> ?
          ├╴Target: %1
          ├╴<1:7> %1 frag_color -> vec4
          └╴<1:7> Function call: vec4 (constructor) -> ?
            ├╴<1:7> Member access: %4 .a (0) -> vec2
            │ └╴<1:7> %6 in A -> _in_A
            └╴<1:7> b -> ?
)"},
};

TEST(InterfaceGenerator, WritesTheImplicitInterfaces) {
  for (const GeneratorCase &c : generator_cases) {
    // A fresh run per row, so inputs generated for one row never appear in the next.
    QelTest::PipelineRun run(c.source);
    run.generate();
    EXPECT_EQ(run.own_dump(c.stage), c.want) << c.name;
  }
}

TEST(InterfaceGenerator, LinksAGeneratedInputBothWays) {
  // Reuses the first row's source: a vertex output world_normal that the fragment stage reads
  // without declaring.
  QelTest::PipelineRun run(generator_cases[0].source);
  run.generate();
  VariableDeclaration *output = QelTest::find_variable(run.stage(Stage::VERTEX), "world_normal");
  VariableDeclaration *input = QelTest::find_variable(run.stage(Stage::FRAGMENT), "world_normal");
  // The fragment lookup finds the generated input, since the source declares none there.
  ASSERT_TRUE(output && input);
  // The output and the input must point at each other.
  EXPECT_EQ(input->linked_declaration, output);
  EXPECT_EQ(output->linked_declaration, input);
  // The generated input's type is the fragment stage's own vec3 declaration, not the vertex
  // stage's.
  EXPECT_EQ(input->type_declaration, run.stage(Stage::FRAGMENT).types.at("vec3"));
}

TEST(InterfaceGenerator, LinksADeclaredInputToTheOutputOfItsName) {
  // Here the fragment stage declares uv itself, so nothing is generated for it, yet the input and
  // the output must still be linked by name.
  QelTest::PipelineRun run("#pragma QEL stage(vertex)\n"
                           "out vec2 uv;\n"
                           "void main() { uv = vec2(0.0); gl_Position = vec4(0.0); }\n"
                           "#pragma QEL stage(fragment)\n"
                           "in vec2 uv;\n"
                           "out vec4 frag_color;\n"
                           "void main() { frag_color = vec4(uv, 0.0, 1.0); }\n");
  run.generate();
  VariableDeclaration *output = QelTest::find_variable(run.stage(Stage::VERTEX), "uv");
  VariableDeclaration *input = QelTest::find_variable(run.stage(Stage::FRAGMENT), "uv");
  EXPECT_EQ(input->linked_declaration, output);
  EXPECT_EQ(output->linked_declaration, input);
}

// GLSL before 4.40 links only outputs and inputs of the same interpolation, and integer
// fragment inputs must be flat.
TEST(InterfaceGenerator, OutputsReadByFlatInputsBecomeFlat) {
  // want pairs a vertex output name with the interpolation the generator must leave on it, where
  // "" means none.
  struct Case {
    const char *name;
    const char *source;
    std::vector<std::pair<const char *, const char *>> want;
  };
  // In the first row the int and uint outputs become flat because their generated inputs are flat,
  // while fade does not. In the second row only n is read by a flat input; m is never read and
  // stays as declared. In the third row passthrough forwards the vertex input group as output
  // _vs_out_group, which the fragment reads as an integer input, so the output is flat.
  const Case cases[] = {
      {"generated inputs",
       "#pragma QEL stage(vertex)\n"
       "out ivec2 cell;\n"
       "out uint id;\n"
       "out float fade;\n"
       "void main() { cell = ivec2(0); id = 1u; fade = 0.5; }\n"
       "#pragma QEL stage(fragment)\n"
       "out vec4 frag_color;\n"
       "void main() { frag_color = vec4(vec2(cell), float(id), fade); }\n",
       {{"cell", "flat"}, {"id", "flat"}, {"fade", ""}}},
      {"a declared input",
       "#pragma QEL stage(vertex)\n"
       "out int n;\n"
       "out int m;\n"
       "void main() { n = 1; m = 2; }\n"
       "#pragma QEL stage(fragment)\n"
       "flat in int n;\n"
       "out vec4 frag_color;\n"
       "void main() { frag_color = vec4(float(n)); }\n",
       {{"n", "flat"}, {"m", ""}}},
      {"a vertex input passed through",
       "#pragma QEL stage(vertex)\n"
       "layout(location=0) in uvec4 group;\n"
       "void main() { gl_Position = vec4(0.0); passthrough; }\n"
       "#pragma QEL stage(fragment)\n"
       "out vec4 frag_color;\n"
       "void main() { frag_color = vec4(group); }\n",
       {{"_vs_out_group", "flat"}}},
  };
  for (const Case &c : cases) {
    QelTest::PipelineRun run(c.source);
    run.generate();
    for (const auto &[name, interpolation] : c.want) {
      // The vertex stage is searched because the interpolation is checked on the output side.
      VariableDeclaration *output = QelTest::find_variable(run.stage(Stage::VERTEX), name);
      ASSERT_NE(output, nullptr) << c.name << ": " << name;
      EXPECT_EQ(output->interpolation, interpolation) << c.name << ": " << name;
    }
  }
}

// The geometry stage reads x[0] from a vertex output that is already an array, which the generated
// interface does not support.
TEST(InterfaceGenerator, WarnsOfAnArrayOutputReadByAGeometryStage) {
  QelTest::PipelineRun run("#pragma QEL stage(vertex)\n"
                           "out float x[2];\n"
                           "void main() { x[0] = 1.0; x[1] = 2.0; gl_Position = vec4(0.0); }\n"
                           "#pragma QEL stage(geometry)\n"
                           "layout(points) in;\n"
                           "layout(points, max_vertices=1) out;\n"
                           "out float y;\n"
                           "void main() {\n"
                           "  y = x[0];\n"
                           "  EmitVertex();\n"
                           "}\n");
  run.generate();
  EXPECT_EQ(run.diagnostics(), "x.glsl:9: Can't access 'x' through automatic interface because it's an array\n");
  // No input named x is added to the geometry stage.
  EXPECT_EQ(QelTest::find_variable(run.stage(Stage::GEOMETRY), "x"), nullptr);
}

}  // namespace

}  // namespace interface_generator_test
}  // namespace
