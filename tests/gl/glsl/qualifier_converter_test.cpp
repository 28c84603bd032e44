// Qualifier conversion: which layout and sampling qualifiers a target keeps, and where the
// values of the erased ones go.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "gl/glsl/qualifier_converter.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {
namespace qualifier_converter_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::GL::Version;

// One case. The stage and declarations build the prepared source. The api and version make up the
// target, and at most one feature flag is offered. The case expects a text, the error messages one
// per line, a required version, a required flag, and the values moved out of the text.
struct QualifierCase {
  const char *name;
  Stage::Type type;
  const char *declarations;
  Qel::GL::GraphicsApi api;
  Version target;
  // A pointer to a Features flag set true on the target; nullptr offers nothing extra.
  bool Features::*offered;
  // The stage's text without its header and line directives (this pass alone leaves the
  // required version low, so inputs read "varying"), its errors and what it requires.
  const char *want_text;
  const char *want_errors;
  Version want_version;
  // Which of the two checked flags must be required; nullptr means neither may be.
  bool Features::*want_flag;
  // Each name mapped to the location or binding taken off its declaration. "vertex input 1.50"
  // drops location=3, moves {"a", 3}, and requires only 1.30.
  std::map<std::string, std::int32_t> want_map;
};

constexpr Qel::GL::GraphicsApi GL = Qel::GL::OPENGL;
constexpr Qel::GL::GraphicsApi ES = Qel::GL::OPENGL_ES;

// "sampler binding 4.10" moves binding 2 out of the text, while 4.20 keeps it and requires 4.20.
// "fragment output 1 1.20" without the extension gives an error and moves nothing.
const QualifierCase qualifier_cases[] = {
    {"vertex input 3.30", Stage::VERTEX, "layout(location=3) in vec4 a;", GL, {3, 30}, nullptr,
     "layout(location=3) in vec4 a;", "", {3, 30}, nullptr, {}},
    {"vertex input 1.50", Stage::VERTEX, "layout(location=3) in vec4 a;", GL, {1, 50}, nullptr, "in vec4 a;", "",
     {1, 30}, nullptr, {{"a", 3}}},
    {"vertex input 1.50 arb", Stage::VERTEX, "layout(location=3) in vec4 a;", GL, {1, 50},
     &Features::arb_explicit_attrib_location, "layout(location=3) in vec4 a;", "", {1, 40},
     &Features::arb_explicit_attrib_location, {}},
    // From 1.30 on glBindFragDataLocation is core: no extension, which core contexts lack.
    {"fragment output 0", Stage::FRAGMENT, "layout(location=0) out vec4 color;", GL, {1, 50}, nullptr,
     "out vec4 color;", "", {1, 30}, nullptr, {{"color", 0}}},
    {"fragment output 1", Stage::FRAGMENT, "layout(location=1) out vec4 color;", GL, {1, 50}, nullptr,
     "out vec4 color;", "", {1, 30}, nullptr, {{"color", 1}}},
    {"fragment output 1 gpu4", Stage::FRAGMENT, "layout(location=1) out vec4 color;", GL, {1, 50},
     &Features::ext_gpu_shader4, "out vec4 color;", "", {1, 30}, nullptr, {{"color", 1}}},
    {"fragment output 1 1.20", Stage::FRAGMENT, "layout(location=1) out vec4 color;", GL, {1, 20}, nullptr,
     "out vec4 color;", "EXT_gpu_shader4 required for multiple fragment shader outputs\n", {1, 10}, nullptr, {}},
    {"fragment output 1 1.20 gpu4", Stage::FRAGMENT, "layout(location=1) out vec4 color;", GL, {1, 20},
     &Features::ext_gpu_shader4, "out vec4 color;", "", {1, 10}, &Features::ext_gpu_shader4, {{"color", 1}}},
    {"smooth 1.10", Stage::FRAGMENT, "smooth in vec2 uv;", GL, {1, 10}, nullptr, "varying vec2 uv;", "", {1, 10},
     nullptr, {}},
    {"smooth 1.30", Stage::FRAGMENT, "smooth in vec2 uv;", GL, {1, 30}, nullptr, "smooth in vec2 uv;", "", {1, 30},
     nullptr, {}},
    {"flat 1.10", Stage::FRAGMENT, "flat in vec2 uv;", GL, {1, 10}, nullptr, "flat varying vec2 uv;",
     "Interpolation qualifier flat is not supported\n", {1, 10}, nullptr, {}},
    {"flat 1.20 gpu4", Stage::FRAGMENT, "flat in vec2 uv;", GL, {1, 20}, &Features::ext_gpu_shader4,
     "flat varying vec2 uv;", "", {1, 10}, &Features::ext_gpu_shader4, {}},
    {"flat es 1.00", Stage::FRAGMENT, "flat in vec2 uv;", ES, {1, 0}, nullptr, "flat varying vec2 uv;",
     "Interpolation qualifier flat is not supported\n", {1, 0}, nullptr, {}},
    {"flat es 3.00", Stage::FRAGMENT, "flat in vec2 uv;", ES, {3, 0}, nullptr, "flat in vec2 uv;", "", {3, 0},
     nullptr, {}},
    {"noperspective es 3.20", Stage::FRAGMENT, "noperspective in vec2 uv;", ES, {3, 20}, nullptr,
     "noperspective varying vec2 uv;", "Interpolation qualifier noperspective is not supported\n", {1, 0}, nullptr, {}},
    {"noperspective 1.30", Stage::FRAGMENT, "noperspective in vec2 uv;", GL, {1, 30}, nullptr,
     "noperspective in vec2 uv;", "", {1, 30}, nullptr, {}},
    {"sampler binding 4.10", Stage::FRAGMENT, "layout(binding=2) uniform sampler2D s;", GL, {4, 10}, nullptr,
     "uniform sampler2D s;", "", {1, 10}, nullptr, {{"s", 2}}},
    {"sampler array binding 4.10", Stage::FRAGMENT, "layout(binding=2) uniform sampler2D s[3];", GL, {4, 10},
     nullptr, "uniform sampler2D s[3];", "", {1, 10}, nullptr, {{"s", 2}}},
    {"sampler binding 4.20", Stage::FRAGMENT, "layout(binding=2) uniform sampler2D s;", GL, {4, 20}, nullptr,
     "layout(binding=2) uniform sampler2D s;", "", {4, 20}, nullptr, {}},
    {"float binding", Stage::FRAGMENT, "layout(binding=2) uniform float f;", GL, {4, 10}, nullptr,
     "uniform float f;", "", {1, 10}, nullptr, {}},
    {"block binding es 3.00", Stage::FRAGMENT, "layout(binding=1) uniform Block\n{\n  vec4 v;\n} block;", ES,
     {3, 0}, nullptr, "uniform Block\n{\n  vec4 v;\n} block;", "", {1, 0}, nullptr, {{"Block", 1}}},
    {"std140 1.30", Stage::FRAGMENT, "layout(std140) uniform Block\n{\n  vec4 v;\n} block;", GL, {1, 30}, nullptr,
     "layout(std140) uniform Block\n{\n  vec4 v;\n} block;", "Layout qualifiers require GLSL 1.40\n", {1, 10},
     nullptr, {}},
    {"std140 1.40", Stage::FRAGMENT, "layout(std140) uniform Block\n{\n  vec4 v;\n} block;", GL, {1, 40}, nullptr,
     "layout(std140) uniform Block\n{\n  vec4 v;\n} block;", "", {1, 40}, nullptr, {}},
    {"std140 es 3.00", Stage::FRAGMENT, "layout(std140) uniform Block\n{\n  vec4 v;\n} block;", ES, {3, 0}, nullptr,
     "layout(std140) uniform Block\n{\n  vec4 v;\n} block;", "", {3, 0}, nullptr, {}},
    {"varying location 3.30", Stage::FRAGMENT, "layout(location=2) in vec4 v;", GL, {3, 30}, nullptr, "varying vec4 v;",
     "", {1, 10}, nullptr, {}},
    {"varying location 4.10", Stage::FRAGMENT, "layout(location=2) in vec4 v;", GL, {4, 10}, nullptr,
     "layout(location=2) in vec4 v;", "", {4, 10}, nullptr, {}},
    {"uniform location 4.20", Stage::FRAGMENT, "layout(location=2) uniform vec4 v;", GL, {4, 20}, nullptr,
     "uniform vec4 v;", "", {1, 10}, nullptr, {}},
    {"centroid 1.10", Stage::FRAGMENT, "centroid in vec2 uv;", GL, {1, 10}, nullptr, "varying vec2 uv;", "", {1, 10},
     nullptr, {}},
    {"centroid 1.20", Stage::FRAGMENT, "centroid in vec2 uv;", GL, {1, 20}, nullptr, "centroid varying vec2 uv;",
     "", {1, 20}, nullptr, {}},
    {"sample 3.30", Stage::FRAGMENT, "sample in vec2 uv;", GL, {3, 30}, nullptr, "varying vec2 uv;", "", {1, 10},
     nullptr, {}},
};

// The text without "#line" directives and empty lines.
std::string without_line_directives(const std::string &text) {
  std::string kept;
  std::string::size_type begin = 0;
  while (begin < text.size()) {
    // For a last line with no newline, find gives npos; min turns that into the text's size, and
    // begin = end + 1 then ends the loop.
    std::string::size_type end = std::min(text.find('\n', begin), text.size());
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.rfind("#line ", 0) != 0)
      kept += (kept.empty() ? "" : "\n") + line;
    begin = end + 1;
  }
  return kept;
}

TEST(QualifierConverter, KeepsWhatTheTargetCanWriteAndMovesTheRest) {
  for (const QualifierCase &c : qualifier_cases) {
    PreparedModule prepared(std::string("#pragma QEL stage(") + Stage::get_stage_name(c.type) + ")\n" +
                                c.declarations + "\n",
                            c.api);
    Stage &stage = prepared.stage(c.type);
    // Only the api, the version and the offered flag are set; every other feature keeps its
    // default.
    Features target;
    target.target_api = c.api;
    target.glsl_version = c.target;
    if (c.offered)
      target.*c.offered = true;
    // The pass writes what the output needs into stage.required_features, which the checks below
    // read.
    QualifierConverter().apply(stage, target);
    EXPECT_EQ(without_line_directives(glsl_body(stage)), c.want_text) << c.name;
    std::string errors;
    for (const Diagnostic &diagnostic : stage.diagnostics)
      errors += diagnostic.message + "\n";
    EXPECT_EQ(errors, c.want_errors) << c.name;
    EXPECT_EQ(stage.required_features.glsl_version, c.want_version) << c.name;
    // Both flags are checked in every case, so a case proves the flag it names is set and that the
    // other is not.
    for (bool Features::*flag : {&Features::arb_explicit_attrib_location, &Features::ext_gpu_shader4})
      EXPECT_EQ(stage.required_features.*flag, flag == c.want_flag) << c.name;
    std::map<std::string, std::int32_t> moved = stage.locations;
    // insert keeps an existing key, so a name already in locations keeps its location over a
    // binding of the same name.
    moved.insert(stage.texture_bindings.begin(), stage.texture_bindings.end());
    moved.insert(stage.uniform_block_bindings.begin(), stage.uniform_block_bindings.end());
    EXPECT_EQ(moved, c.want_map) << c.name;
  }
}

TEST(QualifierConverter, CountsClipDistances) {
  // The module takes PreparedModule's default api, and the target only sets a version.
  PreparedModule prepared("#pragma QEL stage(vertex)\nout float gl_ClipDistance[4];\n");
  Stage &stage = prepared.stage(Stage::VERTEX);
  Features target;
  target.glsl_version = {3, 30};
  QualifierConverter().apply(stage, target);
  // The count comes from the declared array size of gl_ClipDistance.
  EXPECT_EQ(stage.n_clip_distances, 4u);
}

}  // namespace

}  // namespace qualifier_converter_test
}  // namespace
