/*
 * Draws a shader module into an 8 by 8 RGBA32F target in up to three ways so that tests can
 * compare pixels: the module's own text split per stage under a #version 450 line, the stages the
 * GLSL compiler emits for OpenGL 4.5, and a program built from SPIR-V. Each drawing creates a
 * texture, a framebuffer, an empty vertex array and a uniform buffer at drawn_buffer_binding. It
 * then draws one three-vertex triangle, reads the floats back, and deletes everything on success
 * or on drawing_error. Plain uniforms are set from UniformValues by name, and block members are
 * fed by the buffer. pixel_difference reports the first component outside a relative tolerance.
 */
#include "tests/gl/core/differential_drawing_helpers.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "gl/backends/opengl/extensions.h"
#include "gl/core/device.h"
#include "gl/core/program.h"
#include "gl/core/spirv_module.h"
#include "gl/glsl/compiler.h"

namespace QelTest {

namespace {

namespace GL = Qel::GL;
namespace SL = Qel::GL::SL;

// A read returns drawn_size * drawn_size * 4 floats, which is 256 for 8.
constexpr int drawn_size = 8;

// Called before each drawing, ahead of the first call into these entry points.
void require_drawing_entry_points() {
  GL::ARB_shader_objects.require();
  GL::ARB_vertex_array_object.require();
  GL::ARB_texture_storage.require();
  GL::EXT_framebuffer_object.require();
  GL::EXT_gpu_shader4.require();
  GL::ARB_vertex_buffer_object.require();
  GL::ARB_uniform_buffer_object.require();
}

// On a failed compile the shader is deleted before throwing. The message carries the driver log,
// cut to 1023 characters by the buffer, followed by the whole stage text.
GLuint compile_stage(GLenum stage, const std::string &text) {
  GLuint shader = GL::glCreateShader(stage);
  const char *source = text.c_str();
  GL::glShaderSource(shader, 1, &source, nullptr);
  GL::glCompileShader(shader);
  GLint ok = 0;
  GL::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    GL::glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    GL::glDeleteShader(shader);
    throw drawing_error(std::string("shader: ") + log + "\n" + text);
  }
  return shader;
}

GLuint link_stages(const std::string &vertex, const std::string &fragment) {
  GLuint v = compile_stage(GL_VERTEX_SHADER, vertex);
  GLuint f = 0;
  // If the fragment stage fails, the vertex shader that already compiled is deleted before the
  // rethrow.
  try {
    f = compile_stage(GL_FRAGMENT_SHADER, fragment);
  } catch (const drawing_error &) {
    GL::glDeleteShader(v);
    throw;
  }
  GLuint program = GL::glCreateProgram();
  GL::glAttachShader(program, v);
  GL::glAttachShader(program, f);
  GL::glLinkProgram(program);
  // Deleting right after linking is allowed: attached shaders are only flagged, and the linked
  // program keeps what it needs.
  GL::glDeleteShader(v);
  GL::glDeleteShader(f);
  GLint ok = 0;
  GL::glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    GL::glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    GL::glDeleteProgram(program);
    throw drawing_error(std::string("link: ") + log + "\n" + fragment);
  }
  return program;
}

// Values always arrive as floats and are cast, so {3.0f} sets an int uniform to 3. A vec3 needs
// exactly 3 floats and a mat3 exactly 9; any other type or size throws.
void set_uniform(GLint location, GLenum type, const std::string &name, const std::vector<float> &value) {
  if (type == GL_FLOAT)
    GL::glUniform1f(location, value.at(0));
  else if (type == GL_INT)
    GL::glUniform1i(location, static_cast<GLint>(value.at(0)));
  else if (type == GL_UNSIGNED_INT)
    GL::glUniform1ui(location, static_cast<GLuint>(value.at(0)));
  else if (type == GL_FLOAT_VEC3 && value.size() == 3)
    GL::glUniform3fv(location, 1, value.data());
  else if (type == GL_FLOAT_MAT3 && value.size() == 9)
    GL::glUniformMatrix3fv(location, 1, GL_FALSE, value.data());
  else
    throw drawing_error("no setter for the uniform " + name);
}

// Walks the driver's active uniforms, so every uniform the driver kept needs a value, while unused
// entries in uniforms are ignored.
void set_uniforms(GLuint program, const UniformValues &uniforms) {
  GLint count = 0;
  GL::glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256] = {};
    GLint size = 0;
    GLenum type = 0;
    GL::glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
    GLuint index = static_cast<GLuint>(i);
    GLint block = -1;
    GL::glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
    // Members of a uniform block have a block index and read the buffer from make_drawn_buffer
    // instead.
    if (block != -1)
      continue;
    auto found = uniforms.find(name);
    if (found == uniforms.end())
      throw drawing_error(std::string("no value for the uniform ") + name);
    set_uniform(GL::glGetUniformLocation(program, name), type, name, found->second);
  }
}

// A program made from SPIR-V names no uniforms to the driver: the names come from the
// program's reflection of the module, the types from the driver by location.
void set_spirv_uniforms(const GL::Program &program, const UniformValues &uniforms) {
  GLuint id = program.get_id();
  GLint count = 0;
  GL::glGetProgramInterfaceiv(id, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
  for (GLint i = 0; i < count; ++i) {
    const GLenum properties[] = {GL_TYPE, GL_LOCATION, GL_BLOCK_INDEX};
    GLint values[3] = {};
    GL::glGetProgramResourceiv(id, GL_UNIFORM, static_cast<GLuint>(i), 3, properties, 3, nullptr, values);
    // values[2] is the block index; -1 marks a plain uniform that needs a value.
    if (values[2] != -1)
      continue;
    bool set = false;
    // The first named value whose location matches sets the uniform, and set stops any later match
    // from setting it again.
    for (const auto &[name, value] : uniforms)
      if (!set && program.get_uniform_location(name) == values[1]) {
        set_uniform(values[1], static_cast<GLenum>(values[0]), name, value);
        set = true;
      }
    if (!set)
      throw drawing_error("no value for the uniform at location " + std::to_string(values[1]));
  }
}

// The text between the marker of the stage and the next marker; the shared part when
// the stage is null.
std::string section(const std::string &module, const char *stage) {
  const std::string marker = "#pragma QEL stage(";
  std::string::size_type begin = 0;
  if (stage) {
    begin = module.find(marker + stage + ")");
    if (begin == std::string::npos)
      return {};
    begin = module.find('\n', begin) + 1;
  }
  // With no later marker, the section runs to the end of the module.
  std::string::size_type end = module.find(marker, begin);
  return module.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Fills drawn_buffer_size floats from drawn_buffer_value, so a module's block at that binding
// reads known values.
GLuint make_drawn_buffer() {
  std::vector<float> values(drawn_buffer_size);
  for (unsigned i = 0; i < drawn_buffer_size; ++i)
    values[i] = drawn_buffer_value(i);
  GLuint buffer = 0;
  GL::glGenBuffers(1, &buffer);
  GL::glBindBufferBase(GL_UNIFORM_BUFFER, drawn_buffer_binding, buffer);
  GL::glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(values.size() * sizeof(float)), values.data(),
                   GL_STATIC_DRAW);
  return buffer;
}

// give_uniforms runs after glUseProgram, because glUniform calls write to the program in use.
template <typename SetUniforms>
std::vector<float> draw_program(GLuint program, SetUniforms give_uniforms) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GL::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, drawn_size, drawn_size);
  GLuint framebuffer = 0;
  GL::glGenFramebuffers(1, &framebuffer);
  GL::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  GL::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  GLuint vertex_array = 0;
  GL::glGenVertexArrays(1, &vertex_array);
  GLuint buffer = make_drawn_buffer();
  // Unbinds each object before deleting it, and runs on both the normal and the error path.
  auto release = [&] {
    GL::glBindBufferBase(GL_UNIFORM_BUFFER, drawn_buffer_binding, 0);
    GL::glDeleteBuffers(1, &buffer);
    GL::glUseProgram(0);
    GL::glBindVertexArray(0);
    GL::glDeleteVertexArrays(1, &vertex_array);
    GL::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GL::glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
  };
  std::vector<float> pixels(drawn_size * drawn_size * 4);
  try {
    if (GL::glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw drawing_error("the RGBA32F target is incomplete");
    GL::glBindVertexArray(vertex_array);
    // Cleared to all zeros, so pixels the triangle misses read 0 in every drawing.
    glViewport(0, 0, drawn_size, drawn_size);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GL::glUseProgram(program);
    give_uniforms();
    // The vertex array is empty, so the vertex stage must place the triangle from gl_VertexID
    // alone.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Four floats per pixel, rows from the bottom of the target.
    glReadPixels(0, 0, drawn_size, drawn_size, GL_RGBA, GL_FLOAT, pixels.data());
  } catch (const drawing_error &) {
    release();
    throw;
  }
  release();
  return pixels;
}

}  // namespace

// For example, index 3 gives 21 % 17 = 4 and 4 * 0.25 - 2 = -1. The values step by quarters from
// -2 to 2.
float drawn_buffer_value(unsigned index) {
  return static_cast<float>(index * 7 % 17) * 0.25f - 2.0f;
}

// The shared part comes before the stage's own part, so declarations above the first marker reach
// both stages.
std::string plain_stage(const std::string &module, const char *stage) {
  return "#version 450\n" + section(module, nullptr) + section(module, stage);
}

// Compiles the whole module as one program for OpenGL 4.5; compiler errors propagate to the
// caller.
CompiledStages compile_stages(const std::string &module) {
  SL::Compiler compiler(SL::Features::from_api_version(GL::OPENGL, GL::Version(4, 5)));
  compiler.set_source(module, "generated.glsl");
  compiler.compile(SL::Compiler::PROGRAM);
  return {compiler.get_stage_glsl(SL::Stage::VERTEX), compiler.get_stage_glsl(SL::Stage::FRAGMENT)};
}

// Returns an empty string on a match. For example, 1000 and 1000.05 pass because 0.05 <= 1e-4 *
// 1000 = 0.1, while 0.5 and 0.50015 fail with the scale at 1.
std::string pixel_difference(const std::vector<float> &want, const std::vector<float> &got) {
  if (want.size() != got.size())
    return "sizes differ";
  for (std::size_t i = 0; i < want.size(); ++i) {
    float a = want[i], b = got[i];
    // Two NaNs count as equal; a NaN against a number fails, since every comparison with NaN is
    // false.
    if (std::isnan(a) && std::isnan(b))
      continue;
    if (a == b)
      continue;
    float scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
    if (std::fabs(a - b) <= 1e-4f * scale)
      continue;
    std::ostringstream text;
    // For example, i = 9 is pixel 2, component 1.
    text << "pixel " << i / 4 << " component " << i % 4 << ": source " << a << ", compiled " << b;
    return text.str();
  }
  return {};
}

namespace Drawing {

std::vector<float> draw_stages(const std::string &vertex, const std::string &fragment,
                               const UniformValues &uniforms) {
  require_drawing_entry_points();
  GLuint program = link_stages(vertex, fragment);
  try {
    // The program is deleted on both paths.
    std::vector<float> pixels = draw_program(program, [&] { set_uniforms(program, uniforms); });
    GL::glDeleteProgram(program);
    return pixels;
  } catch (const drawing_error &) {
    GL::glDeleteProgram(program);
    throw;
  }
}

// Callers check this before draw_spirv, which needs all three extensions.
bool spirv_drawable() {
  return GL::ARB_gl_spirv && GL::ARB_ES2_compatibility && GL::ARB_program_interface_query;
}

std::vector<float> draw_spirv(const std::string &module, const UniformValues &uniforms) {
  GL::SpirVModule spirv;
  spirv.set_source(module);
  return draw_spirv(spirv, uniforms);
}

std::vector<float> draw_spirv(const GL::SpirVModule &spirv, const UniformValues &uniforms) {
  require_drawing_entry_points();
  GL::ARB_program_interface_query.require();
  // A failed link throws before anything is drawn.
  GL::Program program(spirv, {});
  if (!program.is_linked())
    throw drawing_error("the SPIR-V program does not link");
  // The program was bound behind the device's back.
  auto forget_binding = [] { GL::Device::get_current().last_pipeline = nullptr; };
  // draw_program binds the raw id, so the device's last pipeline is cleared on both paths; its
  // next apply then binds its own program again.
  try {
    std::vector<float> pixels = draw_program(program.get_id(), [&] { set_spirv_uniforms(program, uniforms); });
    forget_binding();
    return pixels;
  } catch (const drawing_error &) {
    forget_binding();
    throw;
  }
}

// The source is drawn first, so errors in the plain stages surface before compilation.
// compiled_fragment is kept for failure messages.
DifferentialDrawing draw_both_ways(const std::string &module, const UniformValues &uniforms) {
  DifferentialDrawing drawing;
  drawing.source = draw_stages(plain_stage(module, "vertex"), plain_stage(module, "fragment"), uniforms);
  CompiledStages compiled = compile_stages(module);
  drawing.compiled_fragment = compiled.fragment;
  drawing.compiled = draw_stages(compiled.vertex, compiled.fragment, uniforms);
  return drawing;
}

}  // namespace Drawing

}  // namespace QelTest
