/*
 * Keeps a point light's position and translation matrix in step and hands position, colour and
 * attenuation factors to the shader store.
 */
#include "gl/materials/point_light.h"

namespace Qel::GL {

void PointLight::set_matrix(const Matrix &m) {
  // Elements 12 to 14 are read as the translation; everything else in the matrix is dropped.
  set_position(Vector3(m[12], m[13], m[14]));
}

void PointLight::set_position(const Vector3 &p) {
  position = p;
  matrix = Matrix::translation(p);
  changed();
}

void PointLight::set_attenuation(float constant, float linear, float quadratic) {
  attenuation[0] = constant;
  attenuation[1] = linear;
  attenuation[2] = quadratic;
  changed();
}

void PointLight::fill_shader_data(ProgramData &data, const std::string &base) const {
  const float at[4] = {position.x, position.y, position.z, 1};
  const float rgb[3] = {color.r, color.g, color.b};
  write_uniforms(data, base, 2, at, rgb, attenuation);
}

}  // namespace Qel::GL
