#include "gl/core/sampler.h"

#include <stdexcept>
#include "gl/core/device.h"

namespace Qel::GL {

void Sampler::set_filter(TextureFilter filter) {
  set_min_filter(filter);
  set_mag_filter(filter == NEAREST ? NEAREST : LINEAR);
}

void Sampler::set_min_filter(TextureFilter filter) {
  min_filter = filter;
  changes |= 0x01;
}

void Sampler::set_mag_filter(TextureFilter filter) {
  if (filter >= NEAREST_MIPMAP_NEAREST && filter <= LINEAR_MIPMAP_LINEAR)
    throw std::invalid_argument("Sampler::set_mag_filter");
  mag_filter = filter;
  changes |= 0x02;
}

void Sampler::set_max_anisotropy(float anisotropy) {
  if (!(anisotropy >= 1.0f))
    throw std::invalid_argument("Sampler::set_max_anisotropy");
  if (anisotropy > Device::get_current().get_info().limits.max_anisotropy)
    throw std::out_of_range("Sampler::set_max_anisotropy");
  bool supported = check_anisotropic(anisotropy > 1.0f);
  max_anisotropy = anisotropy;
  if (supported)
    changes |= 0x04;
}

void Sampler::set_wrap(TextureWrap wrap) {
  set_wrap_s(wrap);
  set_wrap_t(wrap);
  set_wrap_r(wrap);
}

void Sampler::set_wrap_s(TextureWrap wrap) {
  wrap_s = wrap;
  changes |= 0x08;
}

void Sampler::set_wrap_t(TextureWrap wrap) {
  wrap_t = wrap;
  changes |= 0x10;
}

void Sampler::set_wrap_r(TextureWrap wrap) {
  wrap_r = wrap;
  changes |= 0x20;
}

void Sampler::set_border_color(Color color) {
  border_color = color;
  changes |= 0x40;
}

void Sampler::set_compare(Predicate function) {
  compare = true;
  compare_func = function;
  changes |= 0x80;
}

void Sampler::disable_compare() {
  compare = false;
  changes |= 0x80;
}

}  // namespace Qel::GL
