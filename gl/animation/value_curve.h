/*
 * Turns a Bezier spline of N components, evaluated at a time in seconds, into a change of a
 * transform matrix or into the values of an animated uniform. On the matrix path, Euler targets
 * become rotations, position targets a translation and scale targets a scaling. The spline is
 * built once from the control points given to the constructor and is only read afterwards, so
 * apply and get_spline never change the curve.
 */
#ifndef QEL_GL_ANIMATION_VALUE_CURVE_H
#define QEL_GL_ANIMATION_VALUE_CURVE_H

#include "gl/animation/animation.h"
#include "gl/except.h"
#include "math/spline.h"

#include <vector>

namespace Qel::GL {

// A curve of N components through Bezier control points.
template <unsigned N>
class Animation::ValueCurve : public Animation::Curve {
public:
  using Spline = Geometry::BezierSpline<N>;
  using ControlPoint = typename Spline::ControlPoint;

  ValueCurve(CurveTarget target, int component, const std::vector<ControlPoint> &points)
      : Curve(target, component), spline(points) {}

  // One component drives the axis `component` of its part, three components the whole
  // part (rotating about z, then y, then x); invalid_operation "ValueCurve::apply" for a
  // uniform curve and for 2 or 4 components.
  void apply(float seconds, Matrix &matrix) const override {
    using Vector3 = Matrix::Vector3;
    // Only N of 1 or 3 compiles the matrix code; any other N compiles to the throw below, so those
    // curves still instantiate and work on uniforms.
    if constexpr (N == 1 || N == 3) {
      const typename Spline::Value v = spline.evaluate(seconds);
      Vector3 value;
      if constexpr (N == 1) {
        if (component < 0 || component > 2)
          throw invalid_operation("ValueCurve::apply");
        const float f = static_cast<float>(v[0]);
        if (target == TARGET_EULER) {
          Vector3 axis;
          // Only the chosen axis gets 1, so component 1 rotates about y by the spline's value in
          // radians.
          axis[component] = 1.0f;
          matrix.rotate(Matrix::Angle::of_radians(f), axis);
          return;
        }
        // For scale, the untouched axes get 1 so they keep their size: component 2 at 3.0 scales
        // by (1, 1, 3).
        value = target == TARGET_SCALE ? Vector3(1.0f, 1.0f, 1.0f) : Vector3();
        value[component] = f;
      } else {
        value = Vector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
        if (target == TARGET_EULER) {
          // Rotations do not commute, so swapping these three calls would give a different matrix
          // for the same angles.
          matrix.rotate(Matrix::Angle::of_radians(value.z), Vector3(0.0f, 0.0f, 1.0f));
          matrix.rotate(Matrix::Angle::of_radians(value.y), Vector3(0.0f, 1.0f, 0.0f));
          matrix.rotate(Matrix::Angle::of_radians(value.x), Vector3(1.0f, 0.0f, 0.0f));
          return;
        }
      }
      // Reached by both N after the Euler cases have returned; any other target throws.
      if (target == TARGET_POSITION)
        matrix.translate(value);
      else if (target == TARGET_SCALE)
        matrix.scale(value);
      else
        throw invalid_operation("ValueCurve::apply");
    } else {
      throw invalid_operation("ValueCurve::apply");
    }
  }

  // Ignores target and component; uniform.values must hold at least N entries.
  void apply(float seconds, KeyFrame::AnimatedUniform &uniform) const override {
    const typename Spline::Value v = spline.evaluate(seconds);
    uniform.size = N;
    for (unsigned i = 0; i < N; ++i)
      uniform.values[i] = static_cast<float>(v[i]);
  }

  const Spline &get_spline() const { return spline; }

private:
  Spline spline;
};

}  // namespace Qel::GL

#endif
