/*
 * Builds the renderer's 4x4 matrices by starting from the identity and writing single column-major
 * elements through the range-checked index operator. Rotation normalizes its axis in double before
 * forming the axis-angle matrix, and ortho and frustum write a depth range running from 0 at near
 * to 1 at far. The centered, corner and perspective forms only work out the bounds and pass them
 * to those two. translate, rotate and scale multiply on the right, so the new transform acts on a
 * vector before the existing one.
 */
#include "gl/core/matrix.h"

#include <cmath>
#include <stdexcept>

namespace Qel::GL {

Matrix::Matrix() : LinAl::Matrix<float, 4, 4>(identity()) {}

Matrix::Matrix(const float *column_major) : LinAl::Matrix<float, 4, 4>(column_major) {}

float &Matrix::operator[](unsigned i) {
  // Indices 0 to 15 cover the 16 elements; any larger one throws before data() is read.
  if (i > 15)
    throw std::out_of_range("Matrix::operator[]");
  return data()[i];
}

float Matrix::operator[](unsigned i) const {
  if (i > 15)
    throw std::out_of_range("Matrix::operator[]");
  return data()[i];
}

Matrix Matrix::translation(const Vector3 &v) {
  Matrix m;
  m[12] = v.x;
  m[13] = v.y;
  m[14] = v.z;
  return m;
}

Matrix Matrix::scaling(const Vector3 &v) {
  Matrix m;
  m[0] = v.x;
  m[5] = v.y;
  m[10] = v.z;
  return m;
}

Matrix Matrix::rotation(Angle angle, const Vector3 &axis) {
  // In double, so that no axis of finite floats overflows or vanishes on the way.
  const double length = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
  // The negated comparison also refuses a NaN length, and isfinite refuses one built from an
  // infinite component.
  if (!(length > 0) || !std::isfinite(length))
    throw std::invalid_argument("Matrix::rotation");
  const float x = static_cast<float>(axis.x / length);
  const float y = static_cast<float>(axis.y / length);
  const float z = static_cast<float>(axis.z / length);
  const float c = Geometry::cos(angle);
  const float s = Geometry::sin(angle);
  const float t = 1 - c;
  Matrix m;
  // Element 1 is row 1 of column 0. Example: axis (0, 0, 1) at 90 degrees gives c 0 and s 1, so
  // m[1] = 1 and m[4] = -1, turning (1, 0, 0) into (0, 1, 0).
  m[0] = x * x * t + c;
  m[1] = x * y * t + s * z;
  m[2] = x * z * t - s * y;
  m[4] = x * y * t - s * z;
  m[5] = y * y * t + c;
  m[6] = y * z * t + s * x;
  m[8] = x * z * t + s * y;
  m[9] = y * z * t - s * x;
  m[10] = z * z * t + c;
  return m;
}

Matrix Matrix::ortho(float left, float right, float bottom, float top, float near, float far) {
  if (left == right || bottom == top || near == far)
    throw std::invalid_argument("Matrix::ortho");
  Matrix m;
  m[0] = 2 / (right - left);
  m[5] = 2 / (top - bottom);
  // Example with near 1 and far 3: m[10] = -0.5 and m[14] = -0.5, so eye z -1 maps to depth 0 and
  // eye z -3 maps to depth 1.
  m[10] = -1 / (far - near);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = 0.5f - (near + far) * 0.5f / (far - near);
  return m;
}

Matrix Matrix::ortho_centered(float width, float height) {
  return ortho(-width / 2, width / 2, -height / 2, height / 2, -1, 1);
}

Matrix Matrix::ortho_bottomleft(float width, float height) { return ortho(0, width, 0, height, -1, 1); }

// Swapping bottom and top gives m[5] = -2 / height and m[13] = 1, so y = 0 lands at the top edge.
Matrix Matrix::ortho_topleft(float width, float height) { return ortho(0, width, height, 0, -1, 1); }

Matrix Matrix::frustum(float left, float right, float bottom, float top, float near, float far) {
  // near must be positive because the projection divides by the eye depth, and the negated tests
  // also refuse NaN.
  if (left == right || bottom == top || !(near > 0) || !(near < far))
    throw std::invalid_argument("Matrix::frustum");
  Matrix m;
  m[0] = 2 * near / (right - left);
  m[5] = 2 * near / (top - bottom);
  m[8] = (right + left) / (right - left);
  m[9] = (top + bottom) / (top - bottom);
  // Depth is divided by w = -z. Example with near 1 and far 3: m[10] = m[14] = -1.5. Eye z -1
  // gives (1.5 - 1.5) / 1 = 0, and eye z -3 gives (4.5 - 1.5) / 3 = 1.
  m[10] = -far / (far - near);
  m[11] = -1;
  m[14] = -far * near / (far - near);
  m[15] = 0;
  return m;
}

Matrix Matrix::frustum_centered(float width, float height, float near, float far) {
  return frustum(-width / 2, width / 2, -height / 2, height / 2, near, far);
}

Matrix Matrix::perspective(Angle fov, float aspect, float near, float far) {
  // Half the field of view gives the half height at the near plane; for example, 90 degrees with
  // near 1 gives h = 1.
  const float h = Geometry::tan(fov * 0.5f) * near;
  const float w = aspect * h;
  return frustum(-w, w, -h, h, near, far);
}

Matrix &Matrix::translate(const Vector3 &v) { return *this = *this * translation(v); }

Matrix &Matrix::rotate(Angle angle, const Vector3 &axis) { return *this = *this * rotation(angle, axis); }

Matrix &Matrix::scale(const Vector3 &v) { return *this = *this * scaling(v); }

}  // namespace Qel::GL
