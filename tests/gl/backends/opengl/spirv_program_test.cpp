// A module compiled to SPIR-V loads into the driver through glShaderBinary and
// glSpecializeShader, links, and draws what its code computes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gl/backends/opengl/extensions.h"
#include "gl/glsl/compiler.h"
#include "tests/gl/support/raw_draw.h"

namespace {
namespace spirv_program_test {

namespace {

using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;

// Whole-viewport triangle; the colour goes through a call with an out parameter, a loop,
// a conditional and a swizzle store: (0.25, 0.5, 0.75, 1.0) by hand.
const char module_text[] =
    "#pragma QEL stage(vertex)\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location=0) out vec4 colour;\n"
    "void quarter(float steps, out float result) { result = steps * 0.25; }\n"
    "void main() {\n"
    "  float sum = 0.0;\n"
    "  for (int i = 0; i < 3; ++i) { if (i == 1) continue; sum += 0.25; }\n"
    "  float third;\n"
    "  quarter(3.0, third);\n"
    "  vec4 c = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "  c.yx = vec2(sum, sum * 0.5);\n"
    "  c.z = gl_FragCoord.x >= 0.0 ? third : 0.0;\n"
    "  colour = c;\n"
    "}\n";

// Loads the whole SPIR-V module, with both stages, into one shader object; glSpecializeShader
// picks the entry point main for this shader's type and sets no constants. The size is in bytes,
// four per word. A failed specialization adds a non-fatal failure and still returns the shader, so
// the test goes on to link and clean up.
GLuint load_stage(GLenum type, const std::vector<std::uint32_t> &words) {
  namespace GL = Qel::GL;
  GLuint shader = GL::glCreateShader(type);
  GL::glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, words.data(),
                     static_cast<GLsizei>(words.size() * 4));
  GL::glSpecializeShader(shader, "main", 0, nullptr, nullptr);
  GLint ok = 0;
  GL::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    GL::glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    ADD_FAILURE() << "specialize: " << log;
  }
  return shader;
}

class SpirVProgram : public QelTest::DrawTest {};

TEST_F(SpirVProgram, LoadsLinksAndDrawsWhatItsCodeComputes) {
  namespace GL = Qel::GL;
  GL::ARB_shader_objects.require();
  GL::ARB_gl_spirv.require();
  GL::ARB_ES2_compatibility.require();
  GL::ARB_vertex_array_object.require();
  // Compiled for OpenGL 4.5 features into one SPIR-V module holding both stages, as load_stage
  // expects.
  Compiler compiler(Features::from_api_version(GL::OPENGL, GL::Version(4, 5)));
  compiler.set_source(module_text, "main");
  compiler.compile(Compiler::SPIRV);
  std::vector<std::uint32_t> words = compiler.get_combined_spirv();

  GLuint program = GL::glCreateProgram();
  GLuint vertex = load_stage(GL_VERTEX_SHADER, words);
  GLuint fragment = load_stage(GL_FRAGMENT_SHADER, words);
  GL::glAttachShader(program, vertex);
  GL::glAttachShader(program, fragment);
  GL::glLinkProgram(program);
  GLint linked = 0;
  GL::glGetProgramiv(program, GL_LINK_STATUS, &linked);
  EXPECT_TRUE(linked);

  // The vertex stage builds positions from gl_VertexID, so the vertex array has no attributes; it
  // is bound only because the draw needs one.
  GLuint vertex_array = 0;
  GL::glGenVertexArrays(1, &vertex_array);
  GL::glBindVertexArray(vertex_array);
  GL::glUseProgram(program);
  // Earlier tests of the same process may leave a framebuffer, viewport or test on.
  GL::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Vertex IDs 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), a triangle over the whole 8x8 viewport,
  // so pixel (4,4) is inside it.
  glViewport(0, 0, 8, 8);
  for (GLenum test : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_BLEND})
    glDisable(test);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The loop adds 0.25 for i = 0 and 2 and skips 1, so sum = 0.5. c.yx = (0.5, 0.25) sets x = 0.25
  // and y = 0.5, and quarter(3.0) gives z = 0.75 because gl_FragCoord.x is never negative.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::uint8_t rgba[4] = {};
  glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // 0.25, 0.5 and 0.75 of 255, rounded.
  EXPECT_NEAR(rgba[0], 64, 1);
  EXPECT_NEAR(rgba[1], 128, 1);
  EXPECT_NEAR(rgba[2], 191, 1);
  EXPECT_EQ(rgba[3], 255);

  // Unbinding before deleting leaves no program or vertex array bound for later tests in the
  // process.
  GL::glUseProgram(0);
  GL::glBindVertexArray(0);
  GL::glDeleteVertexArrays(1, &vertex_array);
  GL::glDeleteShader(vertex);
  GL::glDeleteShader(fragment);
  GL::glDeleteProgram(program);
}

}  // namespace

}  // namespace spirv_program_test
}  // namespace
