#include "gl/materials/directional_light.h"

#include <cmath>
#include <stdexcept>

namespace Qel::GL {

namespace {

// The vector's direction, or false when it has no length to divide by.
bool unit(const DirectionalLight::Vector3 &v, DirectionalLight::Vector3 &out) {
  const float length = LinAl::length(v);
  if (!(length > 0) || !std::isfinite(length))
    return false;
  out = v / length;
  return true;
}

}  // namespace

void DirectionalLight::set_matrix(const Matrix &m) {
  Vector3 z_axis;
  if (unit(Vector3(m[8], m[9], m[10]), z_axis))
    direction = -z_axis;
  update_matrix();
  changed();
}

void DirectionalLight::set_direction(const Vector3 &d) {
  if (!unit(d, direction))
    throw std::invalid_argument("DirectionalLight::set_direction");
  update_matrix();
  changed();
}

void DirectionalLight::set_transmittance(const Color &t) {
  transmittance = t;
  changed();
}

void DirectionalLight::update_matrix() {
  const Vector3 &d = direction;
  // Crossed with the direction the reference must give a side axis; Y unless the light is
  // too close to the Y axis, when Z does better.
  const bool along_z = std::fabs(d.z) * 20 > std::fabs(d.x) + std::fabs(d.y);
  const Vector3 reference = along_z ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
  const Vector3 x = LinAl::normalize(LinAl::cross(d, reference));
  const Vector3 y = LinAl::cross(x, d);
  const float columns[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, -d.x, -d.y, -d.z, 0, 0, 0, 0, 1};
  matrix = Matrix(columns);
}

void DirectionalLight::fill_shader_data(ProgramData &data, const std::string &base) const {
  const float position[4] = {-direction.x, -direction.y, -direction.z, 0};
  const float rgb[3] = {color.r * transmittance.r, color.g * transmittance.g, color.b * transmittance.b};
  const float attenuation[3] = {1, 0, 0};
  write_uniforms(data, base, 1, position, rgb, attenuation);
}

}  // namespace Qel::GL
