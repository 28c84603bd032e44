#ifndef QEL_GL_CORE_SAMPLER_H
#define QEL_GL_CORE_SAMPLER_H

#include <cstdint>
#include "datafile/object_loader.h"
#include "gl/backends/opengl/sampler.h"
#include "gl/core/color.h"
#include "gl/core/predicate.h"
#include "gl/core/texture_sampling.h"

namespace Qel::GL {

// How a texture is read: filters, anisotropy, wrap modes, border colour and depth
// comparison. Setters record the change; refresh writes the changed groups to GL just
// before the sampler is bound. The defaults are those of a fresh GL sampler object, so a
// new sampler has nothing to write.
class Sampler: public OpenGLSampler {
public:
  class Loader;

  Sampler() = default;

  // The min filter, and a mag filter of NEAREST for NEAREST, LINEAR for every other.
  void set_filter(TextureFilter filter);
  void set_min_filter(TextureFilter filter);
  // std::invalid_argument "Sampler::set_mag_filter" for the mipmap filters.
  void set_mag_filter(TextureFilter filter);
  // std::invalid_argument "Sampler::set_max_anisotropy" below 1, std::out_of_range
  // "Sampler::set_max_anisotropy" above the device's limit; above 1 it requires
  // GL_EXT_texture_filter_anisotropic. Without the extension 1 is kept and never sent.
  void set_max_anisotropy(float anisotropy);
  void set_wrap(TextureWrap wrap);
  void set_wrap_s(TextureWrap wrap);
  void set_wrap_t(TextureWrap wrap);
  void set_wrap_r(TextureWrap wrap);
  void set_border_color(Color color);
  void set_compare(Predicate function);
  void disable_compare();

  // Writes the changed groups; the mask stays when a group fails.
  void refresh() {
    update(changes);
    changes = 0;
  }

  TextureFilter get_min_filter() const { return min_filter; }
  TextureFilter get_mag_filter() const { return mag_filter; }
  float get_max_anisotropy() const { return max_anisotropy; }
  TextureWrap get_wrap_s() const { return wrap_s; }
  TextureWrap get_wrap_t() const { return wrap_t; }
  TextureWrap get_wrap_r() const { return wrap_r; }
  Color get_border_color() const { return border_color; }
  bool is_compare_enabled() const { return compare; }
  Predicate get_compare_function() const { return compare_func; }
  unsigned get_changes() const { return changes; }

private:
  TextureFilter min_filter = NEAREST_MIPMAP_LINEAR;
  TextureFilter mag_filter = LINEAR;
  float max_anisotropy = 1.0f;
  TextureWrap wrap_s = REPEAT;
  TextureWrap wrap_t = REPEAT;
  TextureWrap wrap_r = REPEAT;
  Color border_color;
  bool compare = false;
  Predicate compare_func = LEQUAL;
  unsigned changes = 0;
};

// A sampler file (".samp"): "filter", "min_filter", "mag_filter", "max_anisotropy",
// "wrap", "wrap_s", "wrap_t", "wrap_r", "border_color" with four numbers and "compare"
// with a predicate, each calling its setter.
class Sampler::Loader: public DataFile::ObjectLoader<Sampler> {
public:
  explicit Loader(Sampler &sampler);

protected:
  void init_actions() override;

private:
  // A statement of one value calls its setter, which checks it.
  template<typename V, void (Sampler::*setter)(V)>
  void set(V value) { (obj.*setter)(value); }
  void border_color(float r, float g, float b, float a);
};

}  // namespace Qel::GL

#endif
