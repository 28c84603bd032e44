// The precision conversion: default precision statements for OpenGL ES, none elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/precision_converter.h"
#include "tests/gl/glsl/pass_helpers.h"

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
    stage.required_features.glsl_version = c.api == ES ? Qel::GL::Version(3, 0) : Qel::GL::Version(3, 30);
    PrecisionConverter().apply(stage);
    EXPECT_EQ(glsl_body(stage), c.want) << c.name;
  }
}

}  // namespace
