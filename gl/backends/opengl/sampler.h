#ifndef QEL_GL_BACKENDS_OPENGL_SAMPLER_H
#define QEL_GL_BACKENDS_OPENGL_SAMPLER_H

#include <cstdint>

namespace Qel::GL {

// The GL half of a Sampler: the sampler object, into which it writes the parameter groups
// the front end marked changed. Samplers are always edited by name, never bound for it.
class OpenGLSampler {
public:
  OpenGLSampler(const OpenGLSampler &) = delete;
  OpenGLSampler &operator=(const OpenGLSampler &) = delete;

  std::uint32_t get_id() const { return id; }

  // Requires GL_EXT_texture_filter_anisotropic first when require is true; whether the
  // driver filters anisotropically.
  static bool check_anisotropic(bool require);

protected:
  // Requires GL_ARB_sampler_objects, GL_EXT_texture3D and GL_ARB_shadow.
  OpenGLSampler();
  OpenGLSampler(OpenGLSampler &&) noexcept;
  ~OpenGLSampler();

  // The groups of the mask's bits, lowest first: 0x01 min filter, 0x02 mag filter, 0x04
  // anisotropy, 0x08/0x10/0x20 wrap s/t/r, 0x40 border colour, 0x80 depth comparison.
  void update(unsigned mask) const;

  std::uint32_t id = 0;
};

}  // namespace Qel::GL

#endif
