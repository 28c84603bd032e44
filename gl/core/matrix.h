#ifndef QEL_GL_CORE_MATRIX_H
#define QEL_GL_CORE_MATRIX_H

#include "math/angle.h"
#include "math/matrix.h"
#include "math/vector.h"

namespace Qel::GL {

// The renderer's 4x4 transformation and projection matrix: 16 floats column by column, as
// shaders take them (elements 12, 13, 14 hold a translation). Products, inversion and
// transposition are the generic matrix's. Projections map depth from 0 at the near plane
// to 1 at the far plane.
class Matrix : public LinAl::Matrix<float, 4, 4> {
public:
  using Vector3 = LinAl::Vector<float, 3>;
  using Angle = Geometry::Angle<float>;

  // The identity.
  Matrix();
  explicit Matrix(const float *column_major);
  Matrix(const LinAl::Matrix<float, 4, 4> &m) : LinAl::Matrix<float, 4, 4>(m) {}

  // Element i, column by column; std::out_of_range "Matrix::operator[]" above 15.
  float &operator[](unsigned i);
  float operator[](unsigned i) const;

  static Matrix translation(const Vector3 &v);
  static Matrix scaling(const Vector3 &v);
  // About the axis, whatever its length; std::invalid_argument "Matrix::rotation" for an
  // axis of length zero (or not finite), which has no direction.
  static Matrix rotation(Angle angle, const Vector3 &axis);

  // std::invalid_argument "Matrix::ortho" when left = right, bottom = top or near = far.
  static Matrix ortho(float left, float right, float bottom, float top, float near, float far);
  static Matrix ortho_centered(float width, float height);
  static Matrix ortho_bottomleft(float width, float height);
  // y grows downwards: (0, 0) is the top-left corner.
  static Matrix ortho_topleft(float width, float height);
  // std::invalid_argument "Matrix::frustum" when left = right, bottom = top, near is not
  // above 0 or not below far.
  static Matrix frustum(float left, float right, float bottom, float top, float near, float far);
  static Matrix frustum_centered(float width, float height, float near, float far);
  // The vertical field of view and width / height.
  static Matrix perspective(Angle fov, float aspect, float near, float far);

  // The matrix times the new transform, which therefore applies first to a vector.
  Matrix &translate(const Vector3 &v);
  Matrix &rotate(Angle angle, const Vector3 &axis);
  Matrix &scale(const Vector3 &v);
};

}  // namespace Qel::GL

#endif
