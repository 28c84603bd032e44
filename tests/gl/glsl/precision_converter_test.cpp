// The precision conversion: default precision statements for OpenGL ES, none elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/precision_converter.h"
#include "tests/gl/glsl/pass_helpers.h"

namespace {
namespace precision_converter_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;

struct PrecisionCase {
  const char *name;
  Stage::Type type;
  Qel::GL::GraphicsApi api;
  const char *declarations;
  const char *want;
};

constexpr Qel::GL::GraphicsApi GL = Qel::GL::OPENGL;
constexpr Qel::GL::GraphicsApi ES = Qel::GL::OPENGL_ES;

const PrecisionCase precision_cases[] = {
    {"es fragment", Stage::FRAGMENT, ES, "uniform sampler2D s;\nin vec2 uv;",
     "precision lowp sampler2D;\n#line 2 1\nuniform sampler2D s;\n#line 1 0\nprecision mediump float;\n"
     "#line 3 1\nin vec2 uv;"},
    {"es vertex", Stage::VERTEX, ES, "in vec2 uv;\nin ivec4 bones;",
     "precision highp float;\n#line 2 1\nin vec2 uv;\n#line 1 0\nprecision highp int;\n#line 3 1\n"
     "in ivec4 bones;"},
    {"statement before the first use", Stage::FRAGMENT, ES, "precision highp float;\nin vec2 uv;",
     "#line 2 1\nprecision highp float;\nin vec2 uv;"},
    {"statement after the first use", Stage::FRAGMENT, ES, "in vec2 uv;\nprecision highp float;",
     "precision mediump float;\n#line 2 1\nin vec2 uv;\nprecision highp float;"},
    {"inside a function", Stage::FRAGMENT, ES, "void f()\n{\n  int i = 0;\n}",
     "precision mediump int;\n#line 2 1\nvoid f()\n{\n  int i = 0;\n}"},
    {"uint takes the statement for int", Stage::VERTEX, ES, "in uint id;\nin uvec2 pair;",
     "precision highp int;\n#line 2 1\nin uint id;\nin uvec2 pair;"},
    {"uint after a statement for int", Stage::FRAGMENT, ES, "precision highp int;\nflat in uint id;",
     "#line 2 1\nprecision highp int;\nflat in uint id;"},
    {"bool and struct", Stage::FRAGMENT, ES, "uniform bool b;\nstruct S\n{\n  bool c;\n};\nuniform S s;",
     "#line 2 1\nuniform bool b;\nstruct S\n{\n  bool c;\n};\nuniform S s;"},
    {"desktop", Stage::FRAGMENT, GL, "precision highp float;\nuniform highp vec2 uv;",
     "#line 3 1\nuniform vec2 uv;"},
};

TEST(PrecisionConverter, GivesOpenGlEsItsDefaultPrecisionsAndRemovesThemElsewhere) {
  for (const PrecisionCase &c : precision_cases) {
    PreparedModule prepared(std::string("#pragma QEL stage(") + Stage::get_stage_name(c.type) + ")\n" +
                                c.declarations + "\n",
                            c.api);
    Stage &stage = prepared.stage(c.type);
    // The pass gets a version the api defines: 3.00 for ES, 3.30 for desktop.
    stage.required_features.glsl_version = c.api == ES ? Qel::GL::Version(3, 0) : Qel::GL::Version(3, 30);
    PrecisionConverter().apply(stage);
    // glsl_body drops the header, so want holds no #version line.
    EXPECT_EQ(glsl_body(stage), c.want) << c.name;
  }
}

// Unsigned integers in every place ES lets them stand: glslang accepts what comes out.
TEST(PrecisionConverter, EsOutputWithUnsignedIntegersPassesGlslang) {
  // The full compiler at ES 3.00, with uint passed through a flat varying, an unsigned sampler and
  // a uvec4 fragment output.
  Compiler compiler(Features::from_api_version(ES, {3, 0}));
  compiler.set_source("#pragma QEL stage(vertex)\n"
                      "layout(location=0) in uvec2 packed_id;\n"
                      "flat out uint id;\n"
                      "void main() { id = packed_id.x + packed_id.y; gl_Position = vec4(0.0); }\n"
                      "#pragma QEL stage(fragment)\n"
                      "uniform highp usampler2D table;\n"
                      "flat in uint id;\n"
                      "layout(location=0) out uvec4 color;\n"
                      "void main() { color = texelFetch(table, ivec2(int(id), 0), 0) + uvec4(id); }\n",
                      "uint.glsl");
  compiler.compile(Compiler::PROGRAM);
  for (Stage::Type type : {Stage::VERTEX, Stage::FRAGMENT}) {
    std::string text = compiler.get_stage_glsl(type);
    // Each stage's generated GLSL goes to glslangValidator. A failure prints the text along with
    // the validator's log.
    GlslangResult result = run_glslang(text, type);
    EXPECT_EQ(result.exit_code, 0) << text << "\n" << result.log;
  }
}

}  // namespace

}  // namespace precision_converter_test
}  // namespace
