/*
 * Checks the GLSL parser by parsing source text and comparing the result with expected strings.
 * The strings are either a tree dump from parse_dump or an error text that starts with "error: ".
 * Tables of ParseCase pairs drive most tests. Global declarations are compared after the shared
 * stage's header, and statements after the line of the function f that wraps them. Other tests
 * build a Module with ModuleCache::add_module, or with Parser directly, and read what dumps leave
 * out: flags, type kinds, line and source numbers, stage links, versions, what survives an error
 * and the nesting limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/refptr.h"
#include "gl/glsl/except.h"
#include "gl/glsl/module_cache.h"
#include "gl/glsl/parser.h"
#include "parse_dump_helpers.h"

namespace {
namespace parser_test {

using namespace Qel::GL::SL;
using QelTest::dump_below;
using QelTest::parse_dump;

namespace {

// source is the GLSL text; want is the expected dump, or an error text starting with "error: ".
struct ParseCase {
  const char *source;
  const char *want;
};

// What every dump of a parsed shared stage starts with: no version was asked for.
const std::string shared_header = "Stage: shared\n├╴Version: 0.00\n";

// Error texts carry no stage header, so a want starting with "error: " (seven characters) is
// returned unchanged.
std::string with_header(const std::string &want) {
  return want.compare(0, 7, "error: ") == 0 ? want : shared_header + want;
}

// Global declarations as dumps of the shared stage after its header, each checked by
// hand against the declaration's form.
const ParseCase declaration_cases[] = {
    {"",
     R"(└╴<generated> Block (inline)
)"},
    {"vec4 color;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 vec4 color
)"},
    {"const float PI = 3.1415926535;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 const float PI
    └╴<1:1> Literal: 3.1415926535 -> ?
)"},
    {"patch out float gl_TessLevelOuter[4];",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 patch out float gl_TessLevelOuter
    └╴Array []
      └╴<1:1> Literal: 4 -> ?
)"},
    {"flat centroid out highp vec4 v;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 flat centroid out highp vec4 v
)"},
    // A later qualifier of the same class replaces the earlier one.
    {"in out vec4 v;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 out vec4 v
)"},
    {"float weights[];",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 float weights
    └╴Array []
)"},
    {"layout(location=0) out vec4 frag_color;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 out vec4 frag_color
    └╴<1:1> Layout
      └╴location=0
)"},
    {"layout(std140) uniform;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> Layout: uniform
    └╴<1:1> Layout
      └╴std140
)"},
    {"layout(triangle_strip, max_vertices=18) out;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> Layout: out
    └╴<1:1> Layout
      ├╴triangle_strip
      └╴max_vertices=18
)"},
    {"uniform Lighting { vec4 ambient_color; };",
     R"(├╴Type: %1 _uniform_Lighting
└╴<generated> Block (inline)
  ├╴<1:1> %1 struct _uniform_Lighting
  │ ├╴Interface block: Lighting
  │ └╴<generated> Block {}
  │   └╴<1:1> %2 vec4 ambient_color
  └╴<1:1> %3 uniform _uniform_Lighting uniform Lighting
)"},
    {"uniform Lighting { vec4 a; }; uniform Lighting { vec4 b; } lighting;",
     R"(├╴Type: %1 _uniform_Lighting
├╴Type: %2 _uniform_Lighting_1
└╴<generated> Block (inline)
  ├╴<1:1> %1 struct _uniform_Lighting
  │ ├╴Interface block: Lighting
  │ └╴<generated> Block {}
  │   └╴<1:1> %3 vec4 a
  ├╴<1:1> %4 uniform _uniform_Lighting uniform Lighting
  ├╴<1:1> %2 struct _uniform_Lighting_1
  │ ├╴Interface block: Lighting
  │ └╴<generated> Block {}
  │   └╴<1:1> %5 vec4 b
  └╴<1:1> %6 uniform _uniform_Lighting_1 lighting
)"},
    {"out gl_PerVertex { vec4 gl_Position; } gl_out[];",
     R"(├╴Type: %1 _out_gl_PerVertex
└╴<generated> Block (inline)
  ├╴<1:1> %1 struct _out_gl_PerVertex
  │ ├╴Interface block: gl_PerVertex
  │ └╴<generated> Block {}
  │   └╴<1:1> %2 vec4 gl_Position
  └╴<1:1> %3 out _out_gl_PerVertex gl_out
    └╴Array []
)"},
    {"layout(set=0) uniform Lighting { layout(offset=16) vec4 c; } l[2];",
     R"(├╴Type: %1 _uniform_Lighting
└╴<generated> Block (inline)
  ├╴<1:1> %1 struct _uniform_Lighting
  │ ├╴Interface block: Lighting
  │ └╴<generated> Block {}
  │   └╴<1:1> %2 vec4 c
  │     └╴<1:1> Layout
  │       └╴offset=16
  └╴<1:1> %3 uniform _uniform_Lighting l
    ├╴<1:1> Layout
    │ └╴set=0
    └╴Array []
      └╴<1:1> Literal: 2 -> ?
)"},
    {"buffer Data { vec4 values[]; };",
     R"(├╴Type: %1 _buffer_Data
└╴<generated> Block (inline)
  ├╴<1:1> %1 struct _buffer_Data
  │ ├╴Interface block: Data
  │ └╴<generated> Block {}
  │   └╴<1:1> %2 vec4 values
  │     └╴Array []
  └╴<1:1> %3 buffer _buffer_Data buffer Data
)"},
    {"struct Light { vec3 position; float radius; }; Light l;",
     R"(├╴Type: %1 Light
└╴<generated> Block (inline)
  ├╴<1:1> %1 struct Light
  │ └╴<generated> Block {}
  │   ├╴<1:1> %2 vec3 position
  │   └╴<1:1> %3 float radius
  └╴<1:1> %4 Light l
)"},
    {"vec4 get_color();",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 vec4 get_color(?) (undefined)
)"},
    {"vec4 get_color() { return vec4(1.0); }",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 vec4 get_color(?)
    └╴<generated> Block {}
      └╴<1:1> return
        └╴<1:1> Function call: vec4 -> ?
          └╴<1:1> Literal: 1.0 -> ?
)"},
    {"void f(in vec3 a, out float b, inout int c, mat4 d);",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 void f(?) (undefined)
    ├╴<1:1> %2 in vec3 a
    ├╴<1:1> %3 out float b
    ├╴<1:1> %4 inout int c
    ├╴<1:1> %5 mat4 d
)"},
    {"void clipping(vec3 eye_vertex) override { }",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 void clipping(?)
    ├╴<1:1> %2 vec3 eye_vertex
    └╴<generated> Block {}
)"},
    {"virtual vec3 get_normal() { return n; }",
     R"(└╴<generated> Block (inline)
  └╴<1:1> %1 vec3 get_normal(?)
    └╴<generated> Block {}
      └╴<1:1> return
        └╴<1:1> n -> ?
)"},
    {"import_me x;",
     "error: x.glsl:1: Parse error at 'import_me': expected a global declaration"},
    {"precision highp float;",
     R"(└╴<generated> Block (inline)
  └╴<1:1> precision highp float
)"},
    {"typedef vector(4) float rgba; rgba c;",
     R"(├╴Type: %1 rgba
└╴<generated> Block (inline)
  ├╴<1:1> %1 typedef rgba
  │ └╴Vector: 4
  └╴<1:1> %2 rgba c
)"},
    {"typedef mat2 m2; typedef float weights[];",
     R"(├╴Type: %1 m2
├╴Type: %2 weights
└╴<generated> Block (inline)
  ├╴<1:1> %1 typedef m2
  └╴<1:1> %2 typedef weights
)"},
    {"typedef image(dimensions=2[], shadow, sampled) float s2as;",
     R"(├╴Type: %1 s2as
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef s2as
    ├╴Dimensions: 2D array
    ├╴Sampled
    └╴Shadow
)"},
    {"typedef image(multisample, dimensions=3, dimensions=cube) float x;",
     R"(├╴Type: %1 x
└╴<generated> Block (inline)
  └╴<1:1> %1 typedef x
    ├╴Dimensions: Cube
    └╴Multisample
)"},
};

// Each source is parsed on its own, and a mismatch reports the source that caused it.
TEST(Parser, ReadsGlobalDeclarations) {
  for (const auto &c : declaration_cases)
    EXPECT_EQ(parse_dump(c.source), with_header(c.want)) << c.source;
}

// What the dump leaves out: virtual and override, a type definition's kind and base, the
// instance of an interface block.
TEST(Parser, KeepsTheDeclarationDetailsTheDumpLeavesOut) {
  ModuleCache cache;
  Module &module = cache.add_module("virtual vec3 n() { return v; }\nvoid c(vec3 e) override { }\n"
                                    "typedef mat2 m2;\ntypedef float weights[];\ntypedef vector(3) vec3 m3;\n"
                                    "uniform Lighting { vec4 a; } lighting;\n",
                                    "x.glsl");
  // The body keeps source order: n, c, the three type definitions, then the block's struct and its
  // instance.
  auto it = module.shared.content.body.begin();
  auto &n = static_cast<FunctionDeclaration &>(**it++);
  // virtual and override are separate flags, and each of these two functions sets only one of
  // them.
  EXPECT_TRUE(n.is_virtual);
  EXPECT_FALSE(n.is_override);
  auto &c = static_cast<FunctionDeclaration &>(**it++);
  EXPECT_FALSE(c.is_virtual);
  EXPECT_TRUE(c.is_override);
  // The size is checked only where it is non-zero; only the vector entry has one.
  const struct {
    BasicTypeDeclaration::Kind kind;
    const char *base;
    std::uint32_t size;
  } types[] = {{BasicTypeDeclaration::ALIAS, "mat2", 0},
               {BasicTypeDeclaration::ARRAY, "float", 0},
               {BasicTypeDeclaration::VECTOR, "vec3", 3}};
  for (const auto &t : types) {
    // "typedef float weights[]" gives an ARRAY kind whose base is its element type, float.
    auto &type = static_cast<BasicTypeDeclaration &>(**it++);
    EXPECT_EQ(type.kind, t.kind) << type.name;
    EXPECT_EQ(type.base, t.base) << type.name;
    if (t.size) {
      EXPECT_EQ(type.size, t.size) << type.name;
    }
  }
  // The struct made for an interface block points at its instance, which is the very next
  // statement in the body.
  auto &block = static_cast<StructDeclaration &>(**it++);
  ASSERT_NE(block.block_declaration, nullptr);
  EXPECT_EQ(block.block_declaration, it->get());
  EXPECT_EQ(block.block_declaration->name, "lighting");
}

// A declaration with a layout starts on the layout's line, where the formatter writes it,
// however far the parser looked ahead to tell a block from a variable.
TEST(Parser, GivesALaidOutDeclarationTheLineOfItsLayout) {
  ModuleCache cache;
  Module &module = cache.add_module("layout(std140) uniform Block\n{\n  vec4 a;\n};\n"
                                    "layout(location=0)\nin\nvec4 p;\n",
                                    "x.glsl");
  std::vector<std::uint32_t> lines;
  for (const Qel::RefPtr<Statement> &statement : module.shared.content.body)
    lines.push_back(statement->line);
  // The block, its instance, then the variable.
  EXPECT_EQ(lines, (std::vector<std::uint32_t>{1, 1, 5}));
}

std::string in_function(const std::string &body) {
  // The body is joined onto one line, so every statement in the expected dumps sits at <1:1>.
  return "void f() {" + body + "}";
}

// The dump of the function body's statements.
std::string body_dump(const std::string &statements) {
  // f itself is %1, so declarations inside the body number from %2.
  return dump_below(parse_dump(in_function(statements)), "Block {}");
}

// A braced body of one statement dumps as an inline block, like an unbraced one, while two
// statements or none keep "Block {}". A while loop dumps as for() with only a Condition.
const ParseCase statement_cases[] = {
    {"if (a) b = 1;",
     R"(└╴<1:1> if()
  ├╴<1:1> a -> ?
  └╴then
    └╴<generated> Block (inline)
      └╴<1:1> expr;
        └╴<1:1> Assignment: = -> ?
          ├╴<1:1> b -> ?
          └╴<1:1> Literal: 1 -> ?
)"},
    {"if (a) { b = 1; }",
     R"(└╴<1:1> if()
  ├╴<1:1> a -> ?
  └╴then
    └╴<generated> Block (inline)
      └╴<1:1> expr;
        └╴<1:1> Assignment: = -> ?
          ├╴<1:1> b -> ?
          └╴<1:1> Literal: 1 -> ?
)"},
    {"if (a) { b = 1; c = 2; }",
     R"(└╴<1:1> if()
  ├╴<1:1> a -> ?
  └╴then
    └╴<generated> Block {}
      ├╴<1:1> expr;
      │ └╴<1:1> Assignment: = -> ?
      │   ├╴<1:1> b -> ?
      │   └╴<1:1> Literal: 1 -> ?
      └╴<1:1> expr;
        └╴<1:1> Assignment: = -> ?
          ├╴<1:1> c -> ?
          └╴<1:1> Literal: 2 -> ?
)"},
    {"if (a) b(); else if (c) d(); else e();",
     R"(└╴<1:1> if()
  ├╴<1:1> a -> ?
  ├╴then
  │ └╴<generated> Block (inline)
  │   └╴<1:1> expr;
  │     └╴<1:1> Function call: b -> ?
  └╴else
    └╴<generated> Block (inline)
      └╴<1:1> if()
        ├╴<1:1> c -> ?
        ├╴then
        │ └╴<generated> Block (inline)
        │   └╴<1:1> expr;
        │     └╴<1:1> Function call: d -> ?
        └╴else
          └╴<generated> Block (inline)
            └╴<1:1> expr;
              └╴<1:1> Function call: e -> ?
)"},
    {"if (a) {}",
     R"(└╴<1:1> if()
  ├╴<1:1> a -> ?
  └╴then
    └╴<generated> Block {}
)"},
    {"for (int i = 0; i < n; ++i) x += i;",
     R"(└╴<1:1> for()
  ├╴Initialization
  │ └╴<1:1> %2 int i
  │   └╴<1:1> Literal: 0 -> ?
  ├╴Condition
  │ └╴<1:1> Binary: < -> ?
  │   ├╴<1:1> i -> ?
  │   └╴<1:1> n -> ?
  ├╴Loop
  │ └╴<1:1> Unary: ++, prefix -> ?
  │   └╴<1:1> i -> ?
  └╴<generated> Block (inline)
    └╴<1:1> expr;
      └╴<1:1> Assignment: += -> ?
        ├╴<1:1> x -> ?
        └╴<1:1> i -> ?
)"},
    {"for (;;) break;",
     R"(└╴<1:1> for()
  └╴<generated> Block (inline)
    └╴<1:1> break;
)"},
    {"for (i = 0; ; ) continue;",
     R"(└╴<1:1> for()
  ├╴Initialization
  │ └╴<1:1> expr;
  │   └╴<1:1> Assignment: = -> ?
  │     ├╴<1:1> i -> ?
  │     └╴<1:1> Literal: 0 -> ?
  └╴<generated> Block (inline)
    └╴<1:1> continue;
)"},
    {"while (x < 3) { x++; }",
     R"(└╴<1:1> for()
  ├╴Condition
  │ └╴<1:1> Binary: < -> ?
  │   ├╴<1:1> x -> ?
  │   └╴<1:1> Literal: 3 -> ?
  └╴<generated> Block (inline)
    └╴<1:1> expr;
      └╴<1:1> Unary: ++, postfix -> ?
        └╴<1:1> x -> ?
)"},
    {"float sample; out vec3 world_normal = n;",
     R"(├╴<1:1> %2 float sample
└╴<1:1> %3 out vec3 world_normal
  └╴<1:1> n -> ?
)"},
    {"const float k = 2.0;",
     R"(└╴<1:1> %2 const float k
  └╴<1:1> Literal: 2.0 -> ?
)"},
    {"return; return a + b; discard;",
     R"(├╴<1:1> return;
├╴<1:1> return
│ └╴<1:1> Binary: + -> ?
│   ├╴<1:1> a -> ?
│   └╴<1:1> b -> ?
└╴<1:1> discard;
)"},
    {"passthrough;",
     R"(└╴<1:1> passthrough
)"},
    {"f(x)[1].y;",
     R"(└╴<1:1> expr;
  └╴<1:1> Member access: .y (-1) -> ?
    └╴<1:1> Binary: [] -> ?
      ├╴<1:1> Function call: f -> ?
      │ └╴<1:1> x -> ?
      └╴<1:1> Literal: 1 -> ?
)"},
};

TEST(Parser, ReadsStatementsInFunctionBodies) {
  for (const auto &c : statement_cases)
    EXPECT_EQ(body_dump(c.source), c.want) << c.source;
}

// A local variable or parameter named like a type hides the type until its scope ends, so
// that a statement starting with the name is an expression.
TEST(Parser, TakesATypeNameAsTheVariableThatHidesIt) {
  const std::string type = "struct T { float f; };\n";
  // Each valid source either ends the hiding name's scope before using T as a type again, or uses
  // the name only as a variable. A struct member named T does not hide the type from the next
  // member.
  const char *const valid[] = {
      "void f() { vec2 T[2]; T[0] = vec2(1.0); T[1] = T[0]; }",
      "void f(float T) { T = 1.0; }",
      "void f(float T) { T = 1.0; }\nvoid g() { T x; }",
      "void f() { if (true) { float T; T = 1.0; } T x; }",
      "void f() { for (int T = 0; T < 2; T++) T += 1; T x; }",
      "struct U { float T; T t; };",
  };
  // rfind at position 0 finds "error: " only at the very start of the dump.
  for (const char *source : valid)
    EXPECT_EQ(parse_dump(type + source).rfind("error: ", 0), std::string::npos) << source;
  // Within the same scope, "T x" reads as the variable T followed by a stray x.
  EXPECT_EQ(parse_dump(type + "void f() { float T; T x; }"),
            "error: x.glsl:2: Parse error at 'x': expected an operator");
}

// A source's errors come joined by newlines in source order, and an empty quoted token means the
// input ran out.
const ParseCase error_cases[] = {
    {"; vec4 c;", "x.glsl:1: Parse error at ';': expected a global declaration"},
    {"buffer vec4 data;", "x.glsl:1: Parse error at 'buffer': expected buffer block declaration"},
    {"void f() { ; }", "x.glsl:1: Empty statement not allowed"},
    {"float x = ; float y;\nfloat z = ;", "x.glsl:1: Parse error at ';': expected an expression\n"
                                          "x.glsl:2: Parse error at ';': expected an expression"},
    {"void main() {", "x.glsl:1: Parse error at '': expected '}'"},
    {"void main() { if (a)", "x.glsl:1: Parse error at '': expected a statement\n"
                             "x.glsl:1: Parse error at '': expected '}'"},
    {"void f() int", "x.glsl:1: Parse error at 'int': expected '{' or ';'"},
    {"void f(float) {}", "x.glsl:1: Parse error at ')': expected an identifier"},
    {"void f(foo x) {}", "x.glsl:1: Parse error at 'foo': expected a type"},
    {"void f() { {} }", "x.glsl:1: Parse error at '{': expected an expression"},
    {"#pragma QEL stage(geometry)\nvoid f() { passthrough; }",
     "x.glsl:2: Parse error at ';': expected '['"},
    {"#pragma QEL stage(vertex)\nimport common;", "x.glsl:2: Imports are only allowed in the shared section"},
    {"void f() {\nx = 1;\n#pragma QEL stage(vertex)\ny = 2;\n}",
     "x.glsl:3: Changing stage not allowed here\n"
     "x.glsl:5: Parse error at '}': expected a global declaration"},
    {"#pragma QEL stage(fragment)\n#pragma QEL stage(vertex)\n", "x.glsl:2: Stage 'vertex' not allowed here"},
    {"#pragma QEL stage(fragment)\n#pragma QEL stage(fragment)\n", "x.glsl:2: Stage 'fragment' not allowed here"},
    {"#pragma QEL source(0, \"a\")\n", "x.glsl:1: Invalid source reference"},
    // Three errors make one exception of three located lines.
    {"float a = ;\nvoid f() { x = ; y = 2; }\nint b = 1 2;",
     "x.glsl:1: Parse error at ';': expected an expression\n"
     "x.glsl:2: Parse error at ';': expected an expression\n"
     "x.glsl:3: Parse error at '2': expected an operator"},
    // The recovery meets the invalid character again outside its catching.
    {"float a = ;\nvoid f() { x = $; }", "x.glsl:2: Syntax error near '$': Invalid character in source"},
};

TEST(Parser, CollectsErrorsAndSkipsToTheEndOfTheConstruct) {
  for (const auto &c : error_cases)
    EXPECT_EQ(parse_dump(c.source), std::string("error: ") + c.want) << c.source;
}

// What a failed parse kept shows in the module given to the parser directly.
TEST(Parser, KeepsWhatFollowsAnError) {
  // Both sources throw, yet the module keeps the declarations and statements parsed after the
  // error.
  const ParseCase cases[] = {
      {"float x = ; float y;", R"(└╴<generated> Block (inline)
  └╴<1:1> %1 float y
)"},
      {"void f() { x = ; y = 2; }", R"(└╴<generated> Block (inline)
  └╴<1:1> %1 void f(?)
    └╴<generated> Block {}
      └╴<1:1> expr;
        └╴<1:1> Assignment: = -> ?
          ├╴<1:1> y -> ?
          └╴<1:1> Literal: 2 -> ?
)"},
  };
  for (const auto &c : cases) {
    Module module;
    Parser parser(nullptr);
    // parse throws invalid_shader_source only after parsing all it can, so the module still holds
    // what recovery kept.
    EXPECT_THROW(parser.parse(module, std::string(c.source), "x.glsl", 1), invalid_shader_source);
    EXPECT_EQ(QelTest::module_dump(module), shared_header + c.want) << c.source;
  }
}

TEST(Parser, OpensStagesAtMarkersAndLinksThem) {
  EXPECT_EQ(parse_dump("float a;\n#pragma QEL stage(vertex)\nvec4 p;\n#pragma QEL stage(geometry)\n"
                       "void main() { passthrough[0]; }\n#pragma QEL stage(fragment)\n"),
            R"(Stage: shared
├╴Version: 0.00
└╴<generated> Block (inline)
  └╴<1:1> %1 float a
Stage: vertex
├╴Version: 0.00
└╴<generated> Block (inline)
  └╴<1:3> %1 vec4 p
Stage: geometry
├╴Version: 0.00
└╴<generated> Block (inline)
  └╴<1:5> %1 void main(?)
    └╴<generated> Block {}
      └╴<1:5> passthrough[]
        └╴<1:5> Literal: 0 -> ?
Stage: fragment
├╴Version: 0.00
└╴<generated> Block (inline)
)");
  ModuleCache cache;
  Module &module = cache.add_module("#pragma QEL stage(vertex)\n#pragma QEL stage(fragment)\n", "x.glsl");
  // Only the two marked stages are in stages; the shared section is kept apart in module.shared.
  ASSERT_EQ(module.stages.size(), 2u);
  // Each stage links to the one before it, and the first links to none.
  EXPECT_EQ(module.stages.front().previous, nullptr);
  EXPECT_EQ(module.stages.back().previous, &module.stages.front());
}

TEST(Parser, GivesTheVersionToTheStageItStandsIn) {
  ModuleCache cache;
  // A #version before any marker goes to the shared section, and one after a marker goes to that
  // marker's stage.
  Module &module = cache.add_module("#version 330\n#pragma QEL stage(fragment)\n#version 450\n", "x.glsl");
  EXPECT_EQ(module.shared.required_features.glsl_version, Qel::GL::Version(3, 30));
  EXPECT_EQ(module.stages.front().required_features.glsl_version, Qel::GL::Version(4, 50));
}

TEST(Parser, StampsNodesWithSourceAndLine) {
  ModuleCache cache;
  Module &module = cache.add_module("\n\nfloat a;\nvoid f()\n{\n  a = 1.0;\n}\n", "x.glsl");
  auto &body = module.shared.content.body;
  ASSERT_EQ(body.size(), 2u);
  // The file named in add_module is source 1.
  EXPECT_EQ(body.front()->source, 1);
  EXPECT_EQ(body.front()->line, 3u);
  auto &function = static_cast<FunctionDeclaration &>(*body.back());
  EXPECT_EQ(function.line, 4u);
  EXPECT_EQ(function.body.body.front()->line, 6u);
  // A function parsed with a body is its own definition.
  EXPECT_EQ(function.definition, &function);
}

TEST(Parser, FollowsLineDirectivesAndNamesSources) {
  ModuleCache cache;
  Module &module = cache.add_module("#pragma QEL source(2, \"lib\\tb.glsl\")\n"
                                    "#line 40 2\nfloat a;\n#line 7\nfloat b;\n",
                                    "main.glsl");
  EXPECT_EQ(module.source_map.get_name(1), "main.glsl");
  EXPECT_EQ(module.source_map.get_name(2), "lib\tb.glsl");
  auto it = module.shared.content.body.begin();
  EXPECT_EQ((*it)->source, 2);
  EXPECT_EQ((*it)->line, 40u);
  ++it;
  EXPECT_EQ((*it)->source, 2);
  EXPECT_EQ((*it)->line, 7u);
  // An unnamed source reads as its number.
  EXPECT_EQ(parse_dump("#line 9 5\nfloat c = ;\n"), "error: <5>:9: Parse error at ';': expected an expression");
  // Source 0 has no name either, so it prints as <0>.
  EXPECT_EQ(parse_dump("#line 9 0\nfloat c = ;\n"), "error: <0>:9: Parse error at ';': expected an expression");
}

std::string repeated(const std::string &piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += piece;
  return text;
}

TEST(Parser, StopsNestingAtItsLimit) {
  // Ten pairs of brackets stay within the limit and leave only the literal in the tree.
  const ParseCase cases[] = {
      {"float x = ((((((((((1))))))))));", R"(└╴<generated> Block (inline)
  └╴<1:1> %1 float x
    └╴<1:1> Literal: 1 -> ?
)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parse_dump(c.source), shared_header + c.want);
  const std::string too_deep = "error: x.glsl:1: Nesting too deep";
  // Nested brackets, chained unary operators and nested blocks each fail at a depth of 300.
  EXPECT_EQ(parse_dump("float x = " + repeated("(", 300) + "1" + repeated(")", 300) + ";"), too_deep);
  EXPECT_EQ(parse_dump("float x = " + repeated("!", 300) + "a;"), too_deep);
  // There are 301 closing braces: one for each if block plus one for the function.
  EXPECT_EQ(parse_dump("void f() {" + repeated("if (a) {", 300) + repeated("}", 301)), too_deep);
  // The rest of an else-if chain no longer parses; the first error is the depth.
  std::string chain = parse_dump("void f() {" + repeated("if (a) x = 1; else ", 300) + "x = 2; }");
  // Only the first line is compared, together with its newline, which shows that further errors
  // follow.
  EXPECT_EQ(chain.substr(0, too_deep.size() + 1), too_deep + "\n");
}

}  // namespace

}  // namespace parser_test
}  // namespace
