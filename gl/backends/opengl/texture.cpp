/*
 * Implements the backend base shared by every texture kind. It creates and deletes the GL object,
 * sets parameters and the swizzle, generates mipmaps, and picks the upload format and type from
 * the front end's storage format. Without direct state access, every edit needs the texture bound.
 * bind_scratch binds it on unit 0 and records it in the current device, so repeated edits of the
 * same texture skip the rebind. delete_object and unbind_scratch clear that record, so it never
 * points at a deleted texture.
 */
#include "gl/backends/opengl/texture.h"

#include <stdexcept>
#include <utility>
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/backends/opengl/pipeline_state.h"
#include "gl/core/device.h"
#include "gl/core/texture.h"
#include "gl/except.h"

namespace Qel::GL {

namespace {

// Texture derives from this class, so the cast reaches the front-end settings.
const Texture &front(const OpenGLTexture &texture) {
  return static_cast<const Texture &>(texture);
}

}  // namespace

OpenGLTexture::OpenGLTexture(std::uint32_t t):
  target{t}
{
  // A device set its context's row alignment when it was made; a context made without
  // one gets it here.
  if (!Device::find_current())
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

OpenGLTexture::OpenGLTexture(OpenGLTexture &&other) noexcept:
  id{std::exchange(other.id, 0)},
  target{other.target},
  debug_name{std::move(other.debug_name)}
{ }

OpenGLTexture::~OpenGLTexture() {
  delete_object();
}

void OpenGLTexture::delete_object() {
  Device *device = Device::find_current();
  if (!device)
    return;
  // Clearing the record first keeps a later bind_scratch from comparing against, or unbinding, a
  // texture that no longer exists.
  if (device->scratch_texture == this)
    unbind_scratch();
  if (id) {
    glDeleteTextures(1, &id);
    id = 0;
  }
}

void OpenGLTexture::create() {
  if (id)
    throw invalid_operation("OpenGLTexture::create");
  if (ARB_direct_state_access)
    glCreateTextures(target, 1, &id);
  else
    glGenTextures(1, &id);
}

void OpenGLTexture::require_swizzle() {
  static const RequireOnce check{ARB_texture_swizzle};
}

void OpenGLTexture::set_parameter(std::uint32_t name, int value) {
  if (ARB_direct_state_access)
    glTextureParameteri(id, name, value);
  else
    glTexParameteri(target, name, value);
}

void OpenGLTexture::apply_swizzle() {
  ComponentSwizzle swizzle = front(*this).get_swizzle();
  if (swizzle == NO_SWIZZLE)
    return;
  const GLenumValue *sources = get_gl_swizzle(swizzle);
  if (get_backend_api() == 1) {
    // OpenGL ES has no vector form.
    for (unsigned i = 0; i < 4; ++i)
      set_parameter(GL_TEXTURE_SWIZZLE_R + i, static_cast<int>(sources[i]));
    return;
  }
  GLint values[4];
  for (unsigned i = 0; i < 4; ++i)
    values[i] = static_cast<GLint>(sources[i]);
  if (ARB_direct_state_access)
    glTextureParameteriv(id, GL_TEXTURE_SWIZZLE_RGBA, values);
  else
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, values);
}

void OpenGLTexture::set_max_level(unsigned level) {
  // Without direct state access, set_parameter acts on the texture bound to the target, so this
  // texture must be on the scratch unit first.
  if (!ARB_direct_state_access)
    bind_scratch();
  set_parameter(GL_TEXTURE_MAX_LEVEL, static_cast<int>(level));
}

void OpenGLTexture::bind_scratch() {
  Device &device = Device::get_current();
  OpenGLTexture *&scratch = device.scratch_texture;
  if (scratch == this)
    return;
  // This replaces what a recorded state may have bound on unit 0 or left active; its next
  // apply must send everything again.
  OpenGLPipelineState::forget_last(device);
  // With no record, unit 0 may not be the active unit, so it is selected. With a recorded texture
  // of another target, that target is unbound, so unit 0 is left holding only this texture.
  if (!scratch)
    glActiveTexture(GL_TEXTURE0);
  else if (scratch->target != target)
    glBindTexture(scratch->target, 0);
  glBindTexture(target, id);
  scratch = this;
}

void OpenGLTexture::unbind_scratch() {
  OpenGLTexture *&scratch = Device::get_current().scratch_texture;
  if (scratch) {
    glBindTexture(scratch->target, 0);
    scratch = nullptr;
  }
}

void OpenGLTexture::generate_mipmap() {
  static const RequireOnce check{EXT_framebuffer_object};
  if (ARB_direct_state_access) {
    glGenerateTextureMipmap(id);
  } else {
    bind_scratch();
    glGenerateMipmap(target);
  }
}

std::uint32_t OpenGLTexture::get_upload_format() const {
  return get_gl_components(get_components(front(*this).get_storage_format()));
}

std::uint32_t OpenGLTexture::get_upload_type() const {
  return get_gl_type(get_component_type(front(*this).get_storage_format()));
}

std::uint32_t get_gl_cube_face(unsigned face) {
  if (face > 5)
    throw std::invalid_argument("get_gl_cube_face");
  // The six face targets are consecutive enums, so face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
  return GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
}

}  // namespace Qel::GL
