// Draws `color = m * c` from a program whose default block holds `uniform mat4 m;
// uniform vec4 c;`, stored through a UniformBlock and sent by a pipeline state, in the
// environment it is given, and prints what came of it:
//
//   default_block_main
//
// prints "pixel R G B A" (the drawn pixel) or "error <type>: <what>".

#include <GL/gl.h>
#include <array>
#include <cstdio>
#include <exception>
#include <typeinfo>
#include "core/demangle.h"
#include "gl/backends/opengl/commands.h"
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/device.h"
#include "gl/core/framebuffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/texture_2d.h"
#include "gl/core/uniform_block.h"
#include "gl/core/vertex_setup.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/support/module_program.h"
#include "tests/gl/support/profile_options.h"

namespace GL = Qel::GL;

namespace {

const char *const source =
  "#version 330\n"
  "#pragma QEL stage(vertex)\n"
  "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
  "#pragma QEL stage(fragment)\n"
  "uniform mat4 m;\n"
  "uniform vec4 c;\n"
  "out vec4 color;\n"
  "void main() { color = m * c; }\n";

std::array<std::uint8_t, 4> draw() {
  auto program = QelTest::program_from(source);
  GL::UniformBlock defaults(QelTest::default_block_of(*program));
  // Columns (0.2, 0, 0, 0), (0, 0.2, 0, 0), (0, 0, 0.2, 0), (0.2, 0.4, 0, 1).
  const float m[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.2f, 0, 0.2f, 0.4f, 0, 1};
  const float c[4] = {1, 2, 2, 1};
  defaults.store(program->get_uniform_info(GL::Tag("m")), 1, m);
  defaults.store(program->get_uniform_info(GL::Tag("c")), 1, c);

  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 4, 4, 1);
  GL::Framebuffer framebuffer(GL::COLOR_ATTACHMENT);
  framebuffer.attach(GL::COLOR_ATTACHMENT, texture);
  GL::Buffer buffer;
  GL::Batch batch(GL::TRIANGLES);
  batch.append({0, 1, 2});
  buffer.storage(64, GL::STATIC);
  batch.use_buffer(&buffer);
  batch.refresh(0);
  GL::VertexSetup setup;
  setup.set_index_buffer(buffer, GL::UNSIGNED_SHORT);

  GL::PipelineState state;
  state.set_framebuffer(&framebuffer);
  state.set_vertex_setup(&setup);
  state.set_shader_program(program.get());
  state.set_uniform_block(-1, &defaults);
  GL::OpenGLCommands commands;
  commands.use_pipeline(&state);
  commands.draw(batch);
  std::array<std::uint8_t, 4> rgba{};
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  commands.use_pipeline(nullptr);
  return rgba;
}

}  // namespace

int main() {
  Qel::Graphics::Display display;
  Qel::Graphics::Window window(display, 64, 64);
  try {
    GL::Device device(window, *QelTest::profile_options("core"));
    const auto rgba = draw();
    std::printf("pixel %d %d %d %d\n", rgba[0], rgba[1], rgba[2], rgba[3]);
  } catch (const std::exception &e) {
    std::printf("error %s: %s\n", Qel::Debug::demangle(typeid(e).name()).c_str(), e.what());
    return 1;
  }
  return 0;
}
