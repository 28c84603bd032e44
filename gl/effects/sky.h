#ifndef QEL_GL_EFFECTS_SKY_H
#define QEL_GL_EFFECTS_SKY_H

#include "gl/core/color.h"
#include "math/vector.h"

namespace Qel::GL {

// An atmospheric sky: a planet's atmosphere of Rayleigh, Mie and ozone layers lit by one
// directional light, the sun.
class Sky {
public:
  using Vector3 = LinAl::Vector<float, 3>;

  // An atmosphere. Scattering and absorption coefficients are per metre (red, green and
  // blue used); a layer's density at height h is e^(h / decay) for Rayleigh and Mie, so a
  // negative decay is a fall-off with that scale height, and a tent around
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

  // How much of the sunlight reaches a viewer at view_height above the ground from the
  // given direction towards the sun: (0, 0, 0, 1) when the ground lies in between.
  // std::invalid_argument when the planet or the atmosphere has no positive radius.
  static Color sun_transmittance(const Parameters &parameters, float view_height, const Vector3 &direction);
};

}  // namespace Qel::GL

#endif
