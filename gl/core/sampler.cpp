/*
 * Records sampler state in fields and marks each changed group in a bit mask, which refresh later
 * hands to the GL update. It also registers the sampler file keywords, each forwarding to a
 * setter. The bits are 0x01 min filter, 0x02 mag filter, 0x04 anisotropy, 0x08, 0x10 and 0x20 for
 * the s, t and r wraps, 0x40 border colour and 0x80 comparison.
 */
#include "gl/core/sampler.h"

#include <stdexcept>
#include "datafile/loader_actions.h"
#include "gl/core/device.h"

namespace Qel::GL {

void Sampler::set_filter(TextureFilter filter) {
  set_min_filter(filter);
  // Every min filter other than NEAREST, mipmapped ones included, maps to LINEAR, since
  // set_mag_filter rejects the mipmap filters.
  set_mag_filter(filter == NEAREST ? NEAREST : LINEAR);
}

void Sampler::set_min_filter(TextureFilter filter) {
  min_filter = filter;
  changes |= 0x01;
}

void Sampler::set_mag_filter(TextureFilter filter) {
  // The range test relies on the mipmap filters lying contiguously from NEAREST_MIPMAP_NEAREST to
  // LINEAR_MIPMAP_LINEAR.
  if (filter >= NEAREST_MIPMAP_NEAREST && filter <= LINEAR_MIPMAP_LINEAR)
    throw std::invalid_argument("Sampler::set_mag_filter");
  mag_filter = filter;
  changes |= 0x02;
}

void Sampler::set_max_anisotropy(float anisotropy) {
  // Written as a negation so that NaN, which fails every comparison, is rejected too.
  if (!(anisotropy >= 1.0f))
    throw std::invalid_argument("Sampler::set_max_anisotropy");
  if (anisotropy > Device::get_current().get_info().limits.max_anisotropy)
    throw std::out_of_range("Sampler::set_max_anisotropy");
  // The value is stored either way, but it is marked for writing only when check_anisotropic
  // returns true.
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

Sampler::Loader::Loader(Sampler &sampler):
  ObjectLoader<Sampler>(sampler)
{
  set_actions(shared_actions<Loader>());
}

void Sampler::Loader::init_actions() {
  using DataFile::LoaderFunc1;
  using Filter = LoaderFunc1<Loader, TextureFilter>;
  using Wrap = LoaderFunc1<Loader, TextureWrap>;
  // border_color takes four floats and builds the Color; every other keyword takes one value
  // through the set template.
  add_keyword("border_color",
              new DataFile::LoaderFuncN<Loader, float, float, float, float>(&Loader::border_color));
  add_keyword("compare", new LoaderFunc1<Loader, Predicate>(&Loader::set<Predicate, &Sampler::set_compare>));
  add_keyword("filter", new Filter(&Loader::set<TextureFilter, &Sampler::set_filter>));
  add_keyword("mag_filter", new Filter(&Loader::set<TextureFilter, &Sampler::set_mag_filter>));
  add_keyword("max_anisotropy", new LoaderFunc1<Loader, float>(&Loader::set<float, &Sampler::set_max_anisotropy>));
  add_keyword("min_filter", new Filter(&Loader::set<TextureFilter, &Sampler::set_min_filter>));
  add_keyword("wrap", new Wrap(&Loader::set<TextureWrap, &Sampler::set_wrap>));
  add_keyword("wrap_r", new Wrap(&Loader::set<TextureWrap, &Sampler::set_wrap_r>));
  add_keyword("wrap_s", new Wrap(&Loader::set<TextureWrap, &Sampler::set_wrap_s>));
  add_keyword("wrap_t", new Wrap(&Loader::set<TextureWrap, &Sampler::set_wrap_t>));
}

void Sampler::Loader::border_color(float r, float g, float b, float a) {
  obj.set_border_color(Color(r, g, b, a));
}

}  // namespace Qel::GL
