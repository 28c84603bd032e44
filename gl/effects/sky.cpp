#include "gl/effects/sky.h"

#include "math/hyper_sphere.h"

#include <algorithm>
#include <cmath>

namespace Qel::GL {

namespace {

using Vector3 = Sky::Vector3;

Vector3 rgb(const Color &c) { return Vector3(c.r, c.g, c.b); }

Vector3 exp(const Vector3 &v) { return Vector3(std::exp(v[0]), std::exp(v[1]), std::exp(v[2])); }

// The extinction coefficients of all three layers together at height h.
Vector3 extinction_at(const Sky::Parameters &p, float h) {
  const float ozone = std::max(0.0f, 1.0f - std::abs(h - p.ozone_band_center) / p.ozone_band_extent);
  return rgb(p.rayleigh_scatter) * std::exp(h / p.rayleigh_density_decay) +
         (rgb(p.mie_scatter) + rgb(p.mie_absorb)) * std::exp(h / p.mie_density_decay) + rgb(p.ozone_absorb) * ozone;
}

}  // namespace

Sky::Parameters Sky::Parameters::earth_like() {
  Parameters p;
  p.rayleigh_scatter = Color(5.802e-6f, 1.3558e-5f, 3.31e-5f, 1);
  p.mie_scatter = Color(3.996e-6f, 3.996e-6f, 3.996e-6f, 1);
  p.mie_absorb = Color(4.4e-6f, 4.4e-6f, 4.4e-6f, 1);
  p.ozone_absorb = Color(6.5e-7f, 1.881e-6f, 8.5e-8f, 1);
  p.rayleigh_density_decay = -8000;
  p.mie_density_decay = -1200;
  p.ozone_band_center = 25000;
  p.ozone_band_extent = 15000;
  p.atmosphere_thickness = 100000;
  p.planet_radius = 6360000;
  return p;
}

Color Sky::sun_transmittance(const Parameters &p, float view_height, const Vector3 &direction) {
  constexpr unsigned samples = 50;
  using Sphere = Geometry::HyperSphere<float, 3>;
  using Ray = Geometry::Ray<float, 3>;
  using Hit = Geometry::RayHit<float, 3>;

  const Sphere planet(p.planet_radius);
  // The planet's centre is the origin; the viewer stands above its north pole.
  const Vector3 origin(0, 0, p.planet_radius + view_height);
  const Ray ray(origin, direction);
  if (planet.intersect_ray(ray, nullptr, 1))
    return Color(0, 0, 0, 1);

  const Sphere outer(p.planet_radius + p.atmosphere_thickness);
  Hit exit;
  if (!outer.intersect_ray(ray, &exit, 1))
    return Color(1, 1, 1, 1);

  const float ds = exit.distance / samples;
  const Vector3 step = ray.get_direction() * ds;
  Vector3 depth;
  Vector3 position = origin;
  for (unsigned i = 0; i < samples; ++i, position += step)
    depth += extinction_at(p, LinAl::length(position) - p.planet_radius) * ds;
  const Vector3 t = exp(-depth);
  return Color(t[0], t[1], t[2], 1);
}

}  // namespace Qel::GL
