#ifndef QEL_GL_MATERIALS_DIRECTIONAL_LIGHT_H
#define QEL_GL_MATERIALS_DIRECTIONAL_LIGHT_H

#include "gl/materials/light.h"
#include "math/vector.h"

namespace Qel::GL {

// A distant light such as the sun: parallel rays travelling in one direction, tinted by a
// transmittance (the sky's colour filter). Its matrix is always the pure rotation whose Z
// axis points against the light, so translation, scale and roll given to it are dropped.
class DirectionalLight : public Light {
public:
  using Vector3 = LinAl::Vector<float, 3>;
  class Loader;

  // Shining along -z with the identity matrix, no tint.
  DirectionalLight() = default;

  // Takes the negated Z axis as the direction; a Z axis of length 0 (an animation passing
  // through scale 0) keeps the direction it had.
  void set_matrix(const Matrix &m) override;
  // Normalised; std::invalid_argument "DirectionalLight::set_direction" for a zero vector,
  // which has no direction.
  void set_direction(const Vector3 &d);
  void set_transmittance(const Color &t);

  const Vector3 &get_direction() const { return direction; }
  const Color &get_transmittance() const { return transmittance; }

  // Type 1; the position is the direction towards the light, with w 0; the colour is
  // tinted by the transmittance; no attenuation.
  void fill_shader_data(ProgramData &data, const std::string &base) const override;

private:
  void update_matrix();

  Color transmittance{1, 1, 1, 1};
  Vector3 direction{0.0f, 0.0f, -1.0f};
};

// "color", and "direction x y z".
class DirectionalLight::Loader : public DataFile::DerivedObjectLoader<DirectionalLight, Light::Loader> {
public:
  explicit Loader(DirectionalLight &light);

protected:
  void init_actions() override;

private:
  void direction(float x, float y, float z);
};

}  // namespace Qel::GL

#endif
