/*
 * Tone-mapping effect with a single full-screen pass. Exposure and brightness response are
 * uniforms in shdata, and the transfer curve is a 256-texel one-dimensional texture. The
 * constructor allocates that texture and then fills it through set_linear. set_gamma, set_srgb and
 * set_linear each replace the whole table; make_gamma_curve and make_srgb_curve build the tables
 * they upload. Template::create picks the sRGB curve or the gamma curve from the loaded flag, and
 * the Loader records the later of the two keywords.
 */
#include "gl/effects/color_curve.h"

#include <cmath>
#include <stdexcept>
#include "datafile/loader_actions.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

namespace {

// The nearest byte of a value from 0 to 1.
std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(value * 255.0f + 0.5f); }

}  // namespace

ColorCurve::ColorCurve():
  program(&Resources::get_global().get<Program>("_colorcurve.glsl.shader")),
  quad(&Resources::get_global().get<Mesh>("_fullscreen_quad.mesh")),
  linear_sampler(&Resources::get_global().get<Sampler>("_linear_clamp.samp")),
  nearest_sampler(&Resources::get_global().get<Sampler>("_nearest_clamp.samp"))
{
  // The storage holds 256 texels, one per byte of a Curve. It stays undefined until a curve setter
  // fills it, which set_linear does below.
  curve.storage(LUMINANCE8, 256, 1);
  set_exposure_adjust(0.0f);
  set_brightness_response(0.4f);
  set_linear();
}

ColorCurve::~ColorCurve() = default;

void ColorCurve::render(Renderer &renderer, const Texture &color, const Texture &) {
  Renderer::Push push(renderer);
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
  renderer.clear(nullptr);
  renderer.set_shader_program(program, &shdata);
  renderer.set_texture("source", &color, nearest_sampler);
  renderer.set_texture("curve", &curve, linear_sampler);
  quad->draw(renderer);
}

// The factor is 2 to the adjustment, so 1 doubles the picture and -1 halves it.
void ColorCurve::set_exposure_adjust(float adjust) { shdata.uniform("exposure", std::pow(2.0f, adjust)); }

void ColorCurve::set_brightness_response(float response) {
  // The negated test also rejects NaN.
  if (!(response > 0.0f && response <= 1.0f))
    throw std::invalid_argument("ColorCurve::set_brightness_response");
  // With base = x^(1/(1-x)) the response (m + base)^x - base^x starts at 0 with slope 1.
  const float base = response < 1.0f ? std::pow(response, 1.0f / (1.0f - response)) : 0.0f;
  shdata.uniform("brightness_response", response, base, std::pow(base, response));
}

void ColorCurve::set_gamma(float gamma) {
  if (!(gamma >= 0.1f && gamma <= 10.0f))
    throw std::invalid_argument("ColorCurve::set_gamma");
  const Curve table = make_gamma_curve(gamma);
  curve.image(0, table.data());
}

void ColorCurve::set_srgb() {
  const Curve table = make_srgb_curve();
  curve.image(0, table.data());
}

void ColorCurve::set_linear() {
  Curve table;
  for (unsigned i = 0; i < table.size(); ++i)
    table[i] = static_cast<std::uint8_t>(i);
  curve.image(0, table.data());
}

ColorCurve::Curve ColorCurve::make_gamma_curve(float gamma) {
  Curve table;
  const float exponent = 1.0f / gamma;
  for (unsigned i = 0; i < table.size(); ++i)
    table[i] = to_byte(std::pow(static_cast<float>(i) / 255.0f, exponent));
  return table;
}

ColorCurve::Curve ColorCurve::make_srgb_curve() {
  Curve table;
  table[0] = 0;
  for (unsigned i = 1; i < table.size(); ++i) {
    const float v = static_cast<float>(i) / 255.0f;
    // 0.41666666 is 1/2.4, the exponent of the sRGB encoding; entry 255 gives 1.055 - 0.055 = 1,
    // or byte 255.
    table[i] = to_byte(v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 0.41666666f) - 0.055f);
  }
  return table;
}

ColorCurve *ColorCurve::Template::create(unsigned, unsigned) const {
  auto made = std::make_unique<ColorCurve>();
  made->set_exposure_adjust(exposure_adjust);
  made->set_brightness_response(brightness_response);
  // The srgb flag wins; otherwise set_gamma checks the gamma value and may throw, in which case
  // the unique_ptr frees the instance.
  if (srgb)
    made->set_srgb();
  else
    made->set_gamma(gamma);
  return made.release();
}

ColorCurve::Template::Loader::Loader(ColorCurve::Template &tmpl):
  DerivedObjectLoader(tmpl)
{
  add_keyword("brightness_response", new DataFile::LoadValue1<ColorCurve::Template, float>(&ColorCurve::Template::brightness_response));
  add_keyword("exposure_adjust", new DataFile::LoadValue1<ColorCurve::Template, float>(&ColorCurve::Template::exposure_adjust));
  add_keyword("gamma", new DataFile::LoaderFunc1<Loader, float>(&Loader::gamma));
  add_keyword("srgb", new DataFile::LoaderFunc0<Loader>(&Loader::srgb));
}

void ColorCurve::Template::Loader::gamma(float value) {
  obj.gamma = value;
  // Clearing the flag is what lets a "gamma" that follows "srgb" take over again.
  obj.srgb = false;
}

void ColorCurve::Template::Loader::srgb() { obj.srgb = true; }

}  // namespace Qel::GL
