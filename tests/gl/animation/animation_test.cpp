// Animations: adding keyframes, their curves and the iterator.
#include "core/except.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_event_observer.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/animation/value_curve.h"
#include "gl/except.h"
#include "math/spline.h"
#include "tests/gl/animation/animation_helpers.h"
#include "tests/gl/support/expect_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace animation_test {

using namespace Qel::GL;
using QelTest::expect_exception;
using Vector3 = Transform::Vector3;
using Duration = Qel::Time::Duration;

namespace {

// Duration units per second; these tests count microseconds.
constexpr Duration second = 1000000;

// A keyframe from its statements.
std::unique_ptr<KeyFrame> key(const std::string &text) {
  // Builds a keyframe from its statement text through KeyFrame::Loader.
  auto k = std::make_unique<KeyFrame>();
  KeyFrame::Loader loader(*k);
  QelTest::load_text(loader, text, "test.kframe");
  return k;
}

// Matrix of the animation at the given time, using a fresh iterator that starts at 0 and takes one
// step.
Matrix matrix_at(const Animation &animation, Duration time) {
  Animation::Iterator i(animation);
  i += time;
  return i.get_matrix();
}

Vector3 position_at(const Animation &animation, Duration time) {
  const Matrix m = matrix_at(animation, time);
  return Vector3(m[12], m[13], m[14]);
}

// Records event names only; the target and value are ignored.
struct Recorder : AnimationEventObserver {
  std::vector<std::string> names;
  void on_event(Placeable *, const std::string &name, const Qel::Variant &) override { names.push_back(name); }
};

// Names delivered by one dispatch_events call, that is, the events reached by the iterator's last
// step.
std::vector<std::string> dispatch(Animation::Iterator &i) {
  Recorder r;
  i.dispatch_events(r);
  return r.names;
}

using Names = std::vector<std::string>;

}  // namespace

// Straight from x = 0 to x = 3 over one second: 0.25 s gives 0.75. y stays 5 at both ends.
TEST(AnimationCurves, StraightAndConstantSegments) {
  const auto zero = key("position 0 5 0;"), three = key("position 3 5 0;");
  Animation a;
  a.add_keyframe(0, *zero);
  a.add_keyframe(second, *three);
  for (const auto &[time, want] : {std::pair{0.25, 0.75f}, {0.5, 1.5f}, {0.75, 2.25f}}) {
    const Vector3 p = position_at(a, static_cast<Duration>(time * second));
    EXPECT_NEAR(p.x, want, 1e-6) << time;
    EXPECT_NEAR(p.y, 5.0f, 1e-6) << time;
  }

  // Two equal keyframes give a constant curve, including at the final time.
  Animation same;
  same.add_keyframe(0, *three);
  same.add_keyframe(second, *three);
  for (const Duration time : {second / 4, second / 2, second})
    EXPECT_EQ(position_at(same, time), Vector3(3.0f, 5.0f, 0.0f)) << time;

  Animation single;
  single.add_keyframe(0, *three);
  // Evaluated directly, the one-keyframe curve is constant at any time.
  for (const float t : {-2.0f, 0.0f, 7.0f}) {
    Matrix m;
    // apply is called directly with a float time, and times before the start or after the end give
    // the same translation.
    single.get_curve(0).apply(t, m);
    EXPECT_EQ(m, Matrix::translation(Vector3(3.0f, 5.0f, 0.0f))) << t;
  }
}

// Four x values 0, 2, -1, 3 over 2 s form a cubic Bézier. At 0.25 s, u = 0.125, and
// 3·0.875²·0.125·2 − 3·0.875·0.125² + 3·0.125³ = 0.5390625.
TEST(AnimationCurves, ControlKeyframesShapeTheSegment) {
  // Values from tests/gl/animation/curve_reference.py.
  const auto p0 = key("position 0 0 0;"), c1 = key("position 2 0 0;"), c2 = key("position -1 0 0;"),
             p3 = key("position 3 0 0;");
  Animation a;
  a.add_keyframe(0, *p0);
  a.add_control_keyframe(*c1);
  a.add_control_keyframe(*c2);
  a.add_keyframe(2 * second, *p3);
  const std::pair<double, float> cubic[] = {{0.25, 0.5390625f}, {0.5, 0.75f}, {1.2, 0.792f}, {1.75, 1.8046875f}};
  for (const auto &[time, want] : cubic)
    EXPECT_NEAR(position_at(a, static_cast<Duration>(time * second)).x, want, 1e-5) << time;

  const auto two = key("position 2 0 0;");
  // One control point between 0 and 0: at u = 0.5, 2·0.5·0.5·2 = 1.
  Animation quadratic;
  quadratic.add_keyframe(0, *p0);
  quadratic.add_control_keyframe(*two);
  quadratic.add_keyframe(second, *p0);
  EXPECT_NEAR(position_at(quadratic, second / 2).x, 1.0f, 1e-6);

  Animation three_controls;
  three_controls.add_keyframe(0, *p0);
  three_controls.add_control_keyframe(*c1);
  three_controls.add_control_keyframe(*c2);
  three_controls.add_control_keyframe(*two);
  // The third control keyframe is accepted. The error comes when the next real keyframe closes the
  // segment.
  expect_exception<std::logic_error>([&] { three_controls.add_keyframe(second, *p3); }, "too many control keyframes");
}

// y_only sets only y at 1 s; no_y sets only x and z.
TEST(AnimationCurves, PartsAndAxesGetTheirOwnCurves) {
  const auto k0 = key("position 0 0 0;"), k2 = key("position 2 8 -2;"), y_only = key("transform { position_y 4; };"),
             no_y = key("transform { position_x 1; position_z 1; };");
  Animation whole;
  whole.add_keyframe(0, *k0);
  whole.add_keyframe(second, *k2);
  // Whole positions in every keyframe give one curve for the full vector, with component -1.
  ASSERT_EQ(whole.get_n_transform_curves(), 1u);
  EXPECT_EQ(whole.get_curve(0).get_target(), Animation::TARGET_POSITION);
  EXPECT_EQ(whole.get_curve(0).get_component(), -1);

  // y through all three keyframes, x and z through the first and last only.
  Animation split;
  split.add_keyframe(0, *k0);
  split.add_keyframe(second, *y_only);
  split.add_keyframe(2 * second, *k2);
  ASSERT_EQ(split.get_n_transform_curves(), 3u);
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ(split.get_curve(i).get_component(), int(2 - i)) << i;
  const Vector3 p = position_at(split, 3 * second / 2);
  // At 1.5 s, x and z run straight from k0 to k2 over 2 s (0.75 of the way). y runs from 4 to 8
  // over the last second, giving 6.
  EXPECT_NEAR(p.x, 1.5f, 1e-5);
  EXPECT_NEAR(p.y, 6.0f, 1e-5);
  EXPECT_NEAR(p.z, -1.5f, 1e-5);

  // A keyframe without y: separate z, y, x curves; y extrapolates its only segment's value.
  Animation lacking;
  lacking.add_keyframe(0, *k0);
  lacking.add_keyframe(second, *no_y);
  EXPECT_EQ(lacking.get_n_transform_curves(), 3u);
  // y is set only at time 0, so it stays 0. x and z move halfway, from 0 to 1.
  EXPECT_EQ(position_at(lacking, second / 2), Vector3(0.5f, 0.0f, 0.5f));

  // Only the position is set: no rotation or scale curve, and no entries at all give none.
  EXPECT_EQ(Animation().get_n_curves(), 0u);
  Animation empty;
  // Creating curves with no keyframes still yields none, and an iterator then gives the identity
  // matrix.
  empty.create_curves();
  EXPECT_EQ(empty.get_n_curves(), 0u);
  Animation::Iterator i(empty);
  EXPECT_EQ(i.get_matrix(), Matrix());
}

// At each keyframe's time, the curves must rebuild that keyframe's full transform, including
// rotation, euler angles and non-uniform scaling.
TEST(AnimationCurves, TransformMatchesToMatrix) {
  const auto a = key("position 1 2 3; rotation 30 0 1 0; scaling 2;"), b = key("transform { euler 10 20 30; };"
                                                                                "position -1 0 4; scaling 1 2 3;");
  Animation anim;
  anim.add_keyframe(0, *a);
  anim.add_keyframe(second, *b);
  for (const auto &[time, k] : {std::pair{Duration(0), a.get()}, {second, b.get()}}) {
    const Matrix got = matrix_at(anim, time), want = k->get_transform().to_matrix();
    for (unsigned e = 0; e < 16; ++e)
      EXPECT_NEAR(got[e], want[e], 1e-5) << time << " " << e;
  }
}

// With only coefficients[0][3] set, each segment evaluates here to that constant, so the result
// shows which segment was chosen.
TEST(AnimationCurves, KnotsUseTheSegmentThatEndsThere) {
  using Spline = Qel::Geometry::Spline<1>;
  Spline s(Spline::Knot{0, Spline::Value(0.0)});
  Spline::Polynomial one, two;
  one.coefficients[0][3] = 1;
  two.coefficients[0][3] = 2;
  s.add_segment(one, 1);
  s.add_segment(two, 2);
  // At the shared knot 1.0 the segment ending there is used; just past it, the next one.
  EXPECT_EQ(s.evaluate(1.0)[0], 1.0);
  EXPECT_EQ(s.evaluate(1.0000001)[0], 2.0);
  // Before the first knot the first segment is used; after the last knot, the last segment.
  EXPECT_EQ(s.evaluate(-5.0)[0], 1.0);
  EXPECT_EQ(s.evaluate(9.0)[0], 2.0);
  // A spline built without a start knot refuses segments.
  expect_exception<std::logic_error>([] { Spline().add_segment(Spline::Polynomial(), 1); }, "Spline::add_segment");
  using Points = std::vector<Qel::Geometry::BezierSpline<1>::ControlPoint>;
  expect_exception<std::invalid_argument>(
      [] { Qel::Geometry::BezierSpline<1>(Points{{0, {}}, {1, {}}}); }, "BezierSpline::BezierSpline");

  // The same keyframes continued by a second segment meet at the inner knot.
  const auto k0 = key("position 0 0 0;"), k1 = key("position 3 0 0;"), k2 = key("position 5 0 0;");
  Animation a;
  a.add_keyframe(0, *k0);
  a.add_keyframe(second, *k1);
  a.add_keyframe(2 * second, *k2);
  // At the inner knot the first segment's end value 3 is used.
  EXPECT_NEAR(position_at(a, second).x, 3.0f, 1e-6);
}

// Knot times rise from 1 to 65535, and 70000 is later still, so the refusal comes from the segment
// count alone.
TEST(AnimationCurves, SplinesHoldAtMost65535Segments) {
  using Spline = Qel::Geometry::Spline<1>;
  Spline s(Spline::Knot{0, Spline::Value(0.0)});
  for (unsigned i = 0; i < 65535; ++i)
    s.add_segment(Spline::Polynomial(), i + 1);
  EXPECT_THROW(s.add_segment(Spline::Polynomial(), 70000), std::length_error);
  // The refused segment is not added.
  EXPECT_EQ(s.get_n_segments(), 65535u);
}

// Two keyframes share 1 s. The curve reaches 1 and switches to 7 only after that time.
TEST(AnimationCurves, EqualTimesSwitchTheValue) {
  const auto k0 = key("position 0 0 0;"), k1 = key("position 1 0 0;"), k2 = key("position 7 0 0;");
  Animation a;
  a.add_keyframe(0, *k0);
  a.add_keyframe(second, *k1);
  a.add_keyframe(second, *k2);
  EXPECT_NEAR(position_at(a, second / 2).x, 0.5f, 1e-6);
  Animation::Iterator i(a);
  i += second - 1;
  // One microsecond before the shared time, x is near 1, not 7.
  EXPECT_NEAR(i.get_matrix()[12], 1.0f, 1e-5);
}

TEST(AnimationCurves, OnlyPositionAndEulerCurvesTurnMatrices) {
  using P1 = Animation::ValueCurve<1>::ControlPoint;
  using P2 = Animation::ValueCurve<2>::ControlPoint;
  using P4 = Animation::ValueCurve<4>::ControlPoint;
  // A uniform curve, a 2-component position curve and a 4-component scale curve all refuse to
  // apply to a matrix.
  const Animation::ValueCurve<1> uniform(Animation::TARGET_UNIFORM, -1, {P1{0, {}}});
  const Animation::ValueCurve<2> two(Animation::TARGET_POSITION, -1, {P2{0, {}}});
  const Animation::ValueCurve<4> four(Animation::TARGET_SCALE, -1, {P4{0, {}}});
  Matrix m;
  for (const Animation::Curve *c : std::initializer_list<const Animation::Curve *>{&uniform, &two, &four})
    expect_exception<invalid_operation>([&] { c->apply(0.0f, m); }, "ValueCurve::apply");
  KeyFrame::AnimatedUniform u(4, 9, 9, 9, 9);
  // Applying a 2-component curve to a uniform sets its size to 2.
  two.apply(0.0f, u);
  EXPECT_EQ(u.size, 2u);
}

// Events are added with "end" at 1 s before "middle" at 0.5 s.
TEST(AnimationIterator, StopsAtTheEndOrWraps) {
  const auto k0 = key("position 0 0 0;"), k1 = key("position 1 0 0;");
  Animation a;
  a.add_keyframe(0, *k0);
  a.add_keyframe(second, *k1);
  a.add_event(second, "end");
  a.add_event(second / 2, "middle");
  Animation::Iterator once(a);
  const struct {
    Duration elapsed;
    bool end;
    Names events;
  } steps[] = {{400000, false, {}}, {800000, false, {"middle"}}, {1000000, true, {"end"}}, {1000000, true, {}}};
  for (const auto &s : steps) {
    once += 400000;
    EXPECT_EQ(once.get_elapsed(), s.elapsed);
    EXPECT_EQ(once.is_end(), s.end);
    EXPECT_EQ(dispatch(once), s.events) << s.elapsed;
  }

  a.set_looping(true);
  Animation::Iterator loop(a);
  // Looping wraps past 1 s. 1.2 becomes 0.2 with "end", and exactly 1.0 becomes 0, also with
  // "end". is_end never becomes true.
  const std::pair<Duration, Names> passes[] = {{400000, {}},
                                               {800000, {"middle"}},
                                               {200000, {"end"}},
                                               {600000, {"middle"}},
                                               {0, {"end"}}};
  for (const auto &[elapsed, events] : passes) {
    loop += 400000;
    EXPECT_EQ(loop.get_elapsed(), elapsed);
    EXPECT_FALSE(loop.is_end());
    EXPECT_EQ(dispatch(loop), events) << elapsed;
  }
  // A step over several passes reports each of them: the rest of this pass, one whole pass,
  // and the new pass up to 0.5 s, each in the order the events were added.
  loop += 2 * second + second / 2;
  EXPECT_EQ(dispatch(loop), (Names{"end", "middle", "end", "middle", "middle"}));
}

// At 1/3 s only "early" (0.25 s) has been reached. The next step reaches 4/3 s, delivering "late"
// and "soon" in the order they were added.
TEST(AnimationIterator, EventsOutOfTimeOrderAreAllDelivered) {
  const auto k0 = key("position 0 0 0;");
  Animation a;
  a.add_keyframe(0, *k0);
  a.add_keyframe(2 * second, *k0);
  a.add_event(second, "late");
  a.add_event(second / 4, "early");
  a.add_event(second / 2, "soon");
  Animation::Iterator i(a);
  i += second / 3;
  EXPECT_EQ(dispatch(i), (Names{"early"}));
  i += second;
  EXPECT_EQ(dispatch(i), (Names{"late", "soon"}));
}

// A single keyframe gives zero length. Elapsed time stays 0, the animation never ends, "start" is
// delivered once, and "never" is never reached.
TEST(AnimationIterator, DurationZeroNeverMoves) {
  const auto k0 = key("position 2 0 0;");
  Animation a;
  a.add_keyframe(0, *k0);
  a.add_event(0, "start");
  a.add_event(second, "never");
  Animation::Iterator i(a);
  i += second;
  EXPECT_EQ(i.get_elapsed(), 0);
  EXPECT_FALSE(i.is_end());
  EXPECT_EQ(dispatch(i), (Names{"start"}));
  i += 5 * second;
  EXPECT_EQ(dispatch(i), Names{});
}

// glow has 1 value and tint has 3. The indices follow their order in the keyframes.
TEST(AnimationIterator, UniformsAndPoseMatrices) {
  const auto a0 = key("uniforms { uniform \"glow\" 1; uniform \"tint\" 0 0 1; };"),
             a1 = key("uniforms { uniform \"glow\" 3; uniform \"tint\" 1 0 1; };");
  Animation a;
  a.add_keyframe(0, *a0);
  a.add_keyframe(second, *a1);
  ASSERT_EQ(a.get_n_uniforms(), 2u);
  EXPECT_EQ(a.get_uniform_name(0), "glow");
  EXPECT_EQ(a.get_uniform_index("tint"), 1u);
  EXPECT_THROW(a.get_uniform_index("none"), Qel::key_error);
  expect_exception<std::out_of_range>([&] { a.get_uniform_name(2); }, "Animation::get_uniform_name");
  Animation::Iterator i(a);
  i += second / 2;
  // At 0.5 s, glow is halfway from 1 to 3, which is 2. Its unused second slot is 0.
  const KeyFrame::AnimatedUniform glow = i.get_uniform(0), tint = i.get_uniform(1);
  EXPECT_EQ(glow.size, 1u);
  EXPECT_NEAR(glow.values[0], 2.0f, 1e-6);
  EXPECT_EQ(glow.values[1], 0.0f);
  EXPECT_EQ(tint.size, 3u);
  EXPECT_NEAR(tint.values[0], 0.5f, 1e-6);
  EXPECT_NEAR(tint.values[2], 1.0f, 1e-6);
  // Without transform curves, the matrix stays identity.
  EXPECT_EQ(i.get_matrix(), Matrix());
  expect_exception<std::out_of_range>([&] { i.get_uniform(2); }, "Animation::Iterator::get_uniform");
  // An animation without an armature has no pose matrices.
  expect_exception<invalid_operation>([&] { i.get_pose_matrix(0); }, "Animation::Iterator::get_pose_matrix");

  Armature arm;
  arm.add_link();
  arm.add_link();
  Animation posed;
  posed.set_armature(&arm);
  Animation::Iterator p(posed);
  expect_exception<std::out_of_range>([&] { p.get_pose_matrix(2); }, "Animation::Iterator::get_pose_matrix");
  // With two links, index 2 is out of range and index 1 is refused as unimplemented.
  expect_exception<std::logic_error>([&] { p.get_pose_matrix(1); }, "pose animations are currently unimplemented");
}

// The first keyframe must be a real one at time 0. After either refusal the list stays empty.
TEST(AnimationAdding, Checks) {
  const auto k = key("position 1 0 0;");
  const struct {
    const char *what;
    Duration first;
    bool control_first;
  } firsts[] = {{"first at 1 s", second, false}, {"control first", 0, true}};
  for (const auto &c : firsts) {
    Animation a;
    if (c.control_first)
      expect_exception<invalid_operation>([&] { a.add_control_keyframe(*k); }, "Animation::add_control_keyframe");
    else
      expect_exception<std::invalid_argument>([&] { a.add_keyframe(c.first, *k); }, "Animation::add_keyframe");
    EXPECT_TRUE(a.get_keyframes().empty()) << c.what;
  }
  Animation a;
  a.add_keyframe(0, *k);
  a.add_keyframe(second, *k);
  // An equal time is accepted, but an earlier one is refused and the list keeps 3 entries.
  a.add_keyframe(second, *k);
  expect_exception<std::invalid_argument>([&] { a.add_keyframe(second - 1, *k); }, "Animation::add_keyframe");
  EXPECT_EQ(a.get_keyframes().size(), 3u);
  // A control keyframe takes the time of the keyframe before it.
  a.add_control_keyframe(*k);
  EXPECT_EQ(a.get_keyframes().back().time, second);
  EXPECT_TRUE(a.get_keyframes().back().control);
  // A keyframe with slopes is refused while a control keyframe is pending.
  expect_exception<invalid_operation>([&] { a.add_keyframe(2 * second, *k, 1, 1); }, "Animation::add_keyframe");

  const auto three = key("uniforms { uniform \"u\" 1 2 3; };"), four = key("uniforms { uniform \"u\" 1 2 3 4; };");
  Animation u;
  u.add_keyframe(0, *three);
  // A uniform must keep its size across keyframes. A 4-value "u" after a 3-value one is refused
  // and not added.
  expect_exception<std::invalid_argument>([&] { u.add_keyframe(second, *four); }, "Animation::add_keyframe");
  EXPECT_EQ(u.get_keyframes().size(), 1u);
}

TEST(AnimationAdding, PosesBelongToTheArmature) {
  Armature first, second_armature;
  first.add_link();
  second_armature.add_link();
  const Pose pose_a(first), pose_b(second_armature);
  KeyFrame ka, kb;
  ka.set_pose(&pose_a);
  kb.set_pose(&pose_b);
  Animation a;
  // The first posed keyframe sets the animation's armature.
  a.add_keyframe(0, ka);
  EXPECT_EQ(a.get_armature(), &first);
  // A pose from another armature is refused, and so is switching armatures. Setting the same
  // armature again is allowed.
  expect_exception<std::invalid_argument>([&] { a.add_keyframe(second, kb); }, "Animation::add_keyframe");
  expect_exception<invalid_operation>([&] { a.set_armature(&second_armature); }, "Animation::set_armature");
  a.set_armature(&first);
}

TEST(AnimationAdding, SlopesOfOneAreTheStraightSegment) {
  const auto k0 = key("position 0 1 2; transform { euler 0 10 0; }; scaling 1;"),
             k1 = key("position 4 -1 2; transform { euler 0 50 20; }; scaling 2;");
  Animation straight, sloped, eased;
  straight.add_keyframe(0, *k0);
  straight.add_keyframe(second, *k1);
  sloped.add_keyframe(0, *k0);
  // A slope of 1 adds two control keyframes, four entries in all. The curve matches the straight
  // segment.
  sloped.add_keyframe(second, *k1, 1.0f);
  EXPECT_EQ(sloped.get_keyframes().size(), 4u);
  for (const Duration t : {second / 5, second / 2, 4 * second / 5}) {
    const Matrix a = matrix_at(straight, t), b = matrix_at(sloped, t);
    for (unsigned e = 0; e < 16; ++e)
      EXPECT_NEAR(a[e], b[e], 1e-5) << t << " " << e;
  }
  // Slopes 0 and 0: from the reference's eased cubic.
  const auto from = key("position 1 0 0;"), to = key("position 5 0 0;");
  eased.add_keyframe(0, *from);
  // Slopes 0 and 0 ease from 1 to 5 as 1 + 4(3u² − 2u³). At u = 0.1 that is 1 + 4 × 0.028 = 1.112.
  eased.add_keyframe(second, *to, 0.0f, 0.0f);
  const std::pair<double, float> values[] = {{0.1, 1.112f}, {0.3, 1.864f}, {0.5, 3.0f}, {0.9, 4.888f}};
  for (const auto &[time, want] : values)
    EXPECT_NEAR(position_at(eased, static_cast<Duration>(time * second)).x, want, 1e-5) << time;
}

}  // namespace animation_test
}  // namespace
