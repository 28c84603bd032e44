#ifndef QEL_MATH_ANGLE_H
#define QEL_MATH_ANGLE_H

#include <cmath>
#include <limits>

namespace Qel::Geometry {

// An angle, held in radians.
template <typename T>
class Angle {
public:
  Angle() = default;

  static Angle of_radians(T r) { return Angle(r); }
  // Converted in double precision, then rounded to T once.
  static Angle of_degrees(T d) { return Angle(static_cast<T>(static_cast<double>(d) / 57.29577951308232)); }
  static Angle of_turns(T t) { return Angle(static_cast<T>(static_cast<double>(t) * 6.283185307179586)); }

  T radians() const { return value; }

  // Brings the angle into [0, 2 pi) and returns it.
  Angle &wrap_full_turn() {
    const T full_turn = static_cast<T>(6.283185307179586);
    // Far from zero one subtraction of 2 pi stops changing the value (and infinity
    // never moves): such angles are reduced with fmod first, which gives NaN for an
    // infinity. Up to the bound the loops give their own exact results.
    if (!(std::fabs(value) < full_turn * 64))
      value = std::fmod(value, full_turn);
    while (value < 0)
      value += full_turn;
    while (value >= full_turn)
      value -= full_turn;
    return *this;
  }

  Angle &operator+=(const Angle &a) {
    value += a.value;
    return *this;
  }
  Angle &operator-=(const Angle &a) {
    value -= a.value;
    return *this;
  }
  Angle &operator*=(T s) {
    value *= s;
    return *this;
  }

  friend Angle operator+(Angle a, const Angle &b) { return a += b; }
  friend Angle operator-(Angle a, const Angle &b) { return a -= b; }
  friend Angle operator-(const Angle &a) { return Angle(-a.value); }
  friend Angle operator*(Angle a, T s) { return a *= s; }
  friend Angle operator*(T s, Angle a) { return a *= s; }
  friend bool operator==(const Angle &a, const Angle &b) { return a.value == b.value; }

private:
  explicit Angle(T r) : value(r) {}

  T value = T(0);
};

template <typename T>
T sin(const Angle<T> &a) {
  using std::sin;
  return sin(a.radians());
}

template <typename T>
T cos(const Angle<T> &a) {
  using std::cos;
  return cos(a.radians());
}

template <typename T>
T tan(const Angle<T> &a) {
  using std::tan;
  return tan(a.radians());
}

}  // namespace Qel::Geometry

#endif
