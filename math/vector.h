#ifndef QEL_MATH_VECTOR_H
#define QEL_MATH_VECTOR_H

#include <cmath>
#include <concepts>

namespace Qel::LinAl {

// The storage of a vector: N values in order and nothing else. Up to four
// components are named x, y, z, w.
template <typename T, unsigned N>
struct VectorComponents {
  T &operator[](unsigned i) { return elements[i]; }
  const T &operator[](unsigned i) const { return elements[i]; }

  T elements[N] = {};
};

template <typename T>
struct VectorComponents<T, 1> {
  T &operator[](unsigned) { return x; }
  const T &operator[](unsigned) const { return x; }

  T x{};
};

// Indexing goes through a table of member pointers, which is well defined and
// folds to a plain member access when the index is a constant.
template <typename T>
struct VectorComponents<T, 2> {
  T &operator[](unsigned i) { return this->*names[i]; }
  const T &operator[](unsigned i) const { return this->*names[i]; }

  T x{}, y{};

private:
  static constexpr T VectorComponents::*names[] = {&VectorComponents::x, &VectorComponents::y};
};

template <typename T>
struct VectorComponents<T, 3> {
  T &operator[](unsigned i) { return this->*names[i]; }
  const T &operator[](unsigned i) const { return this->*names[i]; }

  T x{}, y{}, z{};

private:
  static constexpr T VectorComponents::*names[] = {&VectorComponents::x, &VectorComponents::y,
                                                   &VectorComponents::z};
};

template <typename T>
struct VectorComponents<T, 4> {
  T &operator[](unsigned i) { return this->*names[i]; }
  const T &operator[](unsigned i) const { return this->*names[i]; }

  T x{}, y{}, z{}, w{};

private:
  static constexpr T VectorComponents::*names[] = {&VectorComponents::x, &VectorComponents::y,
                                                   &VectorComponents::z, &VectorComponents::w};
};

// Fixed-size vector of N components of T; zero unless given. Arithmetic is component
// by component and equality exact (a NaN component makes a vector unequal to itself).
template <typename T, unsigned N>
class Vector : public VectorComponents<T, N> {
public:
  static constexpr unsigned size = N;

  Vector() = default;
  template <typename... A>
    requires(sizeof...(A) == N && (std::convertible_to<A, T> && ...))
  explicit(N == 1) Vector(A... values) {
    const T given[] = {static_cast<T>(values)...};
    for (unsigned i = 0; i < N; ++i)
      (*this)[i] = given[i];
  }
  // Converts the components of another element type one by one.
  template <typename U>
    requires(!std::same_as<U, T>)
  explicit Vector(const Vector<U, N> &other) {
    for (unsigned i = 0; i < N; ++i)
      (*this)[i] = static_cast<T>(other[i]);
  }

  Vector &operator+=(const Vector &v) {
    for (unsigned i = 0; i < N; ++i)
      (*this)[i] += v[i];
    return *this;
  }
  Vector &operator-=(const Vector &v) {
    for (unsigned i = 0; i < N; ++i)
      (*this)[i] -= v[i];
    return *this;
  }
  Vector &operator*=(T s) {
    for (unsigned i = 0; i < N; ++i)
      (*this)[i] *= s;
    return *this;
  }
  Vector &operator/=(T s) {
    for (unsigned i = 0; i < N; ++i)
      (*this)[i] /= s;
    return *this;
  }

  friend Vector operator+(Vector a, const Vector &b) { return a += b; }
  friend Vector operator-(Vector a, const Vector &b) { return a -= b; }
  friend Vector operator-(Vector a) { return a *= T(-1); }
  friend Vector operator*(Vector a, T s) { return a *= s; }
  friend Vector operator*(T s, Vector a) { return a *= s; }
  friend Vector operator/(Vector a, T s) { return a /= s; }

  friend bool operator==(const Vector &a, const Vector &b) {
    for (unsigned i = 0; i < N; ++i)
      if (!(a[i] == b[i]))
        return false;
    return true;
  }
};

// Sum of the component products, accumulated from x upward.
template <typename T, unsigned N>
T dot(const Vector<T, N> &a, const Vector<T, N> &b) {
  T sum = a[0] * b[0];
  for (unsigned i = 1; i < N; ++i)
    sum += a[i] * b[i];
  return sum;
}

template <typename T>
Vector<T, 3> cross(const Vector<T, 3> &a, const Vector<T, 3> &b) {
  return Vector<T, 3>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template <typename T, unsigned N>
T length(const Vector<T, N> &v) {
  using std::sqrt;
  return sqrt(dot(v, v));
}

// The vector divided by its length; a zero vector gives non-numbers.
template <typename T, unsigned N>
Vector<T, N> normalize(const Vector<T, N> &v) {
  return v / length(v);
}

}  // namespace Qel::LinAl

#endif
