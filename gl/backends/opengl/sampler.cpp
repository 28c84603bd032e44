/*
 * Owns one GL sampler object and writes the front end's Sampler settings into it by name. Each
 * mask bit selects one parameter group, so only the groups marked changed are sent. The object is
 * created with direct state access when available, else generated. A move hands over the name and
 * leaves 0 behind, which the destructor skips.
 */
#include "gl/backends/opengl/sampler.h"

#include <utility>
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_enums.h"
#include "gl/core/device.h"
#include "gl/core/sampler.h"

namespace Qel::GL {

OpenGLSampler::OpenGLSampler() {
  // These are function-local statics, so each check runs at the first construction, and runs again
  // after one that threw.
  static const RequireOnce check_samplers{ARB_sampler_objects};
  static const RequireOnce check_wrap_r{EXT_texture3D};
  static const RequireOnce check_shadow{ARB_shadow};
  if (ARB_direct_state_access)
    glCreateSamplers(1, &id);
  else
    glGenSamplers(1, &id);
}

OpenGLSampler::OpenGLSampler(OpenGLSampler &&other) noexcept:
  id{std::exchange(other.id, 0)}
{ }

OpenGLSampler::~OpenGLSampler() {
  if (!Device::find_current())
    return;
  if (id)
    glDeleteSamplers(1, &id);
}

bool OpenGLSampler::check_anisotropic(bool require) {
  if (require) {
    static const RequireOnce check{EXT_texture_filter_anisotropic};
  }
  return static_cast<bool>(EXT_texture_filter_anisotropic);
}

void OpenGLSampler::update(unsigned mask) const {
  // Sampler derives from this class, so the cast reaches the front-end object that holds the
  // settings.
  const Sampler &self = static_cast<const Sampler &>(*this);
  auto gl_int = [](GLenumValue v) { return static_cast<GLint>(v); };
  if (mask & 0x01)
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, gl_int(get_gl_filter(self.get_min_filter())));
  if (mask & 0x02)
    glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, gl_int(get_gl_filter(self.get_mag_filter())));
  if (mask & 0x04)
    glSamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY_EXT, self.get_max_anisotropy());
  if (mask & 0x08)
    glSamplerParameteri(id, GL_TEXTURE_WRAP_S, gl_int(get_gl_wrap(self.get_wrap_s())));
  if (mask & 0x10)
    glSamplerParameteri(id, GL_TEXTURE_WRAP_T, gl_int(get_gl_wrap(self.get_wrap_t())));
  if (mask & 0x20)
    glSamplerParameteri(id, GL_TEXTURE_WRAP_R, gl_int(get_gl_wrap(self.get_wrap_r())));
  if (mask & 0x40) {
    Color c = self.get_border_color();
    const float rgba[4] = {c.r, c.g, c.b, c.a};
    glSamplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, rgba);
  }
  if (mask & 0x80) {
    // With comparison off, only the mode is sent. With it on, the function follows, so mask 0x80
    // then makes two calls.
    bool compare = self.is_compare_enabled();
    glSamplerParameteri(id, GL_TEXTURE_COMPARE_MODE, compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    if (compare)
      glSamplerParameteri(id, GL_TEXTURE_COMPARE_FUNC, gl_int(get_gl_predicate(self.get_compare_function())));
  }
}

}  // namespace Qel::GL
