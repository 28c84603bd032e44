#ifndef QEL_GL_MATERIALS_POINT_LIGHT_H
#define QEL_GL_MATERIALS_POINT_LIGHT_H

#include "gl/materials/light.h"
#include "math/vector.h"

namespace Qel::GL {

// A light at a point, dimmed with distance d by 1 / (constant + linear d + quadratic d²).
// Its matrix is always the translation to its position: rotation and scale given to it are
// dropped.
class PointLight : public Light {
public:
  using Vector3 = LinAl::Vector<float, 3>;
  class Loader;

  // At the origin, attenuation (1, 0, 1).
  PointLight() = default;

  // Takes the matrix's translation as the position.
  void set_matrix(const Matrix &m) override;
  void set_position(const Vector3 &p);
  void set_attenuation(float constant, float linear, float quadratic);

  const Vector3 &get_position() const { return position; }
  const float *get_attenuation() const { return attenuation; }

  // Type 2, the position with w 1, the colour and the attenuation factors.
  void fill_shader_data(ProgramData &data, const std::string &base) const override;

private:
  Vector3 position;
  float attenuation[3] = {1, 0, 1};
};

// "color", "attenuation constant linear quadratic" and "position x y z".
class PointLight::Loader : public DataFile::DerivedObjectLoader<PointLight, Light::Loader> {
public:
  explicit Loader(PointLight &light);

protected:
  void init_actions() override;

private:
  void attenuation(float constant, float linear, float quadratic);
  void position(float x, float y, float z);
};

}  // namespace Qel::GL

#endif
