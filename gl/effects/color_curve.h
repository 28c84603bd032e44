#ifndef QEL_GL_EFFECTS_COLOR_CURVE_H
#define QEL_GL_EFFECTS_COLOR_CURVE_H

#include <array>
#include <cstdint>
#include "datafile/object_loader.h"
#include "gl/core/texture_1d.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"

namespace Qel::GL {

class Mesh;
class Program;
class Sampler;

// Tone mapping in one full-screen pass: the picture is scaled by an exposure, bright values
// are compressed by a brightness response that turns light above 1 into desaturation
// towards white, and each channel goes through a 256-entry transfer curve (linear, gamma or
// the sRGB encoding). Works per pixel, without targets of its own.
class ColorCurve: public PostProcessor {
public:
  class Template;
  using Curve = std::array<std::uint8_t, 256>;

  // Exposure adjustment 0, brightness response 0.4, the linear curve.
  ColorCurve();
  ~ColorCurve() override;

  // depth is not read.
  void render(Renderer &renderer, const Texture &color, const Texture &depth) override;

  // The picture is multiplied by 2 to the adjustment.
  void set_exposure_adjust(float adjust);
  // The exponent of the response, 1 for none. std::invalid_argument
  // "ColorCurve::set_brightness_response" unless 0 < response <= 1.
  void set_brightness_response(float response);
  // std::invalid_argument "ColorCurve::set_gamma" outside 0.1 to 10.
  void set_gamma(float gamma);
  void set_srgb();
  void set_linear();

  // The tables the curve setters upload.
  static Curve make_gamma_curve(float gamma);
  static Curve make_srgb_curve();

  const ProgramData &get_shader_data() const { return shdata; }
  const Texture1D &get_curve() const { return curve; }

private:
  const Program *program;
  ProgramData shdata;
  Texture1D curve;
  Mesh *quad;
  const Sampler *linear_sampler;
  const Sampler *nearest_sampler;
};

// "type colorcurve" in a "postprocessor" block. The last of "gamma" and "srgb" decides the
// curve; the values are checked by create, through the setters.
class ColorCurve::Template: public PostProcessor::Template {
public:
  class Loader;

  ColorCurve *create(unsigned width, unsigned height) const override;

  float exposure_adjust = 0.0f;
  float brightness_response = 0.4f;
  float gamma = 1.0f;
  bool srgb = false;
};

class ColorCurve::Template::Loader: public DataFile::DerivedObjectLoader<ColorCurve::Template, PostProcessor::Template::Loader> {
public:
  explicit Loader(ColorCurve::Template &tmpl);

private:
  void gamma(float value);
  void srgb();
};

}  // namespace Qel::GL

#endif
