/*
 * Builds an 8x8 RGBA32F framebuffer, a mipmapped 4x4 float texture, a comparing 4x4 depth texture
 * and an 8x8 image, then draws one module either from the compiler's per-stage GLSL or from its
 * single SPIR-V binary. Either road compiles, links and hands the program to draw, which returns
 * the target's and the image's pixels, or only the failure text. The constructor leaves the
 * framebuffer bound and the texture on unit 0. draw rebinds its textures, image, framebuffer and
 * vertex array and clears before each draw, so repeated draws on one drawer start from the same
 * state. pixel_differences then compares two of these float arrays component by component.
 */
#include "tests/gl/backends/opengl/spirv_road_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <sstream>

#include "gl/backends/opengl/extensions.h"
#include "gl/glsl/compiler.h"
#include "tests/gl/support/gl_test.h"

namespace QelTest {

namespace GL = Qel::GL;
using Qel::GL::SL::Compiler;
using Qel::GL::SL::Features;
using Qel::GL::SL::Stage;

namespace {

// FRAGMENT and any type not listed fall to the default, so both give GL_FRAGMENT_SHADER.
GLenum shader_type(Stage::Type type) {
  switch (type) {
  case Stage::VERTEX: return GL_VERTEX_SHADER;
  case Stage::TESS_CONTROL: return GL_TESS_CONTROL_SHADER;
  case Stage::TESS_EVAL: return GL_TESS_EVALUATION_SHADER;
  case Stage::GEOMETRY: return GL_GEOMETRY_SHADER;
  case Stage::COMPUTE: return GL_COMPUTE_SHADER;
  default: return GL_FRAGMENT_SHADER;
  }
}

// Both roads compile with the same OpenGL 4.5 features, so they differ only in the form handed to
// the driver.
Features opengl_45() {
  return Features::from_api_version(GL::OPENGL, GL::Version(4, 5));
}

// The shader's log when it did not compile, or "" when it did.
std::string shader_failure(GLuint shader) {
  GLint ok = 0;
  GL::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok)
    return "";
  char log[2048] = {};
  GL::glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
  return std::string("shader: ") + log;
}

// Links the shaders into a new program; appends the link log to the failure.
GLuint link(const std::vector<GLuint> &shaders, std::string &failure) {
  // Each shader is deleted as soon as it is attached; the driver keeps it until the program goes,
  // so deleting the returned program frees them all. The program is returned even when linking
  // failed, for the caller to delete.
  GLuint program = GL::glCreateProgram();
  for (GLuint shader : shaders) {
    GL::glAttachShader(program, shader);
    GL::glDeleteShader(shader);
  }
  GL::glLinkProgram(program);
  GLint linked = 0;
  GL::glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = {};
    GL::glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    failure += std::string("link: ") + log;
  }
  return program;
}

// Leaves the new texture bound to target_type on the active unit, and the callers rely on that to
// set its parameters next; a depth format gets a 32-bit float depth store, any other format
// RGBA32F.
GLuint float_texture(GLenum target_type, int side, GLenum format, const std::vector<float> &texels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(target_type, name);
  glTexImage2D(target_type, 0, format == GL_DEPTH_COMPONENT ? GL_DEPTH_COMPONENT32F : GL_RGBA32F, side, side, 0, format,
               GL_FLOAT, texels.data());
  return name;
}

}  // namespace

RoadDrawer::RoadDrawer() {
  GL::ARB_shader_objects.require();
  GL::ARB_gl_spirv.require();
  GL::ARB_ES2_compatibility.require();
  GL::ARB_vertex_array_object.require();
  GL::EXT_framebuffer_object.require();
  GL::ARB_shader_image_load_store.require();

  target = float_texture(GL_TEXTURE_2D, size, GL_RGBA, {});
  GL::glGenFramebuffers(1, &framebuffer);
  GL::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  GL::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  GL::glGenVertexArrays(1, &vertex_array);
  glViewport(0, 0, size, size);

  // Texels of distinct values, so that a wrong coordinate or level shows.
  std::vector<float> texels;
  for (int i = 0; i < 4 * 4 * 4; ++i)
    texels.push_back(static_cast<float>((i * 7) % 17) / 16.0f);
  glActiveTexture(GL_TEXTURE0);
  texture = float_texture(GL_TEXTURE_2D, 4, GL_RGBA, texels);
  // Levels of 4x4, 2x2 and 1x1, so lookups at level 1 read averaged values that differ from level
  // 0.
  GL::glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  std::vector<float> depths;
  for (int i = 0; i < 4 * 4; ++i)
    depths.push_back(static_cast<float>(i) / 15.0f);
  glActiveTexture(GL_TEXTURE1);
  depth = float_texture(GL_TEXTURE_2D, 4, GL_DEPTH_COMPONENT, depths);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A sampler2DShadow lookup needs comparison mode; with LEQUAL a texel passes where the reference
  // is at most the stored depth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  // Back to unit 0, so the image and the texture left bound at the end belong there.
  glActiveTexture(GL_TEXTURE0);

  image = float_texture(GL_TEXTURE_2D, size, GL_RGBA, {});
  // The image has only one level, so the default mipmapped minifying filter would leave it
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, texture);
}

// Framebuffer 0 is bound again first, so nothing stays bound to the deleted name.
RoadDrawer::~RoadDrawer() {
  GL::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GL::glDeleteFramebuffers(1, &framebuffer);
  GL::glDeleteVertexArrays(1, &vertex_array);
  const GLuint textures[] = {target, texture, depth, image};
  glDeleteTextures(4, textures);
}

// A compiler exception becomes the failure. Otherwise every stage is compiled and linked even
// after one fails, and each failing log is followed by that stage's GLSL text. The draw runs only
// when no failure was collected.
RoadPixels RoadDrawer::draw_glsl(const std::string &module_text) {
  Compiler compiler(opengl_45());
  try {
    compiler.set_source(module_text, "road");
    compiler.compile(Compiler::PROGRAM);
  } catch (const std::exception &error) {
    return {{}, {}, std::string("GLSL road: ") + error.what()};
  }
  std::vector<GLuint> shaders;
  std::string failure;
  for (Stage::Type type : compiler.get_stages()) {
    const std::string text = compiler.get_stage_glsl(type);
    const char *source = text.c_str();
    GLuint shader = GL::glCreateShader(shader_type(type));
    GL::glShaderSource(shader, 1, &source, nullptr);
    GL::glCompileShader(shader);
    if (std::string log = shader_failure(shader); !log.empty())
      failure += log + text;
    shaders.push_back(shader);
  }
  GLuint program = link(shaders, failure);
  RoadPixels pixels = failure.empty() ? draw(program) : RoadPixels{{}, {}, failure};
  GL::glDeleteProgram(program);
  return pixels;
}

// The whole SPIR-V module goes into each stage's shader; glSpecializeShader takes main for that
// shader's type and sets no constants.
RoadPixels RoadDrawer::draw_spirv(const std::string &module_text) {
  Compiler compiler(opengl_45());
  std::vector<std::uint32_t> words;
  try {
    compiler.set_source(module_text, "road");
    compiler.compile(Compiler::SPIRV);
    words = compiler.get_combined_spirv();
  } catch (const std::exception &error) {
    return {{}, {}, std::string("SPIR-V road: ") + error.what()};
  }
  std::vector<GLuint> shaders;
  std::string failure;
  for (Stage::Type type : compiler.get_stages()) {
    GLuint shader = GL::glCreateShader(shader_type(type));
    GL::glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, words.data(),
                       static_cast<GLsizei>(words.size() * 4));
    GL::glSpecializeShader(shader, "main", 0, nullptr, nullptr);
    failure += shader_failure(shader);
    shaders.push_back(shader);
  }
  GLuint program = link(shaders, failure);
  RoadPixels pixels = failure.empty() ? draw(program) : RoadPixels{{}, {}, failure};
  GL::glDeleteProgram(program);
  return pixels;
}

RoadPixels RoadDrawer::draw(GLuint program) {
  // The image is refilled with zeros before every draw, so stores from one road never show in the
  // other's result.
  const std::vector<float> zeros(size * size * 4, 0.0f);
  glBindTexture(GL_TEXTURE_2D, image);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGBA, GL_FLOAT, zeros.data());
  // Image unit 2, read-write, level 0 as RGBA32F, matching the module's img binding.
  GL::glBindImageTexture(2, image, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA32F);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, depth);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);

  // A cleared pixel that no fragment wrote shows as -1.
  GL::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glClearColor(-1.0f, -1.0f, -1.0f, -1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  GL::glBindVertexArray(vertex_array);
  GL::glUseProgram(program);
  // Three vertices, from which the modules' vertex stage makes one triangle over the whole target.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  GL::glUseProgram(0);
  // Makes the shader's image stores visible to glGetTexImage below.
  GL::glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);

  RoadPixels pixels;
  pixels.color.resize(size * size * 4);
  // The whole target as floats, bottom row first.
  glReadPixels(0, 0, size, size, GL_RGBA, GL_FLOAT, pixels.color.data());
  pixels.image.resize(size * size * 4);
  glBindTexture(GL_TEXTURE_2D, image);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.image.data());
  // The texture goes back on unit 0, restoring what the constructor left.
  glBindTexture(GL_TEXTURE_2D, texture);
  return pixels;
}

std::string pixel_differences(const std::vector<float> &glsl, const std::vector<float> &spirv, float tolerance) {
  if (glsl.size() != spirv.size())
    return "different sizes";
  std::ostringstream out;
  int shown = 0;
  for (std::size_t i = 0; i < glsl.size(); ++i) {
    const float a = glsl[i], b = spirv[i];
    if (std::isnan(a) && std::isnan(b))
      continue;
    const float scale = std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
    // a == b accepts equal infinities, whose difference would be NaN. With tolerance 1e-5, 1000
    // and 1000.005 differ by 0.005, under 1e-5 × 1000.005, so they pass; 0.5 and 0.50002 differ by
    // 2e-5, over 1e-5 × 1, so they are reported.
    if (a == b || std::fabs(a - b) <= tolerance * scale)
      continue;
    // Only the first four differences are printed, but any difference makes the result non-empty.
    if (shown++ < 4)
      out << "pixel " << i / 4 % RoadDrawer::size << "," << i / 4 / RoadDrawer::size << " component " << i % 4
          << ": GLSL " << a << ", SPIR-V " << b << "\n";
  }
  return out.str();
}

}  // namespace QelTest
