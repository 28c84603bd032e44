// The GLSL formatter: header lines, old interface keywords, "#line" synchronisation,
// layout of statements and the parentheses of expressions. Expected texts are written by
// hand from the formatting rules; a few go through glslangValidator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gl/glsl/formatter.h"
#include "gl/glsl/operator.h"
#include "tests/gl/glsl/pass_helpers.h"
#include "tests/gl/glsl/resolve_helpers.h"

namespace {
namespace formatter_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::GL::Version;

struct HeaderCase {
  Qel::GL::GraphicsApi api;
  Version version;
  bool Features::*flag1;
  bool Features::*flag2;
  const char *want;
};

const HeaderCase header_cases[] = {
    {Qel::GL::OPENGL, {3, 30}, &Features::arb_uniform_buffer_object, &Features::ext_texture_array,
     "#version 330\n#extension GL_ARB_uniform_buffer_object: require\n"
     "#extension GL_EXT_texture_array: require\n\n"},
    // Table order, whatever order the flags are given in.
    {Qel::GL::OPENGL, {1, 30}, &Features::ext_gpu_shader4, &Features::arb_enhanced_layouts,
     "#version 130\n#extension GL_ARB_enhanced_layouts: require\n#extension GL_EXT_gpu_shader4: require\n\n"},
    {Qel::GL::OPENGL_ES, {3, 0}, nullptr, nullptr, "#version 300 es\n\n"},
    {Qel::GL::OPENGL_ES, {1, 0}, nullptr, nullptr, "#version 100\n\n"},
    {Qel::GL::OPENGL, {1, 10}, nullptr, nullptr, "#version 110\n\n"},
    {Qel::GL::OPENGL, {4, 50}, &Features::arb_shader_image_load_store, &Features::gl40_es32_feature,
     "#version 450\n\n"},
    {Qel::GL::OPENGL, {}, nullptr, nullptr, "\n"},
};

TEST(Formatter, WritesTheVersionAndExtensionsTheStageRequires) {
  for (const HeaderCase &c : header_cases) {
    Stage stage(Stage::FRAGMENT);
    stage.required_features.target_api = c.api;
    stage.required_features.glsl_version = c.version;
    for (bool Features::*flag : {c.flag1, c.flag2})
      if (flag)
        stage.required_features.*flag = true;
    EXPECT_EQ(Formatter().apply(stage), c.want) << c.version;
  }
}

// The stage's statements as formatted for a required version and api.
std::string format_as(const std::string &source, Stage::Type type, Version version,
                      Qel::GL::GraphicsApi api = Qel::GL::OPENGL) {
  PreparedModule prepared(source, api);
  Stage &stage = prepared.stage(type);
  stage.required_features.glsl_version = version;
  return glsl_body(stage);
}

struct InterfaceCase {
  Stage::Type type;
  Version version;
  const char *want;
};

const std::string interface_source = R"(#pragma QEL stage(vertex)
in vec3 position;
out vec2 uv;
float f(in vec3 n, out float m)
{
  m = 1.0;
  return n.x;
}
#pragma QEL stage(fragment)
in vec2 uv;
out vec4 color;
)";

const InterfaceCase interface_cases[] = {
    {Stage::VERTEX, {1, 20},
     "#line 1 1\nattribute vec3 position;\nvarying vec2 uv;\n"
     "float f(in vec3 n, out float m)\n{\n  m = 1.0;\n  return n.x;\n}"},
    {Stage::FRAGMENT, {1, 20}, "#line 9 1\nvarying vec2 uv;\nout vec4 color;"},
    {Stage::VERTEX, {1, 30},
     "#line 1 1\nin vec3 position;\nout vec2 uv;\nfloat f(in vec3 n, out float m)\n{\n  m = 1.0;\n  return n.x;\n}"},
    {Stage::FRAGMENT, {1, 30}, "#line 9 1\nin vec2 uv;\nout vec4 color;"},
};

TEST(Formatter, WritesAttributeAndVaryingForGlobalsBelow130) {
  for (const InterfaceCase &c : interface_cases)
    EXPECT_EQ(format_as(interface_source, c.type, c.version), c.want) << c.type << " " << c.version;
}

struct LineCase {
  unsigned second_line;
  Qel::GL::GraphicsApi api;
  Version version;
  const char *want;
};

const LineCase line_cases[] = {
    {11, Qel::GL::OPENGL, {3, 30}, "#line 10 1\nuniform float a;\nuniform float b;"},
    {12, Qel::GL::OPENGL, {3, 30}, "#line 10 1\nuniform float a;\n\nuniform float b;"},
    {14, Qel::GL::OPENGL, {3, 30}, "#line 10 1\nuniform float a;\n#line 14 1\nuniform float b;"},
    {14, Qel::GL::OPENGL, {}, "#line 10 1\nuniform float a;\n#line 14 1\nuniform float b;"},
    {14, Qel::GL::OPENGL, {1, 20}, "#line 9 1\nuniform float a;\n#line 13 1\nuniform float b;"},
    {14, Qel::GL::OPENGL, {3, 20}, "#line 9 1\nuniform float a;\n#line 13 1\nuniform float b;"},
    // GLSL ES numbers the line after "#line n" as n in every version.
    {14, Qel::GL::OPENGL_ES, {1, 0}, "#line 10 1\nuniform float a;\n#line 14 1\nuniform float b;"},
    {14, Qel::GL::OPENGL_ES, {3, 0}, "#line 10 1\nuniform float a;\n#line 14 1\nuniform float b;"},
    // A line backwards needs a directive as well.
    {3, Qel::GL::OPENGL, {3, 30}, "#line 10 1\nuniform float a;\n#line 3 1\nuniform float b;"},
};

TEST(Formatter, KeepsStatementsOnTheirSourceLines) {
  for (const LineCase &c : line_cases) {
    PreparedModule prepared("#pragma QEL stage(fragment)\nuniform float a;\nuniform float b;\n", c.api);
    Stage &stage = prepared.stage(Stage::FRAGMENT);
    stage.required_features.glsl_version = c.version;
    find_variable(stage, "a")->line = 10;
    find_variable(stage, "b")->line = c.second_line;
    EXPECT_EQ(glsl_body(stage), c.want) << c.second_line << " " << c.api << " " << c.version;
  }
}

// Declarations every expression case can use, then main with the case on its own line.
const std::string expression_prelude = R"(#pragma QEL stage(vertex)
float a;
float b;
float c;
bool p;
bool q;
bool r;
vec2 v;
float w[4];
int k[4];
int i;
vec2 g(float x) { return vec2(x); }
void main()
{
)";

// The text main's only statement comes out as.
std::string format_statement(const std::string &statement) {
  std::string text = format_as(expression_prelude + "  " + statement + ";\n}\n", Stage::VERTEX, {3, 30});
  std::string::size_type begin = text.rfind("{\n  ");
  std::string::size_type end = text.rfind(";\n}");
  if (begin == std::string::npos || end == std::string::npos)
    return "unexpected text: " + text;
  return text.substr(begin + 4, end - begin - 4);
}

struct ExpressionCase {
  const char *source;
  const char *want;
};

const ExpressionCase expression_cases[] = {
    {"a*(b+c)", "a*(b+c)"},
    {"a*b+c", "a*b+c"},
    {"a-(b-c)", "a-(b-c)"},
    {"a-b-c", "a-b-c"},
    // A right-hand group keeps its parentheses also for associative operators: the text
    // reads left to right, and float sums and matrix products do not regroup.
    {"a+(b+c)", "a+(b+c)"},
    {"a+b+c", "a+b+c"},
    {"a*(b*c)", "a*(b*c)"},
    {"i&(k[0]&k[1])", "i&(k[0]&k[1])"},
    {"p||(q||r)", "p||(q||r)"},
    {"(a+b)-c", "(a+b)-c"},
    {"-(a+b)", "-(a+b)"},
    {"(-v).x", "(-v).x"},
    {"p ? a : q ? b : c", "p?a:q?b:c"},
    {"(p ? q : r) ? a : b", "(p?q:r)?a:b"},
    {"a = b = c", "a = b = c"},
    {"w[k[i]]", "w[(k[i])]"},
    {"g(a).y", "g(a).y"},
    {"w[i+1]", "w[i+1]"},
    {"a += b * c", "a += b*c"},
    {"i++", "i++"},
    {"v.yx", "v.yx"},
    // Tokens that would run together into another token are kept apart.
    {"a - -b", "a- -b"},
    {"-(-a)", "- -a"},
    {"i + ++i", "i+ ++i"},
    {"i++ + i", "i++ +i"},
    {"a - +b", "a-+b"},
};

TEST(Formatter, WritesParenthesesWhereTheOperatorsNeedThem) {
  for (const ExpressionCase &c : expression_cases)
    EXPECT_EQ(format_statement(c.source), c.want) << c.source;
}

TEST(Formatter, WritesTextThatReadsBackAsTheSameText) {
  for (const ExpressionCase &c : expression_cases)
    EXPECT_EQ(format_statement(c.want), c.want) << c.source;
}

struct LayoutCase {
  const char *source;
  const char *want;
};

const LayoutCase layout_cases[] = {
    {"float w[4];", "float w[4];"},
    {"layout(location=0) out vec4 color;", "layout(location=0) out vec4 color;"},
    {"struct Light\n{\n  vec3 position;\n  float power;\n};",
     "struct Light\n{\n  vec3 position;\n  float power;\n};"},
    {"flat out int id;", "flat out int id;"},
    {"centroid out vec2 uv;", "centroid out vec2 uv;"},
    {"const float scale = 2.0;", "const float scale = 2.0;"},
    {"float f(float x);", "float f(float x);"},
    {"void f()\n{\n}", "void f()\n{\n\n}"},
    {"void f(bool x)\n{\n  while(x) { }\n}", "void f(bool x)\n{\n  while(x) { }\n}"},
    {"void f()\n{\n  for(;;)\n    break;\n}", "void f()\n{\n  for(;;)\n    break;\n}"},
    {"void f()\n{\n  for(int i = 0; i<4; ++i)\n  {\n    discard;\n    continue;\n  }\n}",
     "void f()\n{\n  for(int i = 0; i<4; ++i)\n  {\n    discard;\n    continue;\n  }\n}"},
    {"void f(int x)\n{\n  if(x==0)\n    return;\n  else if(x==1)\n    discard;\n  else\n  {\n    discard;\n"
     "    return;\n  }\n}",
     "void f(int x)\n{\n  if(x==0)\n    return;\n  else if(x==1)\n    discard;\n  else\n  {\n    discard;\n"
     "    return;\n  }\n}"},
    // A nested conditional or loop before "else" keeps its braces, or the "else" would
    // read as its own.
    {"void f(bool x, bool y)\n{\n  if(x)\n  {\n    if(y)\n      discard;\n  }\n  else\n    return;\n}",
     "void f(bool x, bool y)\n{\n  if(x)\n  {\n    if(y)\n      discard;\n  }\n  else\n    return;\n}"},
    {"void f(bool x, bool y)\n{\n  if(x)\n  {\n    while(y)\n      if(y)\n        discard;\n  }\n  else\n"
     "    return;\n}",
     "void f(bool x, bool y)\n{\n  if(x)\n  {\n    while(y)\n      if(y)\n        discard;\n  }\n  else\n"
     "    return;\n}"},
};

TEST(Formatter, LaysOutDeclarationsAndStatements) {
  for (const LayoutCase &c : layout_cases) {
    std::string source = std::string("#pragma QEL stage(fragment)\n") + c.source + "\n";
    EXPECT_EQ(format_as(source, Stage::FRAGMENT, {4, 50}), std::string("#line 2 1\n") + c.want) << c.source;
  }
}

TEST(Formatter, WritesBracesOfABodyByItsStatementCountAlone) {
  // A body that a pass left with one statement reads back without braces; written with
  // them, a second round would drop them and the text would change.
  PreparedModule prepared("#pragma QEL stage(fragment)\nvoid f(bool x)\n{\n  if(x)\n  {\n    discard;\n"
                          "    return;\n  }\n  while(x)\n  {\n    discard;\n    return;\n  }\n}\n");
  Stage &stage = prepared.stage(Stage::FRAGMENT);
  stage.required_features.glsl_version = {4, 50};
  auto &function = dynamic_cast<FunctionDeclaration &>(*stage.content.body.back());
  for (Qel::RefPtr<Statement> &statement : function.body.body) {
    Block &body = dynamic_cast<Conditional *>(statement.get()) ? dynamic_cast<Conditional &>(*statement).body
                                                                : dynamic_cast<Iteration &>(*statement).body;
    ASSERT_TRUE(body.use_braces);
    body.body.pop_back();
  }
  // The statements keep their source lines: the removed brace lines leave empty ones.
  EXPECT_EQ(glsl_body(stage), "#line 2 1\nvoid f(bool x)\n{\n  if(x)\n\n    discard;\n#line 9 1\n  while(x)\n"
                              "\n    discard;\n}");
}

TEST(Formatter, WritesInterfaceBlocksWithTheirInstances) {
  // The block's struct is a statement of its own that writes nothing but its line, and
  // the parser puts struct and instance on the line of the layout, where the formatter
  // writes it, so that the text parses again to the same lines.
  EXPECT_EQ(format_as("#pragma QEL stage(fragment)\nlayout(std140, binding=2) uniform Lighting\n{\n"
                      "  vec4 ambient;\n} lighting;\n",
                      Stage::FRAGMENT, {4, 50}),
            "#line 2 1\n\n#line 2 1\nlayout(std140, binding=2) uniform Lighting\n{\n"
            "  vec4 ambient;\n} lighting;");
  // Members of an unnamed block are written without the instance.
  EXPECT_EQ(format_as("#pragma QEL stage(fragment)\nuniform Lighting {\n  vec4 ambient;\n};\nvec3 f()\n{\n"
                      "  return ambient.xyz;\n}\n",
                      Stage::FRAGMENT, {4, 50}),
            "#line 2 1\n\n#line 2 1\nuniform Lighting\n{\n#line 3 1\n  vec4 ambient;\n};\nvec3 f()\n{\n  return ambient.xyz;\n}");
}

TEST(Formatter, WritesACommaOperandInParentheses) {
  // The parser has no comma operator; the tree is made here.
  PreparedModule prepared(expression_prelude + "  a = b;\n}\n");
  Stage &stage = prepared.stage(Stage::VERTEX);
  stage.required_features.glsl_version = {3, 30};
  auto &assignment = dynamic_cast<Assignment &>(last_expression(stage));
  Qel::RefPtr<BinaryExpression> comma(new BinaryExpression);
  comma->oper = &Operator::get_operator(",", Operator::BINARY);
  comma->left = assignment.right;
  Qel::RefPtr<VariableReference> c(new VariableReference);
  c->name = "c";
  comma->right = c;
  assignment.right = comma;
  std::string text = glsl(stage);
  EXPECT_NE(text.find("\n  a = (b,c);\n}"), std::string::npos) << text;
}

TEST(Formatter, LeavesOutBuiltinsAndKeepsTheLineOfATypeDeclaration) {
  PreparedModule prepared("#pragma QEL stage(fragment)\nuniform float a;\nuniform float b;\n");
  Stage &stage = prepared.stage(Stage::FRAGMENT);
  stage.required_features.glsl_version = {3, 30};
  // A type declaration in the middle writes nothing but its line.
  Qel::RefPtr<BasicTypeDeclaration> type(new BasicTypeDeclaration);
  type->name = "myfloat";
  type->source = 1;
  type->line = 3;
  find_variable(stage, "b")->line = 4;
  auto b = std::find_if(stage.content.body.begin(), stage.content.body.end(),
                        [&](const Qel::RefPtr<Statement> &s) { return s.get() == find_variable(stage, "b"); });
  stage.content.body.insert(b, type);
  std::string text = glsl(stage);
  EXPECT_EQ(text, "#version 330\n\n#line 2 1\nuniform float a;\n\nuniform float b;");
  EXPECT_EQ(text.find("gl_"), std::string::npos);
}

TEST(Formatter, NumbersGeneratedStatementsAsSourceZero) {
  PreparedModule prepared("#pragma QEL stage(fragment)\nuniform float a;\n");
  Stage &stage = prepared.stage(Stage::FRAGMENT);
  stage.required_features.glsl_version = {3, 30};
  for (const char *name : {"x", "y"}) {
    Qel::RefPtr<VariableDeclaration> generated(new VariableDeclaration);
    generated->source = 0;
    generated->type = "float";
    generated->name = name;
    stage.content.body.push_back(generated);
  }
  EXPECT_EQ(glsl_body(stage), "#line 2 1\nuniform float a;\n#line 1 0\nfloat x;\nfloat y;");
}

TEST(Formatter, EmittedStagePassesGlslangAndItsErrorsNameTheSource) {
  const std::string source = R"(#pragma QEL stage(vertex)
in vec3 position;
out vec2 uv;
void main()
{
  uv = position.xy;


  gl_Position = vec4(position, undeclared);
}
)";
  for (Qel::GL::GraphicsApi api : {Qel::GL::OPENGL, Qel::GL::OPENGL_ES}) {
    for (Version version : {Version(1, 20), Version(3, 30), Version(3, 0)}) {
      if ((api == Qel::GL::OPENGL_ES) != (version == Version(3, 0)))
        continue;
      PreparedModule prepared(source, api);
      Stage &stage = prepared.stage(Stage::VERTEX);
      stage.required_features.glsl_version = version;
      std::string text = glsl(stage);
      GlslangResult result = run_glslang(text, Stage::VERTEX);
      EXPECT_NE(result.exit_code, 0) << text;
      std::string translated = prepared.module().source_map.translate_errors(result.log);
      EXPECT_NE(translated.find("x.glsl:9: 'undeclared' : undeclared identifier"), std::string::npos)
          << text << "\n" << translated;
    }
  }
}

}  // namespace

}  // namespace formatter_test
}  // namespace
