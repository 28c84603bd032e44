#ifndef QEL_MATH_SPLINE_H
#define QEL_MATH_SPLINE_H

#include "math/vector.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Qel::Geometry {

// A piecewise cubic function of time with N components, in double precision. Each
// segment's cubic is kept in absolute time, so evaluating one is a segment scan and one
// cubic per component.
template <unsigned N>
class Spline {
public:
  using Value = LinAl::Vector<double, N>;
  // The coefficients of t^3, t^2, t and 1 for each component.
  struct Polynomial {
    double coefficients[N][4] = {};

    Value evaluate(double t) const {
      Value v;
      for (unsigned i = 0; i < N; ++i) {
        const double *c = coefficients[i];
        v[i] = ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
      }
      return v;
    }
  };
  struct Knot {
    double time = 0;
    Value value;
  };

  // The segment count is kept in 16 bits where splines are stored.
  static constexpr unsigned max_segments = 65535;

  // Without a start knot, and so without segments: every component evaluates to 0.
  Spline() = default;
  explicit Spline(const Knot &start) : knots{start} {}

  // Appends a segment from the last knot to the end time; the end knot's value is the
  // polynomial's there. std::logic_error "Spline::add_segment" without a start knot,
  // std::length_error past max_segments.
  void add_segment(const Polynomial &p, double end_time) {
    if (knots.empty())
      throw std::logic_error("Spline::add_segment");
    if (segments.size() >= max_segments)
      throw std::length_error("a spline holds at most 65535 segments");
    segments.push_back(p);
    knots.push_back(Knot{end_time, p.evaluate(end_time)});
  }

  unsigned get_n_segments() const { return static_cast<unsigned>(segments.size()); }
  // Knot i starts segment i; the last ends the last segment.
  const Knot &get_knot(unsigned i) const { return knots.at(i); }
  const Polynomial &get_segment(unsigned i) const { return segments.at(i); }

  // At a knot's time the segment that ends there is used; before the first knot and after
  // the last the outer segments go on.
  Value evaluate(double t) const {
    if (segments.empty())
      return Value();
    unsigned i = 0;
    const unsigned last = static_cast<unsigned>(segments.size()) - 1;
    while (i < last && t > knots[i + 1].time)
      ++i;
    return segments[i].evaluate(t);
  }

private:
  std::vector<Knot> knots;
  std::vector<Polynomial> segments;
};

// A spline through cubic Bezier segments: points 0 to 3 make the first segment, 3 to 6 the
// next, and so on; the times of the inner two points of each group do not matter.
template <unsigned N>
class BezierSpline : public Spline<N> {
public:
  using typename Spline<N>::Value;
  using typename Spline<N>::Polynomial;
  struct ControlPoint {
    double time;
    Value value;
  };

  // 3k + 1 points; std::invalid_argument "BezierSpline::BezierSpline" for another count
  // (none gives an empty spline). A group of zero length makes no segment, so the value
  // switches there; when every group has zero length, the curve is the last value.
  explicit BezierSpline(const std::vector<ControlPoint> &points) {
    const std::size_t n = points.size();
    if (n == 0)
      return;
    if ((n - 1) % 3 != 0)
      throw std::invalid_argument("BezierSpline::BezierSpline");
    static_cast<Spline<N> &>(*this) = Spline<N>(typename Spline<N>::Knot{points[0].time, points[0].value});
    for (std::size_t i = 0; i + 3 < n; i += 3) {
      const double t0 = points[i].time, t3 = points[i + 3].time;
      if (!(t3 > t0))
        continue;
      const double h = 1 / (t3 - t0);
      const double c = -t0 / (t3 - t0);
      Polynomial p;
      for (unsigned k = 0; k < N; ++k) {
        const double p0 = points[i].value[k], p1 = points[i + 1].value[k];
        const double p2 = points[i + 2].value[k], p3 = points[i + 3].value[k];
        // The Bernstein form in s = h t + c, then expanded in t.
        const double a3 = -p0 + 3 * p1 - 3 * p2 + p3;
        const double a2 = 3 * p0 - 6 * p1 + 3 * p2;
        const double a1 = -3 * p0 + 3 * p1;
        const double a0 = p0;
        p.coefficients[k][0] = a3 * h * h * h;
        p.coefficients[k][1] = 3 * a3 * h * h * c + a2 * h * h;
        p.coefficients[k][2] = 3 * a3 * h * c * c + 2 * a2 * h * c + a1 * h;
        p.coefficients[k][3] = a3 * c * c * c + a2 * c * c + a1 * c + a0;
      }
      this->add_segment(p, t3);
    }
    if (this->get_n_segments() == 0) {
      Polynomial constant;
      for (unsigned k = 0; k < N; ++k)
        constant.coefficients[k][3] = points[n - 1].value[k];
      this->add_segment(constant, points[n - 1].time + 1);
    }
  }
};

}  // namespace Qel::Geometry

#endif
