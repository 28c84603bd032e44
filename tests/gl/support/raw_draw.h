#ifndef QEL_TESTS_GL_SUPPORT_RAW_DRAW_H
#define QEL_TESTS_GL_SUPPORT_RAW_DRAW_H

// Draws for tests with bare GL calls, for tests of objects that do not depend on the
// programs and vertex setups of the renderer. Header-only like gl_test.h.

#include <gtest/gtest.h>
#include <string>
#include "gl/backends/opengl/extensions.h"
#include "tests/gl/support/gl_test.h"

namespace QelTest {

// The fixture of tests that draw; the driver stays loaded for the leak check
// (cmake/sanitizer_defaults.cpp), so it needs nothing beyond the GL one.
using DrawTest = GLTest;

inline GLuint compile_raw_shader(GLenum stage, const char *source) {
  namespace GL = Qel::GL;
  GLuint shader = GL::glCreateShader(stage);
  GL::glShaderSource(shader, 1, &source, nullptr);
  GL::glCompileShader(shader);
  GLint ok = 0;
  GL::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    GL::glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    ADD_FAILURE() << "shader: " << log;
  }
  return shader;
}

// A program that covers the whole viewport with one triangle of one colour at depth z:
// vertices 0, 1 and 2 are the corners, taken from the vertex number alone, so that it
// draws from an empty vertex array or from indices 0, 1, 2 without attributes.
class RawTriangle {
public:
  RawTriangle(float r, float g, float b, float z = 0.0f) {
    namespace GL = Qel::GL;
    GL::ARB_shader_objects.require();
    GL::ARB_vertex_array_object.require();
    std::string vs = "#version 450 core\nvoid main() {\n"
      "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID >> 1) * 4 - 1);\n"
      "  gl_Position = vec4(p, " + std::to_string(z) + ", 1);\n}\n";
    std::string fs = "#version 450 core\nout vec4 colour;\nvoid main() { colour = vec4(" + std::to_string(r) + ", " +
      std::to_string(g) + ", " + std::to_string(b) + ", 1); }\n";
    GLuint v = compile_raw_shader(GL_VERTEX_SHADER, vs.c_str());
    GLuint f = compile_raw_shader(GL_FRAGMENT_SHADER, fs.c_str());
    program = GL::glCreateProgram();
    GL::glAttachShader(program, v);
    GL::glAttachShader(program, f);
    GL::glLinkProgram(program);
    GL::glDeleteShader(v);
    GL::glDeleteShader(f);
    GL::glGenVertexArrays(1, &vertex_array);
  }
  ~RawTriangle() {
    Qel::GL::glDeleteVertexArrays(1, &vertex_array);
    Qel::GL::glDeleteProgram(program);
  }
  RawTriangle(const RawTriangle &) = delete;
  RawTriangle &operator=(const RawTriangle &) = delete;

  // Leaves the program and the vertex array bound.
  void draw() const {
    Qel::GL::glUseProgram(program);
    Qel::GL::glBindVertexArray(vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  GLuint get_program() const { return program; }

private:
  GLuint program = 0;
  GLuint vertex_array = 0;
};

}  // namespace QelTest

#endif
