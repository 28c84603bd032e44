/*
 * Converts a transform between its components and a matrix, and loads it from data files. Each
 * setter and loader statement stores its components and ORs their bits into the mask, so the mask
 * records every component ever given. from_matrix takes a matrix apart one rotation at a time, in
 * the reverse of the order in which to_matrix builds it.
 */
#include "gl/animation/transform.h"

#include "datafile/loader_actions.h"

#include <cmath>

namespace Qel::GL {

namespace {

const Transform::Vector3 x_axis(1.0f, 0.0f, 0.0f);
const Transform::Vector3 y_axis(0.0f, 1.0f, 0.0f);
const Transform::Vector3 z_axis(0.0f, 0.0f, 1.0f);

}  // namespace

void Transform::set_position(const Vector3 &p) {
  position = p;
  mask |= POSITION;
}

void Transform::set_euler(Angle x, Angle y, Angle z) {
  euler = EulerAngles{x, y, z};
  mask |= EULER;
}

void Transform::set_rotation(Angle angle, const Vector3 &axis) {
  // The axis and angle become a rotation matrix whose decomposition supplies all three Euler
  // angles, so a turn about a slanted axis sets x, y and z alike.
  euler = from_matrix(Matrix::rotation(angle, axis)).euler;
  mask |= EULER;
}

void Transform::set_scale(const Vector3 &s) {
  scale = s;
  mask |= SCALE;
}

void Transform::set_scale(float s) { set_scale(Vector3(s, s, s)); }

Matrix Transform::to_matrix() const {
  Matrix m;
  m.translate(position);
  m.rotate(euler.z, z_axis);
  m.rotate(euler.y, y_axis);
  m.rotate(euler.x, x_axis);
  // Applied to a point, the scale acts first, then the turns about x, y and z, and the translation
  // last.
  m.scale(scale);
  return m;
}

Transform Transform::from_matrix(const Matrix &m) {
  Transform t;
  t.position = Vector3(m[12], m[13], m[14]);
  const Angle z = Angle::of_radians(std::atan2(m[1], m[0]));
  // Each angle found is undone by the inverse rotation, so the next angle is read from a matrix
  // with one rotation fewer; after the third, only the scaling remains on the diagonal. For a
  // uniform scaling by 2, each atan2 sees 0 over 2, giving angles of 0 and a scale of (2, 2, 2).
  const Matrix m1 = Matrix::rotation(-z, z_axis) * m;
  const Angle y = Angle::of_radians(std::atan2(-m1[2], m1[0]));
  const Matrix m2 = Matrix::rotation(-y, y_axis) * m1;
  const Angle x = Angle::of_radians(std::atan2(m2[6], m2[5]));
  const Matrix m3 = Matrix::rotation(-x, x_axis) * m2;
  t.euler = EulerAngles{x, y, z};
  t.scale = Vector3(m3[0], m3[5], m3[10]);
  t.mask = ALL;
  return t;
}

Transform::Loader::Loader(Transform &transform) : ObjectLoader<Transform>(transform) {
  set_actions(shared_actions<Loader>());
}

void Transform::Loader::init_actions() {
  using namespace DataFile;
  static const char *const axes = "xyz";
  // Builds the per-axis keywords: "euler_y 30" becomes euler_component(1, 30), and likewise for
  // position_x through scale_z.
  for (unsigned i = 0; i < 3; ++i) {
    const std::string suffix = std::string("_") + axes[i];
    add_keyword("position" + suffix,
                new LoaderFuncNBound1<Loader, unsigned, float>(&Loader::position_component, i));
    add_keyword("euler" + suffix, new LoaderFuncNBound1<Loader, unsigned, float>(&Loader::euler_component, i));
    add_keyword("scale" + suffix, new LoaderFuncNBound1<Loader, unsigned, float>(&Loader::scale_component, i));
  }
  add_keyword("position", new LoaderFuncN<Loader, float, float, float>(&Loader::position));
  add_keyword("euler", new LoaderFuncN<Loader, float, float, float>(&Loader::euler));
  add_keyword("rotation", new LoaderFuncN<Loader, float, float, float, float>(&Loader::rotation));
  add_keyword("scale", new LoaderFunc1<Loader, float>(&Loader::scale_uniform));
  add_keyword("scale", new LoaderFuncN<Loader, float, float, float>(&Loader::scale));
}

void Transform::Loader::position_component(unsigned axis, float value) {
  obj.position[axis] = value;
  // Shifting the x bit by the axis picks that axis's bit: POSITION_X << 2 is 0x004, which is
  // POSITION_Z.
  obj.mask |= POSITION_X << axis;
}

void Transform::Loader::euler_component(unsigned axis, float degrees) {
  const Angle a = Angle::of_degrees(degrees);
  (axis == 0 ? obj.euler.x : axis == 1 ? obj.euler.y : obj.euler.z) = a;
  obj.mask |= EULER_X << axis;
}

void Transform::Loader::scale_component(unsigned axis, float value) {
  obj.scale[axis] = value;
  obj.mask |= SCALE_X << axis;
}

void Transform::Loader::position(float x, float y, float z) { obj.set_position(Vector3(x, y, z)); }

void Transform::Loader::euler(float x, float y, float z) {
  obj.set_euler(Angle::of_degrees(x), Angle::of_degrees(y), Angle::of_degrees(z));
}

void Transform::Loader::rotation(float degrees, float x, float y, float z) {
  obj.set_rotation(Angle::of_degrees(degrees), Vector3(x, y, z));
}

void Transform::Loader::scale_uniform(float s) { obj.set_scale(s); }

void Transform::Loader::scale(float x, float y, float z) { obj.set_scale(Vector3(x, y, z)); }

}  // namespace Qel::GL
