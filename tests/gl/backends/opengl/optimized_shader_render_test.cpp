// Fragment shaders drawn from their own GLSL and from the GLSL the compiler writes for a
// program, after its optimisation rounds, must give the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gl/glsl/compiler.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace optimized_shader_render_test {

using namespace Qel::GL::SL;

namespace {

template <typename Function>
Function entry(const char *name) {
  return reinterpret_cast<Function>(Qel::GL::get_proc_address(name));
}

// The GL 2.0 and 3.0 entry points the drawing needs, beyond those the library exports.
struct Entries {
  PFNGLCREATESHADERPROC create_shader = entry<PFNGLCREATESHADERPROC>("glCreateShader");
  PFNGLSHADERSOURCEPROC shader_source = entry<PFNGLSHADERSOURCEPROC>("glShaderSource");
  PFNGLCOMPILESHADERPROC compile_shader = entry<PFNGLCOMPILESHADERPROC>("glCompileShader");
  PFNGLGETSHADERIVPROC get_shader = entry<PFNGLGETSHADERIVPROC>("glGetShaderiv");
  PFNGLGETSHADERINFOLOGPROC shader_log = entry<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog");
  PFNGLDELETESHADERPROC delete_shader = entry<PFNGLDELETESHADERPROC>("glDeleteShader");
  PFNGLCREATEPROGRAMPROC create_program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
  PFNGLATTACHSHADERPROC attach_shader = entry<PFNGLATTACHSHADERPROC>("glAttachShader");
  PFNGLLINKPROGRAMPROC link_program = entry<PFNGLLINKPROGRAMPROC>("glLinkProgram");
  PFNGLGETPROGRAMIVPROC get_program = entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
  PFNGLUSEPROGRAMPROC use_program = entry<PFNGLUSEPROGRAMPROC>("glUseProgram");
  PFNGLDELETEPROGRAMPROC delete_program = entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");
  PFNGLGENVERTEXARRAYSPROC gen_vertex_arrays = entry<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
  PFNGLBINDVERTEXARRAYPROC bind_vertex_array = entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
  PFNGLDELETEVERTEXARRAYSPROC delete_vertex_arrays = entry<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays");
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture = entry<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
};

const char *const vertex_source =
    "#version 450\nvoid main() { gl_Position = vec4(vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0, 0.0, 1.0); }\n";

class OptimizedShaderRender : public QelTest::GLTest {
protected:
  static constexpr int size = 4;

  // The RGBA32F pixels of a 4x4 target that the fragment shader fills.
  std::vector<float> render(const std::string &fragment_source) {
    GLuint program = gl.create_program();
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
    gl.attach_shader(program, vertex);
    gl.attach_shader(program, fragment);
    gl.link_program(program);
    GLint linked = 0;
    gl.get_program(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked) << fragment_source;

    GLuint texture = 0, framebuffer = 0, vertex_array = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl.gen_framebuffers(1, &framebuffer);
    gl.bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebuffer_texture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.gen_vertex_arrays(1, &vertex_array);
    gl.bind_vertex_array(vertex_array);
    glViewport(0, 0, size, size);
    gl.use_program(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    std::vector<float> pixels(size * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_FLOAT, pixels.data());

    gl.use_program(0);
    gl.bind_vertex_array(0);
    gl.delete_vertex_arrays(1, &vertex_array);
    gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
    gl.delete_framebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    gl.delete_shader(vertex);
    gl.delete_shader(fragment);
    gl.delete_program(program);
    return pixels;
  }

  GLuint compile(GLenum type, const std::string &source) {
    GLuint shader = gl.create_shader(type);
    const char *text = source.c_str();
    gl.shader_source(shader, 1, &text, nullptr);
    gl.compile_shader(shader);
    GLint compiled = 0;
    gl.get_shader(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      char log[2048] = {};
      gl.shader_log(shader, sizeof log, nullptr, log);
      ADD_FAILURE() << log << "\n" << source;
    }
    return shader;
  }

  Entries gl;
};

// The fragment stage the driver gets from a PROGRAM compile of the fixture.
std::string optimized_glsl(const std::string &body) {
  Compiler compiler(Features::from_api_version(Qel::GL::OPENGL, Qel::GL::Version(4, 5)));
  compiler.set_source("#version 450\n#pragma QEL stage(fragment)\n" + body, "fixture.glsl");
  compiler.compile(Compiler::PROGRAM);
  return compiler.get_stage_glsl(Stage::FRAGMENT);
}

// Each fixture is built around one rule or trap of the passes; gl_FragCoord keeps the
// driver from folding the whole shader itself.
const char *const fixtures[] = {
    // Folding in 32-bit int, uint and float arithmetic, with wrapping and a shift past 31.
    "layout(location=0) out vec4 color;\n"
    "void main() { int wrapped = 2147483647 + 1; uint u = 0u - 1u; int shifted = 1 << 33;\n"
    "  color = vec4(float(wrapped) * 1e-9, float(u >> 28u), float(shifted), (0.1 + 0.2) * gl_FragCoord.x); }\n",
    // Conversions, negative zero, and a division by a constant zero left to the driver.
    "layout(location=0) out vec4 color;\n"
    "void main() { float z = -0.0; int n = int(gl_FragCoord.x);\n"
    "  color = vec4(float(int(-2.7)), 1.0 / (z - 1.0), bool(0.0) ? 5.0 : 6.0, float(n / 1)); }\n",
    // Constant conditions, a loop that never runs, code after a return, a renamed declaration.
    "layout(location=0) out vec4 color;\n"
    "void main() { float x = 1.0; color = vec4(0.0);\n"
    "  if (1 < 2) { float x = 2.0; color.x = x * gl_FragCoord.y; }\n"
    "  for (int i = 0; i < 0; ++i) color.y = 7.0;\n"
    "  for (int i = 0; i < 4; ++i) color.z += x;\n"
    "  if (gl_FragCoord.x > 2.0) { color.w = 1.0; return; }\n"
    "  color.w = 0.5; }\n",
    // Unused functions, types and variables, an assignment in a condition and an out parameter.
    "layout(location=0) out vec4 color;\n"
    "struct Unused { float a; };\n"
    "float never() { return 9.0; }\n"
    "void fill(out float r, float v) { r = v * 2.0; }\n"
    "void main() { int k; float dead = 3.0; dead = 4.0; float r;\n"
    "  if ((k = int(gl_FragCoord.x)) == 1) { }\n"
    "  fill(r, gl_FragCoord.y); color = vec4(r, float(k), 0.25, 1.0); }\n",
};

TEST_F(OptimizedShaderRender, GivesThePixelsOfTheRawShader) {
  for (const char *fixture : fixtures) {
    const std::string optimized = optimized_glsl(fixture);
    std::vector<float> want = render(std::string("#version 450\n") + fixture);
    std::vector<float> got = render(optimized);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      // A folded float's eight digits may read back one ulp away.
      float ulp = std::nextafter(std::fabs(want[i]), INFINITY) - std::fabs(want[i]);
      EXPECT_NEAR(got[i], want[i], ulp) << "component " << i << "\n" << fixture << "\n" << optimized;
    }
  }
}

}  // namespace

}  // namespace optimized_shader_render_test
}  // namespace
