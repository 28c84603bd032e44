#ifndef QEL_DEMOSCENE_VIGNETTE_H
#define QEL_DEMOSCENE_VIGNETTE_H

#include "datafile/object_loader.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"
#include "math/vector.h"

namespace Qel::GL {
class Mesh;
class Program;
class Sampler;
}  // namespace Qel::GL

namespace Qel::DemoScene {

// Darkens the picture towards its edges as a lens does, by two laws at once, with rho the
// distance from the centre in half the picture's longer side:
// - optical (a, b): a disc of radius b centred at distance a is cut off by the aperture;
//   fully lit for rho <= a - b, black from rho >= a + b;
// - natural (r, s): brightness 1 / (1 + k rho^2)^2, with k chosen so that it is 2^-s at
//   rho = r, s stops down at radius r.
// Alpha is kept.
class Vignette : public GL::PostProcessor {
public:
  class Template;

  // For a picture of that width over height: the darkened regions are circles on it.
  // Optical (1, 0.5), natural (1, 1).
  explicit Vignette(float aspect);
  ~Vignette() override;

  // depth is not read.
  void render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &depth) override;

  // std::invalid_argument "Vignette::set_optical" unless a >= 0 and 0 <= b <= a.
  void set_optical(float a, float b);
  // std::invalid_argument "Vignette::set_natural" unless r > 0 and s >= 0.
  void set_natural(float r, float s);

  const GL::ProgramData &get_shader_data() const { return shdata; }

private:
  GL::Mesh *mesh;
  const GL::Program *program;
  const GL::Sampler *sampler;
  GL::ProgramData shdata;
};

// "type vignette" in a "postprocessor" block: "optical a b" and "natural r s", checked
// when a vignette is made from it.
class Vignette::Template : public GL::PostProcessor::Template {
public:
  class Loader;

  Vignette *create(unsigned width, unsigned height) const override;

  LinAl::Vector<float, 2> optical{1.0f, 0.5f};
  LinAl::Vector<float, 2> natural{1.0f, 1.0f};
};

class Vignette::Template::Loader
    : public DataFile::DerivedObjectLoader<Vignette::Template, GL::PostProcessor::Template::Loader> {
public:
  explicit Loader(Vignette::Template &tmpl);

private:
  void optical(float a, float b);
  void natural(float r, float s);
};

}  // namespace Qel::DemoScene

#endif
