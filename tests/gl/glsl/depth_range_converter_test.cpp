// The depth range conversion: where the statement that maps depth from 0..w to -w..w goes.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/depth_range_converter.h"
#include "gl/glsl/resolve.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {
namespace depth_range_converter_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;

// The exact text the converter emits; conversions() searches for it, so its spacing must match the
// printed stage byte for byte.
const std::string conversion = "gl_Position.z = gl_Position.z*2.0-gl_Position.w;";

// Converts the module for the api and gives each stage's text after the header.
std::string convert(const std::string &source, Stage::Type type, Qel::GL::GraphicsApi api = Qel::GL::OPENGL) {
  // The module is prepared for the api and the same api goes into target, so OpenGL ES and Vulkan
  // reach the converter only through these two places.
  PreparedModule prepared(source, api);
  Features target;
  target.target_api = api;
  DepthRangeConverter().apply(prepared.module(), target);
  prepared.resolve();
  return glsl_body(prepared.stage(type));
}

// How often the conversion statement stands in the text.
int conversions(const std::string &text) {
  int count = 0;
  // Restarting the search one past each match counts every occurrence, such as the two that an
  // early return produces.
  for (std::string::size_type at = text.find(conversion); at != std::string::npos; at = text.find(conversion, at + 1))
    ++count;
  return count;
}

const std::string vertex_source = R"(#pragma QEL stage(vertex)
in vec4 position;
void main()
{
  gl_Position = position;
}
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  color = vec4(1.0);
}
)";

// OpenGL and OpenGL ES get one conversion closing the vertex main, after a #line directive with
// source 0; Vulkan gets none, and neither does the fragment stage, which never writes gl_Position.
TEST(DepthRangeConverter, EndsTheMainOfTheLastStageWritingThePosition) {
  EXPECT_EQ(convert(vertex_source, Stage::VERTEX),
            "#line 2 1\nin vec4 position;\nvoid main()\n{\n  gl_Position = position;\n#line 1 0\n  " + conversion + "\n}");
  EXPECT_EQ(conversions(convert(vertex_source, Stage::FRAGMENT)), 0);
  EXPECT_EQ(conversions(convert(vertex_source, Stage::VERTEX, Qel::GL::OPENGL_ES)), 1);
  EXPECT_EQ(conversions(convert(vertex_source, Stage::VERTEX, Qel::GL::VULKAN)), 0);
}

const std::string geometry_source = R"(#pragma QEL stage(vertex)
in vec4 position;
void main()
{
  gl_Position = position;
}
#pragma QEL stage(geometry)
layout(points) in;
layout(points, max_vertices=2) out;
void main()
{
  gl_Position = gl_in[0].gl_Position;
  EmitVertex();
  gl_Position = gl_in[0].gl_Position+vec4(1.0);
  if(gl_Position.x>0.0)
  {
    EmitVertex();
  }
  EndPrimitive();
}
)";

TEST(DepthRangeConverter, ConvertsBeforeEachEmitVertexOfAGeometryStage) {
  std::string text = convert(geometry_source, Stage::GEOMETRY);
  EXPECT_EQ(conversions(text), 2) << text;
  EXPECT_NE(text.find(conversion + "\n#line 13 1\n  EmitVertex();"), std::string::npos) << text;
  EXPECT_NE(text.find(conversion + "\n#line 17 1\n    EmitVertex();"), std::string::npos) << text;
  EXPECT_EQ(conversions(convert(geometry_source, Stage::VERTEX)), 0);
}

struct PlacementCase {
  const char *name;
  const char *source;
  int want;
};

// want is the number of inserted statements. A later write to z gives 0, and so does a definition
// after main. An early return of main followed by more code or by nothing gets one conversion of
// its own plus the one closing main (2). A closing return, a return before any write, or a return
// inside another function adds none.
const PlacementCase placement_cases[] = {
    {"z written after the position", R"(#pragma QEL stage(vertex)
void main()
{
  gl_Position = vec4(1.0);
  gl_Position.z = 0.0;
}
)", 0},
    {"written in a function before main", R"(#pragma QEL stage(vertex)
void set()
{
  gl_Position = vec4(1.0);
}
void main()
{
  set();
}
)", 1},
    {"written in a function after main", R"(#pragma QEL stage(vertex)
void set();
void main()
{
  set();
}
void set()
{
  gl_Position = vec4(1.0);
}
)", 0},
    {"early return before a later write", R"(uniform float u;
#pragma QEL stage(vertex)
in vec4 position;
void main()
{
  gl_Position = position;
  if (u > 0.5)
    return;
  gl_Position.y = -gl_Position.y;
}
)", 2},
    {"early return after the last write", R"(uniform float u;
#pragma QEL stage(vertex)
void main()
{
  gl_Position = vec4(u);
  if (u > 0.5)
    return;
}
)", 2},
    {"return that ends main", R"(#pragma QEL stage(vertex)
void main()
{
  gl_Position = vec4(1.0);
  return;
}
)", 1},
    {"return before the first write", R"(uniform float u;
#pragma QEL stage(vertex)
void main()
{
  if (u > 0.5)
    return;
  gl_Position = vec4(u);
}
)", 1},
    {"return after z is written", R"(uniform float u;
#pragma QEL stage(vertex)
void main()
{
  gl_Position = vec4(u);
  gl_Position.z = 0.0;
  if (u > 0.5)
    return;
}
)", 0},
    {"return in another function", R"(uniform float u;
#pragma QEL stage(vertex)
void set()
{
  gl_Position = vec4(u);
  if (u > 0.5)
    return;
  gl_Position.x = 0.0;
}
void main()
{
  set();
}
)", 1},
};

TEST(DepthRangeConverter, FollowsTheWritesInDeclarationOrder) {
  for (const PlacementCase &c : placement_cases)
    EXPECT_EQ(conversions(convert(c.source, Stage::VERTEX)), c.want) << c.name;
}

// Uses placement_cases[3], the early return before a later write: the single return gains braces
// with the conversion before it, and main ends with a second conversion after the y write.
TEST(DepthRangeConverter, ConvertsBeforeAnEarlyReturnOfMain) {
  std::string text = convert(placement_cases[3].source, Stage::VERTEX);
  EXPECT_NE(text.find("  if(u>0.5)\n  {\n#line 1 0\n    " + conversion + "\n#line 8 1\n    return;\n  }"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("gl_Position.y = -gl_Position.y;\n#line 1 0\n  " + conversion + "\n}"), std::string::npos)
      << text;
}

// Prepends a version line because convert returns only the text after the header; glslang must
// then accept the converted vertex stage.
TEST(DepthRangeConverter, EmittedStagePassesGlslang) {
  std::string text = "#version 330\n\n" + convert(vertex_source, Stage::VERTEX);
  GlslangResult result = run_glslang(text, Stage::VERTEX);
  EXPECT_EQ(result.exit_code, 0) << text << "\n" << result.log;
}

}  // namespace

}  // namespace depth_range_converter_test
}  // namespace
