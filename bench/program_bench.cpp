// Building a two-stage program through Program::add_stages (the module's second compile,
// the driver's compile and link, the reflection and the upload list) beside compiling and
// linking the same stage texts with bare GL calls. Mesa's shader cache is off, so that the
// driver really compiles on both sides. Needs an X display with OpenGL 4.5 (make bench
// runs it under Xvfb).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/gl_context.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/glsl/compiler.h"

namespace GL = Qel::GL;

namespace {

const char module_text[] =
    "#version 450\n"
    "uniform Transform { mat4 projection; mat4 model_view; mat3 normal_matrix; };\n"
    "uniform vec3 light_direction;\n"
    "uniform vec3 light_color;\n"
    "uniform float ambient;\n"
    "uniform sampler2D albedo_map;\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec3 normal;\n"
    "layout(location = 2) in vec2 texcoord;\n"
    "out vec3 world_normal;\n"
    "out vec2 uv;\n"
    "out vec3 eye_position;\n"
    "void main() {\n"
    "  vec4 eye = model_view * vec4(position, 1.0);\n"
    "  eye_position = eye.xyz;\n"
    "  world_normal = normalize(normal_matrix * normal);\n"
    "  uv = texcoord;\n"
    "  gl_Position = projection * eye;\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "out vec4 frag_color;\n"
    "float specular(vec3 n, vec3 l, vec3 v) {\n"
    "  vec3 h = normalize(l + v);\n"
    "  return pow(max(dot(n, h), 0.0), 32.0);\n"
    "}\n"
    "void main() {\n"
    "  vec3 n = normalize(world_normal);\n"
    "  vec3 l = normalize(light_direction);\n"
    "  vec3 v = normalize(-eye_position);\n"
    "  float diffuse = max(dot(n, l), 0.0);\n"
    "  vec4 albedo = texture(albedo_map, uv);\n"
    "  vec3 lit = albedo.rgb * (ambient + diffuse * light_color) + specular(n, l, v) * light_color;\n"
    "  frag_color = vec4(lit, albedo.a);\n"
    "}\n";

struct Context {
  bool cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;
  GL::Device &device = QelBench::gl_context().device;
  GL::GlslModule module;
  std::vector<std::string> stage_texts;

  Context() {
    module.set_source(module_text);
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

void BM_BuildProgram_Qel(benchmark::State &state) {
  Context &c = context();
  for (auto _: state) {
    GL::Program program(c.module, {});
    benchmark::DoNotOptimize(program.get_reflection().uniforms.data());
  }
}
BENCHMARK(BM_BuildProgram_Qel)->Unit(benchmark::kMillisecond);

void BM_BuildProgram_bare(benchmark::State &state) {
  Context &c = context();
  const GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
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
}
BENCHMARK(BM_BuildProgram_bare)->Unit(benchmark::kMillisecond);

}  // namespace
