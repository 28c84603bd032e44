// Building a two-stage program through Program::add_stages (the module's second compile,
// the driver's compile and link, the reflection and the upload list) beside compiling and
// linking the same stage texts with bare GL calls. Mesa's shader cache is off, so that the
// driver really compiles on both sides. Needs an X display with OpenGL 4.5 (make bench
// runs it under Xvfb). The bare runs come first; each run of ours reports its time over
// theirs as the counter "x_bare", in processor time, which the goal keeps within 1.3.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/gl_context.h"
#include "bench/support/lit_shader.h"
#include "bench/support/thread_time.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/glsl/compiler.h"

namespace GL = Qel::GL;

namespace {

// Loose light uniforms, so that the default block's upload list has entries to build.
std::string module_text() {
  QelBench::LitShader shader;
  shader.light_block = false;
  return shader.module();
}

struct Context {
  bool cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;
  GL::Device &device = QelBench::gl_context().device;
  GL::GlslModule module;
  std::vector<std::string> stage_texts;

  Context() {
    module.set_source(module_text());
    // The texts the program's own compile hands to the driver.
    GL::SL::Compiler compiler(device.get_info().glsl_features);
    compiler.set_source(module.get_prepared_source(), "<module>");
    compiler.compile(GL::SL::Compiler::PROGRAM);
    for (GL::SL::Stage::Type type: {GL::SL::Stage::VERTEX, GL::SL::Stage::FRAGMENT})
      stage_texts.push_back(compiler.get_stage_glsl(type));
  }
};

Context &context() {
  static Context c;
  return c;
}

// Processor seconds and builds of every bare run, whose mean the runs of ours are
// compared with (counter "x_bare").
double bare_seconds = 0;
double bare_builds = 0;

void BM_BuildProgram_bare(benchmark::State &state) {
  Context &c = context();
  // The entry points called here, loaded whether or not the other side ran first.
  GL::ARB_shader_objects.require();
  const GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const double start = QelBench::thread_seconds();
  for (auto _: state) {
    GLuint program = GL::glCreateProgram();
    GLuint shaders[2];
    for (int i = 0; i < 2; ++i) {
      shaders[i] = GL::glCreateShader(types[i]);
      const GLchar *text = c.stage_texts[i].c_str();
      GL::glShaderSource(shaders[i], 1, &text, nullptr);
      GL::glCompileShader(shaders[i]);
      GLint compiled = 0;
      GL::glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
      GL::glAttachShader(program, shaders[i]);
    }
    GL::glLinkProgram(program);
    GLint linked = 0;
    GL::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    benchmark::DoNotOptimize(linked);
    for (GLuint shader: shaders)
      GL::glDeleteShader(shader);
    GL::glDeleteProgram(program);
  }
  bare_seconds += QelBench::thread_seconds() - start;
  bare_builds += static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildProgram_bare)->Unit(benchmark::kMillisecond);

void BM_BuildProgram_Qel(benchmark::State &state) {
  Context &c = context();
  const double start = QelBench::thread_seconds();
  for (auto _: state) {
    GL::Program program(c.module, {});
    benchmark::DoNotOptimize(program.get_reflection().uniforms.data());
  }
  const double seconds = (QelBench::thread_seconds() - start) / static_cast<double>(state.iterations());
  if (bare_builds > 0)
    state.counters["x_bare"] = seconds / (bare_seconds / bare_builds);
}
BENCHMARK(BM_BuildProgram_Qel)->Unit(benchmark::kMillisecond);

}  // namespace
