// A module's combined text is compiled again when a program is made from it: compiling it
// once more must give the same text, for every target the compiler writes.
#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"

namespace {
namespace combined_text_test {

using namespace Qel::GL::SL;
using Qel::GL::Version;

namespace {

struct RoundTripCase {
  const char *name;
  Qel::GL::GraphicsApi api;
  Version api_version;
  const char *source;
};

const RoundTripCase round_trip_cases[] = {
    // The profile word is the driver's; the compiler's text keeps the version alone.
    {"es-version", Qel::GL::OPENGL_ES, {3, 0},
     "#pragma QEL stage(vertex)\n#version 300\nvoid main() { gl_Position = vec4(1.0); }\n"},
    // Below 3.30 a driver numbers the line after "#line n" as n + 1, the compiler as n.
    {"line-before-330", Qel::GL::OPENGL, {4, 6},
     "#pragma QEL stage(vertex)\n#version 150\nuniform U { vec4 p; };\nvoid main() { gl_Position = p; }\n"},
    {"line-before-330-es", Qel::GL::OPENGL_ES, {3, 0},
     "#pragma QEL stage(vertex)\n#version 100\nuniform vec4 p;\n\n\nvoid main() { gl_Position = p; }\n"},
    // A braced body left with one statement by unused-variable removal.
    {"emptied-block", Qel::GL::OPENGL, {4, 6},
     "uniform float u;\n#pragma QEL stage(vertex)\nin vec4 position;\nvoid main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main()\n{\n  color = vec4(0.0);\n  if (u > 0.5)\n  {\n"
     "    float unused = u * 2.0;\n    color = vec4(u);\n  }\n}\n"},
    // The lowest int, folded, reads back.
    {"int-min", Qel::GL::OPENGL, {4, 6},
     "uniform int k;\n#pragma QEL stage(vertex)\nin vec4 position;\nvoid main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main()\n{\n  int m = -2147483647 - 1;\n"
     "  color = vec4(float(k + m));\n}\n"},
    {"associative-group", Qel::GL::OPENGL, {3, 3},
     "uniform vec3 scale;\nuniform mat3 rotation;\nuniform vec3 p;\nuniform float a;\nuniform float b;\n"
     "uniform float c;\n#pragma QEL stage(vertex)\nin vec4 position;\nvoid main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main()\n{\n"
     "  color = vec4(scale * (rotation * p), a + (b + c));\n}\n"},
};

std::string combined_text(const RoundTripCase &c, const std::string &source) {
  Compiler compiler(Features::from_api_version(c.api, c.api_version));
  compiler.set_source(source, "module.glsl");
  compiler.compile(Compiler::MODULE);
  return compiler.get_combined_glsl();
}

TEST(CombinedText, CompilesAgainToTheSameText) {
  for (const RoundTripCase &c : round_trip_cases) {
    std::string first;
    ASSERT_NO_THROW(first = combined_text(c, c.source)) << c.name;
    std::string second;
    ASSERT_NO_THROW(second = combined_text(c, first)) << c.name << "\n" << first;
    EXPECT_EQ(second, first) << c.name;
    EXPECT_EQ(combined_text(c, second), second) << c.name;
  }
}

TEST(CombinedText, KeepsTheGroupingOfTheSource) {
  const RoundTripCase &c = round_trip_cases[5];
  std::string text = combined_text(c, c.source);
  EXPECT_NE(text.find("scale*(rotation*p)"), std::string::npos) << text;
  EXPECT_NE(text.find("a+(b+c)"), std::string::npos) << text;
}

std::string error_of(const std::string &source) {
  Compiler compiler(Features::latest(Qel::GL::OPENGL));
  try {
    compiler.set_source(source, "module.glsl");
    compiler.compile(Compiler::PROGRAM);
  } catch (const invalid_shader_source &error) {
    return error.what();
  }
  return "no error";
}

TEST(CombinedText, CountsBlankLinesAfterALineDirective) {
  // GLSL numbers the line after "#line 100" as 100, so the blank line is 100 and main 101.
  std::string error = error_of("#pragma QEL stage(fragment)\nout vec4 color;\n#line 100\n\n"
                               "void main() { color = vec4(nope); }\n");
  EXPECT_NE(error.find("module.glsl:101:"), std::string::npos) << error;
  EXPECT_EQ(error.find("module.glsl:100:"), std::string::npos) << error;
}

TEST(CombinedText, RefusesAnOctalLiteralWhereItStands) {
  std::string error = error_of("#pragma QEL stage(vertex)\nuniform U { int u; };\n"
                               "void main()\n{\n  gl_Position = vec4(float(010), float(010 + u), 0.0, 1.0);\n}\n");
  EXPECT_NE(error.find("module.glsl:5: Syntax error near '010': Octal numeric literal not supported"),
            std::string::npos)
      << error;
}

}  // namespace

}  // namespace combined_text_test
}  // namespace
