#include <gtest/gtest.h>

#include <string>

#include "core/refptr.h"
#include "gl/glsl/except.h"
#include "gl/glsl/module_cache.h"
#include "gl/glsl/parser.h"
#include "tree_text_helpers.h"

using namespace Qel::GL::SL;
using QelTest::parse_result;

namespace {

struct ParseCase {
  const char *source;
  const char *want;
};

// Global declarations; the expected texts follow the declaration forms by hand.
const ParseCase declaration_cases[] = {
    {"", "stage shared\n"},
    {"vec4 color;", "stage shared\n  vec4 color\n"},
    {"const float PI = 3.1415926535;", "stage shared\n  const float PI = 3.1415926535\n"},
    {"patch out float gl_TessLevelOuter[4];", "stage shared\n  patch out float gl_TessLevelOuter[4]\n"},
    {"flat centroid out highp vec4 v;", "stage shared\n  centroid flat out highp vec4 v\n"},
    // A later qualifier of the same class replaces the earlier one.
    {"in out vec4 v;", "stage shared\n  out vec4 v\n"},
    {"float weights[];", "stage shared\n  float weights[]\n"},
    {"layout(location=0) out vec4 frag_color;", "stage shared\n  layout(location=0) out vec4 frag_color\n"},
    {"layout(std140) uniform;", "stage shared\n  layout(std140) uniform\n"},
    {"layout(triangle_strip, max_vertices=18) out;",
     "stage shared\n  layout(triangle_strip, max_vertices=18) out\n"},
    {"uniform Lighting { vec4 ambient_color; };",
     "stage shared\n  struct _uniform_Lighting block Lighting instance uniform Lighting\n  {\n    vec4 ambient_color\n  "
     "}\n  uniform _uniform_Lighting 'uniform Lighting'\n"},
    {"uniform Lighting { vec4 a; }; uniform Lighting { vec4 b; } lighting;",
     "stage shared\n  struct _uniform_Lighting block Lighting instance uniform Lighting\n  {\n    vec4 a\n  }\n"
     "  uniform _uniform_Lighting 'uniform Lighting'\n"
     "  struct _uniform_Lighting_1 block Lighting instance lighting\n  {\n    vec4 b\n  }\n"
     "  uniform _uniform_Lighting_1 lighting\n"},
    {"out gl_PerVertex { vec4 gl_Position; } gl_out[];",
     "stage shared\n  struct _out_gl_PerVertex block gl_PerVertex instance gl_out\n  {\n    vec4 gl_Position\n  }\n"
     "  out _out_gl_PerVertex gl_out[]\n"},
    {"layout(set=0) uniform Lighting { layout(offset=16) vec4 c; } l[2];",
     "stage shared\n  struct _uniform_Lighting block Lighting instance l\n  {\n    layout(offset=16) vec4 c\n  }\n"
     "  layout(set=0) uniform _uniform_Lighting l[2]\n"},
    {"buffer Data { vec4 values[]; };",
     "stage shared\n  struct _buffer_Data block Data instance buffer Data\n  {\n    vec4 values[]\n  }\n"
     "  buffer _buffer_Data 'buffer Data'\n"},
    {"struct Light { vec3 position; float radius; }; Light l;",
     "stage shared\n  struct Light\n  {\n    vec3 position\n    float radius\n  }\n  Light l\n"},
    {"vec4 get_color();", "stage shared\n  function vec4 get_color();\n"},
    {"vec4 get_color() { return vec4(1.0); }",
     "stage shared\n  function vec4 get_color()\n  {\n    return vec4(1.0)\n  }\n"},
    {"void f(in vec3 a, out float b, inout int c, mat4 d);",
     "stage shared\n  function void f(in vec3 a, out float b, inout int c, mat4 d);\n"},
    {"void clipping(vec3 eye_vertex) override { }",
     "stage shared\n  function void clipping(vec3 eye_vertex) override\n  {\n  }\n"},
    {"virtual vec3 get_normal() { return n; }",
     "stage shared\n  function virtual vec3 get_normal()\n  {\n    return n\n  }\n"},
    {"import_me x;", "error: x.glsl:1: Parse error at 'import_me': expected a global declaration"},
    {"precision highp float;", "stage shared\n  precision highp float\n"},
    {"typedef vector(4) float rgba; rgba c;", "stage shared\n  typedef vector 4 float rgba\n  rgba c\n"},
    {"typedef mat2 m2; typedef float weights[];",
     "stage shared\n  typedef alias mat2 m2\n  typedef array float weights\n"},
    {"typedef image(dimensions=2[], shadow, sampled) float s2as;",
     "stage shared\n  typedef image(dimensions=2[], sampled, shadow) float s2as\n"},
    {"typedef image(multisample, dimensions=3, dimensions=cube) float x;",
     "stage shared\n  typedef image(dimensions=cube, multisample) float x\n"},
};

TEST(Parser, ReadsGlobalDeclarations) {
  for (const auto &c : declaration_cases)
    EXPECT_EQ(parse_result(c.source), c.want) << c.source;
}

std::string in_function(const std::string &body) {
  return "void f() {" + body + "}";
}

std::string function_text(const std::string &statements) {
  return "stage shared\n  function void f()\n  {\n" + statements + "  }\n";
}

const ParseCase statement_cases[] = {
    {"if (a) b = 1;", "    if a\n      <b = 1>\n"},
    {"if (a) { b = 1; }", "    if a\n      <b = 1>\n"},
    {"if (a) { b = 1; c = 2; }", "    if a\n    {\n      <b = 1>\n      <c = 2>\n    }\n"},
    {"if (a) b(); else if (c) d(); else e();",
     "    if a\n      b()\n    else\n      if c\n        d()\n      else\n        e()\n"},
    {"if (a) {}", "    if a\n    {\n    }\n"},
    {"for (int i = 0; i < n; ++i) x += i;", "    for (int i = 0; (i < n); (++i))\n      <x += i>\n"},
    {"for (;;) break;", "    for (; ; )\n      break\n"},
    {"for (i = 0; ; ) continue;", "    for (<i = 0>; ; )\n      continue\n"},
    {"while (x < 3) { x++; }", "    for (; (x < 3); )\n      (x++)\n"},
    {"float sample; out vec3 world_normal = n;", "    float sample\n    out vec3 world_normal = n\n"},
    {"const float k = 2.0;", "    const float k = 2.0\n"},
    {"return; return a + b; discard;", "    return\n    return (a + b)\n    discard\n"},
    {"passthrough;", "    passthrough\n"},
    {"f(x)[1].y;", "    f(x)[1].y\n"},
};

TEST(Parser, ReadsStatementsInFunctionBodies) {
  for (const auto &c : statement_cases)
    EXPECT_EQ(parse_result(in_function(c.source)), function_text(c.want)) << c.source;
}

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
    EXPECT_EQ(parse_result(c.source), std::string("error: ") + c.want) << c.source;
}

// What a failed parse kept shows in the module given to the parser directly.
TEST(Parser, KeepsWhatFollowsAnError) {
  const ParseCase cases[] = {
      {"float x = ; float y;", "stage shared\n  float y\n"},
      {"void f() { x = ; y = 2; }", "stage shared\n  function void f()\n  {\n    <y = 2>\n  }\n"},
  };
  for (const auto &c : cases) {
    Module module;
    Parser parser(nullptr);
    EXPECT_THROW(parser.parse(module, std::string(c.source), "x.glsl", 1), invalid_shader_source);
    EXPECT_EQ(QelTest::module_text(module), c.want) << c.source;
  }
}

TEST(Parser, OpensStagesAtMarkersAndLinksThem) {
  EXPECT_EQ(parse_result("float a;\n#pragma QEL stage(vertex)\nvec4 p;\n#pragma QEL stage(geometry)\n"
                         "void main() { passthrough[0]; }\n#pragma QEL stage(fragment)\n"),
            "stage shared\n  float a\nstage vertex\n  vec4 p\nstage geometry\n"
            "  function void main()\n  {\n    passthrough[0]\n  }\nstage fragment\n");
  ModuleCache cache;
  Module &module = cache.add_module("#pragma QEL stage(vertex)\n#pragma QEL stage(fragment)\n", "x.glsl");
  ASSERT_EQ(module.stages.size(), 2u);
  EXPECT_EQ(module.stages.front().previous, nullptr);
  EXPECT_EQ(module.stages.back().previous, &module.stages.front());
}

TEST(Parser, GivesTheVersionToTheStageItStandsIn) {
  ModuleCache cache;
  Module &module = cache.add_module("#version 330\n#pragma QEL stage(fragment)\n#version 450\n", "x.glsl");
  EXPECT_EQ(module.shared.required_features.glsl_version, Qel::GL::Version(3, 30));
  EXPECT_EQ(module.stages.front().required_features.glsl_version, Qel::GL::Version(4, 50));
}

TEST(Parser, StampsNodesWithSourceAndLine) {
  ModuleCache cache;
  Module &module = cache.add_module("\n\nfloat a;\nvoid f()\n{\n  a = 1.0;\n}\n", "x.glsl");
  auto &body = module.shared.content.body;
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body.front()->source, 1);
  EXPECT_EQ(body.front()->line, 3u);
  auto &function = static_cast<FunctionDeclaration &>(*body.back());
  EXPECT_EQ(function.line, 4u);
  EXPECT_EQ(function.body.body.front()->line, 6u);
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
  EXPECT_EQ(parse_result("#line 9 5\nfloat c = ;\n"), "error: <5>:9: Parse error at ';': expected an expression");
  EXPECT_EQ(parse_result("#line 9 0\nfloat c = ;\n"), "error: <0>:9: Parse error at ';': expected an expression");
}

std::string repeated(const std::string &piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += piece;
  return text;
}

TEST(Parser, StopsNestingAtItsLimit) {
  const ParseCase cases[] = {
      {"float x = ((((((((((1))))))))));", "stage shared\n  float x = 1\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parse_result(c.source), c.want);
  const std::string too_deep = "error: x.glsl:1: Nesting too deep";
  EXPECT_EQ(parse_result("float x = " + repeated("(", 300) + "1" + repeated(")", 300) + ";"), too_deep);
  EXPECT_EQ(parse_result("float x = " + repeated("!", 300) + "a;"), too_deep);
  EXPECT_EQ(parse_result("void f() {" + repeated("if (a) {", 300) + repeated("}", 301)), too_deep);
  // The rest of an else-if chain no longer parses; the first error is the depth.
  std::string chain = parse_result("void f() {" + repeated("if (a) x = 1; else ", 300) + "x = 2; }");
  EXPECT_EQ(chain.substr(0, too_deep.size() + 1), too_deep + "\n");
}

}  // namespace
