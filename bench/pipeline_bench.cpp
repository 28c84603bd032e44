// Draws through the pipeline state and the commands beside the same minimal GL calls
// issued by hand: 10,000 indexed draws, each with the texture on unit 0 swapped for the
// other of two. Also an unchanged apply, which makes no GL call. Needs an X display with
// OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gl/backends/opengl/commands.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/device.h"
#include "gl/core/framebuffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/core/vertex_setup.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace GL = Qel::GL;

namespace {

constexpr unsigned draws = 10000;

GLuint compile(GLenum stage, const char *source) {
  GLuint shader = GL::glCreateShader(stage);
  GL::glShaderSource(shader, 1, &source, nullptr);
  GL::glCompileShader(shader);
  return shader;
}

// A one-pixel target, a texture-sampling program and one triangle: what the driver does
// per draw stays small, so that the cost around it shows.
struct Scene {
  Qel::Graphics::Display display;
  Qel::Graphics::Window window{display, 64, 64};
  GL::Device device{window, options()};
  GL::Texture2D colour;
  GL::Framebuffer framebuffer{GL::COLOR_ATTACHMENT};
  GL::Texture2D textures[2];
  GL::Sampler sampler;
  GL::Buffer buffer;
  GL::Batch batch{GL::TRIANGLES};
  GL::VertexSetup setup;
  GLuint program = 0;

  static Qel::Graphics::GLOptions options() {
    Qel::Graphics::GLOptions o;
    o.core_profile = true;
    o.gl_version = Qel::Graphics::GLVersion(4, 5);
    return o;
  }

  Scene() {
    colour.storage(GL::RGBA8, 1, 1, 1);
    framebuffer.attach(GL::COLOR_ATTACHMENT, colour);
    for (GL::Texture2D &t: textures)
      t.storage(GL::RGBA8, 1, 1, 1);
    batch.append({0, 1, 2});
    buffer.storage(64, GL::STATIC);
    batch.use_buffer(&buffer);
    batch.refresh(0);
    setup.set_index_buffer(buffer, GL::UNSIGNED_SHORT);
    GL::ARB_shader_objects.require();
    program = GL::glCreateProgram();
    GL::glAttachShader(program, compile(GL_VERTEX_SHADER, "#version 450 core\nvoid main() {\n"
      "  gl_Position = vec4((gl_VertexID & 1) * 4 - 1, (gl_VertexID >> 1) * 4 - 1, 0, 1);\n}\n"));
    GL::glAttachShader(program, compile(GL_FRAGMENT_SHADER, "#version 450 core\n"
      "layout(binding = 0) uniform sampler2D image;\nout vec4 c;\n"
      "void main() { c = texelFetch(image, ivec2(0), 0); }\n"));
    GL::glLinkProgram(program);
    warm_up();
  }

  // The driver compiles its own variant of the program on the first draw.
  void warm_up() {
    GL::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get_id());
    GL::glBindVertexArray(setup.get_id());
    setup.refresh();
    sampler.refresh();
    GL::glUseProgram(program);
    GL::glBindTextureUnit(0, textures[0].get_id());
    GL::glBindSampler(0, sampler.get_id());
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    glFinish();
    GL::glBindTextureUnit(0, 0);
    GL::glUseProgram(0);
    GL::glBindVertexArray(0);
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

void BM_Draws_Qel(benchmark::State &run) {
  Scene &s = scene();
  GL::OpenGLCommands commands;
  GL::PipelineState state;
  state.set_framebuffer(&s.framebuffer);
  state.set_vertex_setup(&s.setup);
  state.set_texture(0, &s.textures[0], &s.sampler);
  state.apply();
  // The renderer's programs come later; this one stays current while the program
  // group is unchanged.
  GL::glUseProgram(s.program);
  commands.use_pipeline(&state);
  for (auto _: run) {
    for (unsigned i = 0; i < draws; ++i) {
      state.set_texture(0, &s.textures[i & 1], &s.sampler);
      commands.draw(s.batch);
    }
    glFinish();
  }
  commands.use_pipeline(nullptr);
}
// The first draws after a change of the driver's state compile shader variants; a long run
// spreads that out.
BENCHMARK(BM_Draws_Qel)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Draws_bare(benchmark::State &run) {
  Scene &s = scene();
  GL::glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer.get_id());
  glViewport(0, 0, 1, 1);
  GL::glBindVertexArray(s.setup.get_id());
  GL::glUseProgram(s.program);
  for (auto _: run) {
    for (unsigned i = 0; i < draws; ++i) {
      GL::glBindTextureUnit(0, s.textures[i & 1].get_id());
      GL::glBindSampler(0, s.sampler.get_id());
      glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
  }
  GL::glUseProgram(0);
  GL::glBindVertexArray(0);
}
BENCHMARK(BM_Draws_bare)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Apply_Unchanged(benchmark::State &run) {
  Scene &s = scene();
  GL::PipelineState state;
  state.set_framebuffer(&s.framebuffer);
  state.set_vertex_setup(&s.setup);
  state.apply();
  for (auto _: run)
    state.apply();
  GL::OpenGLPipelineState::reset_gl_state();
}
BENCHMARK(BM_Apply_Unchanged);

}  // namespace
