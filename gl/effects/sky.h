#ifndef QEL_GL_EFFECTS_SKY_H
#define QEL_GL_EFFECTS_SKY_H

#include "gl/core/color.h"
#include "gl/materials/program_data.h"
#include "gl/render/effect.h"
#include "gl/render/render_target.h"
#include "math/vector.h"

#include <map>
#include <string>

namespace Qel::GL {

class DirectionalLight;
class Mesh;
class Program;
class Sampler;
class Texture;

// An atmospheric sky behind a content: single scattering in a planet's atmosphere of
// Rayleigh, Mie and ozone layers, lit by one directional light, the sun. After the content
// has been drawn it fills what the content left at the far plane with the sky, so the
// step drawing it needs a depth test that passes at depth 1 (LEQUAL).
//
// It also colours the sun: each frame it gives the sun the transmittance of the path
// from the viewer to it, so that everything the sun lights takes the colour of a low or
// high sun.
//
// Three passes: a lookup of the transmittance towards space by height and angle (rendered
// once, and again after new parameters), a panorama of the sky from the viewer's height
// (every frame, before the content's own preparation) and the backdrop drawn from the
// panorama for each camera direction.
class Sky : public Effect {
public:
  using Vector3 = LinAl::Vector<float, 3>;
  class Template;

  // An atmosphere. Scattering and absorption coefficients are per unit of length (red,
  // green and blue used); a layer's density at height h is e^(h / decay) for Rayleigh and
  // Mie, so a negative decay is a fall-off with that scale height, and a tent around
  // ozone_band_center for ozone.
  struct Parameters {
    Color rayleigh_scatter{0, 0, 0, 1};
    Color mie_scatter{0, 0, 0, 1};
    Color mie_absorb{0, 0, 0, 1};
    Color ozone_absorb{0, 0, 0, 1};
    float rayleigh_density_decay = 1000;
    float mie_density_decay = 1000;
    float ozone_band_center = 10000;
    float ozone_band_extent = 100;
    float atmosphere_thickness = 20000;
    float planet_radius = 1000000;
    Color ground_albedo{0.2f, 0.2f, 0.2f, 1};

    // The Earth's atmosphere, in metres.
    static Parameters earth_like();
  };

  // With the Earth-like atmosphere and a viewer 5 units above the ground. Takes its
  // programs, quad, samplers and the placeholder texture from the global resources. The
  // content and the sun must outlive the sky.
  Sky(Renderable &content, DirectionalLight &sun);
  ~Sky() override;

  // New parameters take effect in the next frame, the transmittance lookup included.
  void set_parameters(const Parameters &parameters);
  const Parameters &get_parameters() const { return parameters; }
  void set_view_height(float height);
  float get_view_height() const { return view_height; }

  // How much of the sunlight reaches the viewer from the given direction towards the sun:
  // (0, 0, 0, 1) when the ground lies in between. std::invalid_argument when the planet or
  // the atmosphere has no positive radius.
  Color compute_sun_transmittance(const Vector3 &direction) const {
    return sun_transmittance(parameters, view_height, direction);
  }
  static Color sun_transmittance(const Parameters &parameters, float view_height, const Vector3 &direction);

  // The content, then the backdrop in the enabled tags.
  void render(Renderer &renderer, Tag tag) const override;

protected:
  // The sun's colour, the lookup when due and the panorama, then the content's setup.
  void setup_effect(Renderer &renderer) override;

private:
  void draw_pass(Renderer &renderer, std::uint64_t key, RenderTarget &target, const Program &program,
                 const Texture &lookup) const;

  Parameters parameters;
  DirectionalLight *sun;
  RenderTarget transmittance_target;
  const Program *transmittance_program;
  bool transmittance_dirty = true;
  RenderTarget distant_target;
  const Program *distant_program;
  Mesh *quad;
  const Program *backdrop_program;
  const Sampler *linear_sampler;
  const Sampler *wrap_sampler;
  const Texture *placeholder;
  ProgramData shdata;
  float view_height = 0;
};

// What a sequence template holds of a sky: the effect's content and methods, and the sun.
class Sky::Template : public Effect::Template {
public:
  class Loader;

  // Not owned; a light of the collection.
  DirectionalLight *sun = nullptr;

  // key_error for a content name not among the renderables; invalid_operation
  // "Sky::Template::create" for a content slot bound to nothing or without a sun.
  Sky *create(const std::map<std::string, Renderable *> &renderables) const override;
};

// The effect statements, and "sun" with the name of a directional light of the
// collection (key_error when there is none, type_mismatch when it is another kind).
class Sky::Template::Loader : public DataFile::DerivedObjectLoader<Sky::Template, Effect::Template::Loader> {
public:
  Loader(Sky::Template &sky_template, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void sun(const std::string &name);
};

}  // namespace Qel::GL

#endif
