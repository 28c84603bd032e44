/*
 * GL helpers for texture tests. read_level copies a level, or one cube face, back with
 * glGetTexImage. sample_in_shader draws texel (0, 0) through a small program into a one-pixel
 * framebuffer. counting_bytes makes test patterns. Both GL helpers clear the back end's scratch
 * record, bind the texture themselves, and unbind it before returning.
 */
#include "tests/gl/core/texture_helpers.h"

#include <numeric>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/framebuffer.h"
#include "gl/core/texture_2d.h"

namespace QelTest {

namespace {

// Queries whatever is bound to target, so the caller binds the texture first.
GLint level_parameter(GLenum target, unsigned level, GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(target, static_cast<GLint>(level), name, &value);
  return value;
}

template<typename F>
F entry(const char *name) {
  return reinterpret_cast<F>(Qel::GL::get_proc_address(name));
}

const char *const vertex_source = R"(#version 450 core
void main() {
  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)";

// texelFetch ignores filters and mipmap state and reads texel (0, 0) of level 0 exactly.
const char *const fragment_source = R"(#version 450 core
layout(binding = 0) uniform sampler2D image;
layout(location = 0) out vec4 colour;
void main() {
  colour = texelFetch(image, ivec2(0, 0), 0);
}
)";

// The caller attaches the returned shader and deletes it later.
GLuint compile(GLenum stage, const char *source) {
  GLuint shader = entry<PFNGLCREATESHADERPROC>("glCreateShader")(stage);
  entry<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &source, nullptr);
  entry<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
  return shader;
}

}  // namespace

std::vector<std::uint8_t> sample_in_shader(const Qel::GL::Texture &texture) {
  namespace GL = Qel::GL;
  GL::Texture2D target;
  // The sampled texel lands in the only pixel of this 1x1 RGBA8 target, so the result is 4 bytes
  // whatever the source format.
  target.storage(GL::RGBA8, 1, 1, 1);
  GL::Framebuffer framebuffer(GL::COLOR_ATTACHMENT);
  framebuffer.attach(GL::COLOR_ATTACHMENT, target);
  auto bind_framebuffer = entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
  bind_framebuffer(GL_FRAMEBUFFER, framebuffer.get_id());
  framebuffer.refresh();

  GLuint program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
  GLuint vs = compile(GL_VERTEX_SHADER, vertex_source);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source);
  auto attach = entry<PFNGLATTACHSHADERPROC>("glAttachShader");
  attach(program, vs);
  attach(program, fs);
  entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
  auto use = entry<PFNGLUSEPROGRAMPROC>("glUseProgram");
  use(program);
  GLuint vao = 0;
  entry<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays")(1, &vao);
  auto bind_vao = entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
  bind_vao(vao);
  GL::OpenGLTexture::unbind_scratch();
  glActiveTexture(GL_TEXTURE0);
  // Bound to unit 0, the unit named by binding = 0 in the fragment shader.
  glBindTexture(GL_TEXTURE_2D, texture.get_id());
  glViewport(0, 0, 1, 1);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  std::vector<std::uint8_t> rgba(4);
  // An alignment of 1 packs the 4-byte read with no row padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Tears down in reverse order, unbinding each object before deleting it and leaving the default
  // framebuffer bound.
  glBindTexture(GL_TEXTURE_2D, 0);
  bind_vao(0);
  entry<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays")(1, &vao);
  use(0);
  entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(program);
  entry<PFNGLDELETESHADERPROC>("glDeleteShader")(vs);
  entry<PFNGLDELETESHADERPROC>("glDeleteShader")(fs);
  bind_framebuffer(GL_FRAMEBUFFER, 0);
  return rgba;
}

std::vector<std::uint8_t> read_level(const Qel::GL::Texture &texture, unsigned level, std::uint32_t face_target) {
  namespace GL = Qel::GL;
  GL::OpenGLTexture::unbind_scratch();
  GLenum target = texture.get_target();
  // A nonzero face_target reads one cube face, while the texture itself is bound to its own
  // target.
  GLenum image_target = face_target ? face_target : target;
  glBindTexture(target, texture.get_id());
  GL::PixelFormat f = texture.get_storage_format();
  auto w = static_cast<std::size_t>(level_parameter(image_target, level, GL_TEXTURE_WIDTH));
  auto h = static_cast<std::size_t>(level_parameter(image_target, level, GL_TEXTURE_HEIGHT));
  // GL reports a depth of 1 for levels that have no depth, so w x h x d also counts 1D and 2D
  // levels, while arrays report their layers. A 32x32 level with 2 layers of RGBA8 needs 32 x 32 x
  // 2 x 4 = 8192 bytes.
  auto d = static_cast<std::size_t>(level_parameter(image_target, level, GL_TEXTURE_DEPTH));
  std::vector<std::uint8_t> bytes(w * h * d * GL::get_pixel_size(f));
  // An alignment of 1 keeps rows unpadded, so a 3-texel RGB row stays 9 bytes rather than 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The components and type come from the storage format, so the bytes come back in the stored
  // layout.
  glGetTexImage(image_target, static_cast<GLint>(level), GL::get_gl_components(GL::get_components(f)),
                GL::get_gl_type(GL::get_component_type(f)), bytes.data());
  glBindTexture(target, 0);
  return bytes;
}

std::vector<std::uint8_t> counting_bytes(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(n);
  // iota steps a uint8_t, which wraps modulo 256: counting_bytes(4, 254) gives 254, 255, 0, 1.
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

}  // namespace QelTest
