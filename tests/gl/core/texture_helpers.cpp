#include "tests/gl/core/texture_helpers.h"

#include <numeric>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/gl_pixel_format.h"

namespace QelTest {

namespace {

GLint level_parameter(GLenum target, unsigned level, GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(target, static_cast<GLint>(level), name, &value);
  return value;
}

}  // namespace

std::vector<std::uint8_t> read_level(const Qel::GL::Texture &texture, unsigned level, std::uint32_t face_target) {
  namespace GL = Qel::GL;
  GL::OpenGLTexture::unbind_scratch();
  GLenum target = texture.get_target();
  GLenum image_target = face_target ? face_target : target;
  glBindTexture(target, texture.get_id());
  GL::PixelFormat f = texture.get_storage_format();
  auto w = static_cast<std::size_t>(level_parameter(image_target, level, GL_TEXTURE_WIDTH));
  auto h = static_cast<std::size_t>(level_parameter(image_target, level, GL_TEXTURE_HEIGHT));
  auto d = static_cast<std::size_t>(level_parameter(image_target, level, GL_TEXTURE_DEPTH));
  std::vector<std::uint8_t> bytes(w * h * d * GL::get_pixel_size(f));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(image_target, static_cast<GLint>(level), GL::get_gl_components(GL::get_components(f)),
                GL::get_gl_type(GL::get_component_type(f)), bytes.data());
  glBindTexture(target, 0);
  return bytes;
}

std::vector<std::uint8_t> counting_bytes(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

}  // namespace QelTest
