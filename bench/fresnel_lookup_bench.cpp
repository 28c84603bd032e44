// Making the shared Fresnel lookup (128 x 128 RG8, 1024 samples per texel), which the
// production's start-up waits for, beside bare GL calls that build the same stage texts
// and draw them into a texture of the same kind. Both sides start from nothing each time:
// a fresh resource collection on ours, a fresh program, texture and framebuffer on
// theirs, each waited for with glFinish. Mesa's shader cache is off, so that the driver
// really compiles on both sides. Needs an X display with OpenGL 4.5 (make bench runs it
// under Xvfb). The bare runs come first; each run of ours reports its wall time over
// theirs as the counter "x_bare", which the goal keeps within 1.2.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/gl_context.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/builtin/texts.h"
#include "gl/core/texture_2d.h"
#include "gl/glsl/compiler.h"
#include "gl/materials/pbr_material.h"
#include "gl/resources/resources.h"
#include "io/memory.h"

namespace GL = Qel::GL;

namespace {

constexpr int size = 128;
constexpr int samples = 1024;

struct Context {
  bool cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;
  GL::Device &device = QelBench::gl_context().device;
  std::vector<std::string> stage_texts;

  // The texts the lookup's own program hands to the driver.
  Context() {
    GL::Resources resources;
    const std::string_view text = Qel::Embedded::pbr_fresnel_lookup_glsl;
    Qel::IO::Memory io(text.data(), text.size());
    GL::SL::Compiler compiler(device.get_info().glsl_features);
    compiler.load_source(io, &resources, "_pbr_fresnel_lookup.glsl");
    compiler.compile(GL::SL::Compiler::PROGRAM);
    for (GL::SL::Stage::Type type: {GL::SL::Stage::VERTEX, GL::SL::Stage::FRAGMENT})
      stage_texts.push_back(compiler.get_stage_glsl(type));
  }
};

Context &context() {
  static Context c;
  return c;
}

GLuint build_program(const Context &c) {
  const GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  GLuint program = GL::glCreateProgram();
  for (int i = 0; i < 2; ++i) {
    GLuint shader = GL::glCreateShader(types[i]);
    const GLchar *text = c.stage_texts[i].c_str();
    GL::glShaderSource(shader, 1, &text, nullptr);
    GL::glCompileShader(shader);
    GL::glAttachShader(program, shader);
    GL::glDeleteShader(shader);
  }
  GL::glLinkProgram(program);
  GLint linked = 0;
  GL::glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked)
    std::abort();
  return program;
}

// The push-constant block reaches GL as a default-block uniform of the same member names,
// under whatever block name the compiler gave it.
void set_sample_count(GLuint program) {
  bool found = false;
  GLint count = 0;
  GL::glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei length = 0;
    GLint array_size = 0;
    GLenum type = 0;
    GL::glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &array_size, &type, name);
    if (std::string(name, static_cast<std::size_t>(length)).ends_with("n_samples")) {
      GL::glProgramUniform1i(program, GL::glGetUniformLocation(program, name), samples);
      found = true;
    }
  }
  if (!found)
    std::abort();
}

void draw_bare(const Context &c) {
  const GLuint program = build_program(c);
  set_sample_count(program);

  GLuint texture = 0;
  GL::glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  GL::glTextureStorage2D(texture, 1, GL_RG8, size, size);
  GLuint framebuffer = 0;
  GL::glCreateFramebuffers(1, &framebuffer);
  GL::glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);

  const float corners[] = {-1, 1, 0, 1, -1, -1, 0, 1, 1, 1, 0, 1, 1, -1, 0, 1};
  GLuint buffer = 0;
  GL::glCreateBuffers(1, &buffer);
  GL::glNamedBufferStorage(buffer, sizeof(corners), corners, 0);
  GLuint vertex_array = 0;
  GL::glCreateVertexArrays(1, &vertex_array);
  GL::glVertexArrayVertexBuffer(vertex_array, 0, buffer, 0, 4 * sizeof(float));
  GL::glVertexArrayAttribFormat(vertex_array, 0, 4, GL_FLOAT, GL_FALSE, 0);
  GL::glVertexArrayAttribBinding(vertex_array, 0, 0);
  GL::glEnableVertexArrayAttrib(vertex_array, 0);

  GL::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size, size);
  GL::glUseProgram(program);
  GL::glBindVertexArray(vertex_array);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glFinish();

  GL::glBindVertexArray(0);
  GL::glUseProgram(0);
  GL::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GL::glDeleteVertexArrays(1, &vertex_array);
  GL::glDeleteBuffers(1, &buffer);
  GL::glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  GL::glDeleteProgram(program);
}

// Wall seconds per lookup (the drawing runs in the driver's threads) of the last bare run,
// the one reported, which the runs of ours are compared with.
double bare_seconds = 0;

void BM_FresnelLookup_bare(benchmark::State &state) {
  Context &c = context();
  // The entry points called here, loaded whether or not the other side ran first.
  for (const GL::Extension *extension: {&GL::ARB_shader_objects, &GL::ARB_direct_state_access, &GL::ARB_separate_shader_objects,
                                  &GL::ARB_vertex_array_object, &GL::ARB_vertex_buffer_object, &GL::EXT_framebuffer_object})
    extension->require();
  const auto start = std::chrono::steady_clock::now();
  for (auto _: state)
    draw_bare(c);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  bare_seconds = elapsed.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FresnelLookup_bare)->Unit(benchmark::kMillisecond);

void BM_FresnelLookup_Qel(benchmark::State &state) {
  context();
  const auto start = std::chrono::steady_clock::now();
  for (auto _: state) {
    GL::Resources resources(true);
    const GL::Texture2D *lookup = GL::PbrMaterial::get_or_create_fresnel_lookup();
    benchmark::DoNotOptimize(lookup);
    glFinish();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double seconds = elapsed.count() / static_cast<double>(state.iterations());
  if (bare_seconds > 0)
    state.counters["x_bare"] = seconds / bare_seconds;
}
BENCHMARK(BM_FresnelLookup_Qel)->Unit(benchmark::kMillisecond);

}  // namespace
