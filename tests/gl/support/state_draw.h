#ifndef QEL_TESTS_GL_SUPPORT_STATE_DRAW_H
#define QEL_TESTS_GL_SUPPORT_STATE_DRAW_H

// Draws for tests through a pipeline state and the back end's commands, as the renderer
// will. The program is a raw GL one made current after the state is applied: a state that
// names no program leaves it current while its program group is unchanged.

#include <string>
#include <vector>
#include "gl/backends/opengl/commands.h"
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/vertex_setup.h"
#include "tests/gl/support/raw_draw.h"

namespace QelTest {

// A program that fills the viewport with one RGBA colour at depth z, drawn from the
// indices 0, 1, 2 (counter-clockwise) or 0, 2, 1 (clockwise) without attributes.
class RawFill {
public:
  RawFill(float r, float g, float b, float a, float z = 0.0f) {
    namespace GL = Qel::GL;
    GL::ARB_shader_objects.require();
    auto text = [](float v) { return std::to_string(v); };
    std::string vs = "#version 450 core\nvoid main() {\n"
      "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID >> 1) * 4 - 1);\n"
      "  gl_Position = vec4(p, " + text(z) + ", 1);\n}\n";
    std::string fs = "#version 450 core\nout vec4 colour;\nvoid main() { colour = vec4(" + text(r) + ", " + text(g) +
      ", " + text(b) + ", " + text(a) + "); }\n";
    GLuint v = compile_raw_shader(GL_VERTEX_SHADER, vs.c_str());
    GLuint f = compile_raw_shader(GL_FRAGMENT_SHADER, fs.c_str());
    program = GL::glCreateProgram();
    GL::glAttachShader(program, v);
    GL::glAttachShader(program, f);
    GL::glLinkProgram(program);
    GL::glDeleteShader(v);
    GL::glDeleteShader(f);
  }
  ~RawFill() { Qel::GL::glDeleteProgram(program); }
  RawFill(const RawFill &) = delete;
  RawFill &operator=(const RawFill &) = delete;

  GLuint get_program() const { return program; }

private:
  GLuint program = 0;
};

// One triangle's indices in a vertex setup, and the commands that draw it.
class StateDraw {
public:
  explicit StateDraw(const std::vector<unsigned> &indices = {0, 1, 2}) {
    batch.append(indices);
    buffer.storage(64, Qel::GL::STATIC);
    batch.use_buffer(&buffer);
    batch.refresh(0);
    setup.set_index_buffer(buffer, Qel::GL::UNSIGNED_SHORT);
  }
  // Withdraws the state, undoing what it left on the device.
  ~StateDraw() { commands.use_pipeline(nullptr); }
  StateDraw(const StateDraw &) = delete;
  StateDraw &operator=(const StateDraw &) = delete;

  // Sets the state's vertex setup, applies it, makes the program current and draws.
  void draw(Qel::GL::PipelineState &state, const RawFill &fill) {
    state.set_vertex_setup(&setup);
    state.apply();
    Qel::GL::glUseProgram(fill.get_program());
    commands.use_pipeline(&state);
    commands.draw(batch);
  }

  Qel::GL::OpenGLCommands &get_commands() { return commands; }

private:
  Qel::GL::Buffer buffer;
  Qel::GL::Batch batch{Qel::GL::TRIANGLES};
  Qel::GL::VertexSetup setup;
  Qel::GL::OpenGLCommands commands;
};

}  // namespace QelTest

#endif
