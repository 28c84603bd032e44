#ifndef QEL_MATH_MATRIX_H
#define QEL_MATH_MATRIX_H

#include "math/vector.h"

#include <cmath>
#include <concepts>
#include <stdexcept>
#include <utility>

namespace Qel::LinAl {

// Thrown by inverse() for a matrix whose elimination meets a zero pivot.
class not_invertible : public std::domain_error {
public:
  not_invertible() : std::domain_error("") {}
};

// M rows and N columns of T, contiguous and column by column (the order OpenGL
// takes). Zero unless given.
template <typename T, unsigned M, unsigned N>
class Matrix {
public:
  static constexpr unsigned rows = M;
  static constexpr unsigned columns = N;

  Matrix() = default;
  // From M*N values, column by column.
  explicit Matrix(const T *column_major) {
    for (unsigned i = 0; i < M * N; ++i)
      elements[i] = column_major[i];
  }
  // From M*N values written row by row, as a matrix is read on paper.
  template <typename... A>
    requires(sizeof...(A) == M * N && (std::convertible_to<A, T> && ...))
  static Matrix from_rows(A... values) {
    const T given[] = {static_cast<T>(values)...};
    Matrix m;
    for (unsigned r = 0; r < M; ++r)
      for (unsigned c = 0; c < N; ++c)
        m(r, c) = given[r * N + c];
    return m;
  }
  static Matrix identity()
    requires(M == N)
  {
    Matrix m;
    for (unsigned i = 0; i < N; ++i)
      m(i, i) = T(1);
    return m;
  }

  T &operator()(unsigned row, unsigned column) { return elements[column * M + row]; }
  const T &operator()(unsigned row, unsigned column) const { return elements[column * M + row]; }
  // The elements column by column.
  T *data() { return elements; }
  const T *data() const { return elements; }

  Vector<T, N> row(unsigned r) const {
    Vector<T, N> v;
    for (unsigned c = 0; c < N; ++c)
      v[c] = (*this)(r, c);
    return v;
  }
  Vector<T, M> column(unsigned c) const {
    Vector<T, M> v;
    for (unsigned r = 0; r < M; ++r)
      v[r] = (*this)(r, c);
    return v;
  }

  // The R by C part whose upper-left element is (row, column).
  template <unsigned R, unsigned C>
    requires(R <= M && C <= N)
  Matrix<T, R, C> block(unsigned row, unsigned column) const {
    Matrix<T, R, C> b;
    for (unsigned r = 0; r < R; ++r)
      for (unsigned c = 0; c < C; ++c)
        b(r, c) = (*this)(row + r, column + c);
    return b;
  }

  Matrix &operator*=(const Matrix<T, N, N> &m) { return *this = *this * m; }

  friend bool operator==(const Matrix &a, const Matrix &b) {
    for (unsigned i = 0; i < M * N; ++i)
      if (!(a.elements[i] == b.elements[i]))
        return false;
    return true;
  }

private:
  T elements[M * N] = {};
};

template <typename T, unsigned M, unsigned N, unsigned P>
Matrix<T, M, P> operator*(const Matrix<T, M, N> &a, const Matrix<T, N, P> &b) {
  Matrix<T, M, P> product;
  for (unsigned r = 0; r < M; ++r)
    for (unsigned c = 0; c < P; ++c) {
      T sum = a(r, 0) * b(0, c);
      for (unsigned k = 1; k < N; ++k)
        sum += a(r, k) * b(k, c);
      product(r, c) = sum;
    }
  return product;
}

template <typename T, unsigned M, unsigned N>
Vector<T, M> operator*(const Matrix<T, M, N> &a, const Vector<T, N> &v) {
  Vector<T, M> product;
  for (unsigned r = 0; r < M; ++r) {
    T sum = a(r, 0) * v[0];
    for (unsigned k = 1; k < N; ++k)
      sum += a(r, k) * v[k];
    product[r] = sum;
  }
  return product;
}

template <typename T, unsigned M, unsigned N>
Matrix<T, N, M> transpose(const Matrix<T, M, N> &m) {
  Matrix<T, N, M> t;
  for (unsigned r = 0; r < M; ++r)
    for (unsigned c = 0; c < N; ++c)
      t(c, r) = m(r, c);
  return t;
}

// Gauss-Jordan elimination with partial pivoting, the identity alongside. A pivot
// of exactly zero throws not_invertible; there is no tolerance.
template <typename T, unsigned N>
Matrix<T, N, N> inverse(Matrix<T, N, N> m) {
  using std::abs;
  Matrix<T, N, N> result = Matrix<T, N, N>::identity();
  for (unsigned c = 0; c < N; ++c) {
    // The largest magnitude in the column wins; the upper row keeps a tie.
    unsigned pivot_row = c;
    for (unsigned r = c + 1; r < N; ++r)
      if (abs(m(r, c)) > abs(m(pivot_row, c)))
        pivot_row = r;
    const T pivot = m(pivot_row, c);
    if (pivot == T(0))
      throw not_invertible();
    if (pivot_row != c)
      for (unsigned k = 0; k < N; ++k) {
        std::swap(m(c, k), m(pivot_row, k));
        std::swap(result(c, k), result(pivot_row, k));
      }
    for (unsigned r = c + 1; r < N; ++r) {
      const T factor = m(r, c) / pivot;
      for (unsigned k = 0; k < N; ++k) {
        m(r, k) -= m(c, k) * factor;
        result(r, k) -= result(c, k) * factor;
      }
    }
    for (unsigned k = 0; k < N; ++k) {
      m(c, k) /= pivot;
      result(c, k) /= pivot;
    }
  }
  // The left side is now upper triangular with a unit diagonal.
  for (unsigned c = N; c-- > 1;)
    for (unsigned r = 0; r < c; ++r) {
      const T factor = m(r, c);
      for (unsigned k = 0; k < N; ++k) {
        m(r, k) -= m(c, k) * factor;
        result(r, k) -= result(c, k) * factor;
      }
    }
  return result;
}

}  // namespace Qel::LinAl

#endif
