/*
 * Keeps an animation's keyframes in time order, turns them into curves and plays those curves back
 * through an iterator. Every addition goes through one checked step that validates before it
 * changes anything. The slope forms first derive two control keyframes by blending the previous
 * keyframe with the new one. create_curves rebuilds the whole curve list from the entries,
 * transform curves first and then one per uniform, and records how many are transform curves so
 * the iterator can tell the two apart. The iterator only reads the animation: it advances a time,
 * counts wraps and replays the events it passed.
 */
#include "gl/animation/animation.h"

#include "core/except.h"
#include "gl/animation/animation_event_observer.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/animation/value_curve.h"
#include "gl/except.h"

#include <limits>
#include <stdexcept>

namespace Qel::GL {

namespace {

// Curves run in seconds: the microseconds divided in double precision, rounded to float.
float to_seconds(Time::Duration t) { return static_cast<float>(static_cast<double>(t) / 1000000); }

// Converts the transform's vector to the double vector the curves are built from.
LinAl::Vector<double, 3> widen(const Transform::Vector3 &v) { return LinAl::Vector<double, 3>(v); }

// The Euler angles as a double vector of radians, in the order x, y, z.
LinAl::Vector<double, 3> euler_of(const Transform &t) {
  const Transform::EulerAngles &e = t.get_euler();
  return LinAl::Vector<double, 3>(e.x.radians(), e.y.radians(), e.z.radians());
}

}  // namespace

Animation::Animation() = default;

// Only keyframes added through the owned forms are deleted; the others stay the caller's.
Animation::~Animation() {
  for (const TimedKeyFrame &k : keyframes)
    if (k.owned)
      delete k.keyframe;
}

Animation::Curve::~Curve() = default;

void Animation::set_armature(const Armature *a) {
  if (!keyframes.empty() && a != armature)
    throw invalid_operation("Animation::set_armature");
  armature = a;
}

void Animation::add_keyframe(Time::Duration time, const KeyFrame &keyframe) {
  add_keyframe(time, &keyframe, false, false);
  create_curves();
}

// The owned flag is stored only once the checks pass, so when they throw the caller still owns the
// keyframe.
void Animation::add_keyframe_owned(Time::Duration time, const KeyFrame *keyframe) {
  add_keyframe(time, keyframe, false, true);
  create_curves();
}

void Animation::add_keyframe(Time::Duration time, const KeyFrame &keyframe, float slope) {
  add_keyframe(time, keyframe, slope, slope);
}

void Animation::add_keyframe(Time::Duration time, const KeyFrame &keyframe, float start_slope, float end_slope) {
  add_keyframe(time, &keyframe, false, start_slope, end_slope);
  create_curves();
}

// The empty check comes first because the first entry can't be a control one; the curves are not
// rebuilt here.
void Animation::add_control_keyframe(const KeyFrame &keyframe) {
  if (keyframes.empty())
    throw invalid_operation("Animation::add_control_keyframe");
  add_keyframe(keyframes.back().time, &keyframe, true, false);
}

void Animation::add_control_keyframe_owned(const KeyFrame *keyframe) {
  if (keyframes.empty())
    throw invalid_operation("Animation::add_control_keyframe_owned");
  add_keyframe(keyframes.back().time, keyframe, true, true);
}

void Animation::add_event(Time::Duration time, const std::string &name, const Variant &value) {
  events.push_back(Event{time, name, value});
}

void Animation::add_keyframe(Time::Duration time, const KeyFrame *keyframe, bool control, bool owned) {
  const char *const where = "Animation::add_keyframe";
  // The first entry must be ordinary and at 0, so the animation starts at 0 and a control keyframe
  // always follows an ordinary one.
  if (keyframes.empty() && (control || time != 0))
    throw std::invalid_argument(where);
  // Equal times are allowed, since control keyframes share a neighbouring entry's time.
  if (!keyframes.empty() && keyframes.back().time > time)
    throw std::invalid_argument(where);
  const Pose *pose = keyframe->get_pose();
  // Checked only when both armatures are known; otherwise the first pose fixes the armature below.
  if (pose && armature && pose->get_armature() != armature)
    throw std::invalid_argument(where);
  for (const auto &[name, value] : keyframe->get_uniforms()) {
    // Curves exist for 1 to 4 components; one curve per uniform keeps them in step.
    if (value.size < 1 || value.size > 4)
      throw std::invalid_argument(where);
    // A uniform keeps the size it was first seen with, since its curve has one fixed component
    // count.
    for (const UniformInfo &u : uniforms)
      if (u.name == name && u.size != value.size)
        throw std::invalid_argument(where);
  }

  // The first pose seen fixes the armature when none was set.
  if (pose && !armature)
    armature = pose->get_armature();
  keyframes.push_back(TimedKeyFrame{time, keyframe, control, owned});
  // New uniform names are appended in the order first seen; that order gives their indices and
  // their curves' positions.
  for (const auto &[name, value] : keyframe->get_uniforms()) {
    bool known = false;
    for (const UniformInfo &u : uniforms)
      known = known || u.name == name;
    if (!known)
      uniforms.push_back(UniformInfo{name, value.size});
  }
}

void Animation::add_keyframe(Time::Duration time, const KeyFrame *keyframe, bool owned, float start_slope,
                             float end_slope) {
  // With no previous keyframe there is no segment to shape, so the slopes are ignored.
  if (keyframes.empty())
    return add_keyframe(time, keyframe, false, owned);
  // A segment already shaped by explicit control keyframes can't also take derived ones.
  if (keyframes.back().control)
    throw invalid_operation("Animation::add_keyframe");

  const KeyFrame &from = *keyframes.back().keyframe;
  const Transform &a = from.get_transform();
  const Transform &b = keyframe->get_transform();
  // The two controls lie at fractions start_slope/3 and 1 - end_slope/3 of the way from the
  // previous keyframe to the new one. With both slopes 1 that is 1/3 and 2/3, so a value going
  // from 0 to 3 gets controls 1 and 2 and keeps a straight course. Slopes of 0 give 0 and 1,
  // putting each control on an end.
  for (const float f : {start_slope / 3, 1 - end_slope / 3}) {
    auto mix = [f](float x, float y) { return x * (1 - f) + y * f; };
    auto mix3 = [&](const Transform::Vector3 &x, const Transform::Vector3 &y) {
      return Transform::Vector3(mix(x.x, y.x), mix(x.y, y.y), mix(x.z, y.z));
    };
    auto mix_angle = [&](Transform::Angle x, Transform::Angle y) {
      return Transform::Angle::of_radians(mix(x.radians(), y.radians()));
    };
    Transform t;
    t.set_position(mix3(a.get_position(), b.get_position()));
    t.set_euler(mix_angle(a.get_euler().x, b.get_euler().x), mix_angle(a.get_euler().y, b.get_euler().y),
                mix_angle(a.get_euler().z, b.get_euler().z));
    t.set_scale(mix3(a.get_scale(), b.get_scale()));
    auto middle = std::make_unique<KeyFrame>();
    middle->set_transform(t);
    // Only uniforms present in both keyframes get a blended value; all four slots are mixed
    // whatever the size.
    for (const auto &[name, value] : keyframe->get_uniforms()) {
      auto i = from.get_uniforms().find(name);
      if (i == from.get_uniforms().end())
        continue;
      KeyFrame::AnimatedUniform u(value.size, 0);
      for (unsigned k = 0; k < 4; ++k)
        u.values[k] = mix(i->second.values[k], value.values[k]);
      middle->set_uniform(name, u);
    }
    // Released only after the add has taken ownership, so a throw from the checks still deletes
    // the keyframe.
    add_keyframe(time, middle.get(), true, true);
    middle.release();
  }
  // Both controls carry the new keyframe's time; the keyframe itself then ends the segment.
  add_keyframe(time, keyframe, false, owned);
}

Time::Duration Animation::get_duration() const { return keyframes.empty() ? 0 : keyframes.back().time; }

const std::string &Animation::get_uniform_name(unsigned index) const {
  if (index >= uniforms.size())
    throw std::out_of_range("Animation::get_uniform_name");
  return uniforms[index].name;
}

unsigned Animation::get_uniform_index(const std::string &name) const {
  for (unsigned i = 0; i < uniforms.size(); ++i)
    if (uniforms[i].name == name)
      return i;
  throw key_error(name);
}

// Starting from an empty list keeps n_transform_curves and the uniform indices in line with a
// fresh build.
void Animation::create_curves() {
  curves.clear();
  curves.reserve(6 + uniforms.size());
  n_transform_curves = 0;
  try {
    create_all_curves();
  } catch (...) {
    // No half-built list that the iterator would read with the wrong curves.
    curves.clear();
    n_transform_curves = 0;
    throw;
  }
}

// Transform curves are created and counted first, so every index from n_transform_curves on is a
// uniform curve, in the order of uniforms.
void Animation::create_all_curves() {
  create_transform_curves(TARGET_POSITION, Transform::POSITION);
  create_transform_curves(TARGET_EULER, Transform::EULER);
  create_transform_curves(TARGET_SCALE, Transform::SCALE);
  n_transform_curves = static_cast<std::uint32_t>(curves.size());

  for (const UniformInfo &u : uniforms) {
    // Copies the uniform's first value.size components; a keyframe without the uniform is skipped
    // for this curve.
    auto read = [&u](const KeyFrame &k, auto &value) {
      auto i = k.get_uniforms().find(u.name);
      if (i == k.get_uniforms().end())
        return false;
      for (unsigned c = 0; c < value.size; ++c)
        value[c] = i->second.values[c];
      return true;
    };
    // Sizes were checked to be 1 to 4 when the uniform was added, so one case matches. keep_empty
    // gives each uniform a curve even without points, keeping it at n_transform_curves plus the
    // uniform's index.
    switch (u.size) {
    case 1: create_curve<1>(TARGET_UNIFORM, -1, read, true); break;
    case 2: create_curve<2>(TARGET_UNIFORM, -1, read, true); break;
    case 3: create_curve<3>(TARGET_UNIFORM, -1, read, true); break;
    case 4: create_curve<4>(TARGET_UNIFORM, -1, read, true); break;
    }
  }
}

void Animation::create_transform_curves(CurveTarget target, std::uint32_t mask) {
  auto part = [target](const Transform &t) {
    return target == TARGET_POSITION ? widen(t.get_position())
         : target == TARGET_EULER    ? euler_of(t)
                                     : widen(t.get_scale());
  };
  // all ends as the bits every keyframe sets and any as the bits some keyframe sets; all starts at
  // mask, so it never holds bits outside the part.
  std::uint32_t all = mask, any = 0;
  for (const TimedKeyFrame &k : keyframes) {
    all &= k.keyframe->get_transform().get_mask();
    any |= k.keyframe->get_transform().get_mask();
  }
  // A part that no keyframe sets gets no curve, and neither does an animation without
  // entries: a curve without points would give 0, a scale that makes things vanish.
  if (keyframes.empty() || !(mask & any))
    return;
  // Every keyframe sets the whole part, so one three-component curve covers it.
  if (all == mask) {
    create_curve<3>(target, -1, [&](const KeyFrame &k, LinAl::Vector<double, 3> &value) {
      value = part(k.get_transform());
      return true;
    }, false);
    return;
  }
  // The part's x bit; y and z follow it.
  const std::uint32_t lowest = mask & ~(mask << 1);
  // Otherwise there is one single-axis curve for each axis some keyframe sets, z first. For a mask
  // such as 0b111000, lowest is 0b001000, and axes 2, 1 and 0 test 0b100000, 0b010000 and
  // 0b001000.
  for (int axis = 2; axis >= 0; --axis) {
    const std::uint32_t bit = lowest << axis;
    if (!(any & bit))
      continue;
    create_curve<1>(target, axis, [&](const KeyFrame &k, LinAl::Vector<double, 1> &value) {
      const Transform &t = k.get_transform();
      // Keyframes that don't set this axis are skipped, so the axis runs between those that do.
      if (!(t.get_mask() & bit))
        return false;
      value[0] = part(t)[axis];
      return true;
    }, false);
  }
}

template <unsigned N, typename Reader>
void Animation::create_curve(CurveTarget target, int component, Reader read, bool keep_empty) {
  using ControlPoint = typename ValueCurve<N>::ControlPoint;
  using Value = LinAl::Vector<double, N>;
  // Points are laid out as the first value, then for each segment two control points and the next
  // value: P0 c c P1 c c P2. Entries the reader rejects are skipped.
  std::vector<ControlPoint> points;
  unsigned pending = 0;
  for (const TimedKeyFrame &k : keyframes) {
    // Control keyframes before this curve's first readable value have no segment start, so they
    // are dropped.
    if (k.control && points.empty())
      continue;
    Value value;
    if (!read(*k.keyframe, value))
      continue;
    const double t = to_seconds(k.time);
    if (k.control) {
      // A segment takes at most two control points. An ordinary keyframe the reader rejects
      // doesn't reset the count, so its controls carry over to the next readable one.
      if (++pending > 2)
        throw std::logic_error("too many control keyframes");
      points.push_back(ControlPoint{t, value});
      continue;
    }
    // With one control point the quadratic segment is raised to a cubic one. With p0 = 0, control
    // 3 and value 6, the controls become 2 and 4. The first keeps the control keyframe's time and
    // the second takes the value's.
    if (pending == 1) {
      ControlPoint &q = points.back();
      const Value p0 = points[points.size() - 2].value;
      const Value q_value = q.value;
      q.value = (p0 + q_value * 2.0) / 3.0;
      points.push_back(ControlPoint{t, (q_value * 2.0 + value) / 3.0});
    } else if (pending == 0 && !points.empty()) {
      const ControlPoint p0 = points.back();
      points.push_back(ControlPoint{p0.time, (p0.value * 2.0 + value) / 3.0});
      points.push_back(ControlPoint{t, (p0.value + value * 2.0) / 3.0});
    }
    pending = 0;
    points.push_back(ControlPoint{t, value});
  }
  // Control points after the last value have no segment end and are dropped.
  points.resize(points.size() - pending);
  if (points.empty() && !keep_empty)
    return;
  // A single value becomes a constant segment lasting one second, so the curve always has a whole
  // segment to evaluate.
  if (points.size() == 1) {
    const ControlPoint p = points[0];
    const ControlPoint later{p.time + 1, p.value};
    points = {p, p, later, later};
  }
  curves.push_back(std::make_unique<ValueCurve<N>>(target, component, points));
}

// reported starts at the lowest duration, so events at time 0 are reported by the first dispatch.
Animation::Iterator::Iterator(const Animation &a)
    : animation(&a), reported(std::numeric_limits<Time::Duration>::min()) {}

Animation::Iterator &Animation::Iterator::operator+=(Time::Duration step) {
  const Time::Duration duration = animation->get_duration();
  if (duration == 0)
    return *this;
  // For example, a duration of 2 s, elapsed 1.5 s and a step of 3 s give 4.5, then 2.5 and finally
  // 0.5 after two wraps.
  elapsed += step;
  if (animation->looping) {
    while (elapsed >= duration) {
      elapsed -= duration;
      ++wraps;
    }
  } else if (elapsed >= duration) {
    end = true;
    // Clamped so the last matrix is the end state and events up to the duration get reported.
    elapsed = duration;
  }
  return *this;
}

void Animation::Iterator::dispatch_events(AnimationEventObserver &observer) {
  const Time::Duration start_of_pass = std::numeric_limits<Time::Duration>::min();
  // Continuing the example, wraps 2 with reported at 1.5 s reports the events in (1.5, 2], one
  // full pass, then those up to 0.5 s of the new pass.
  if (wraps) {
    const Time::Duration duration = animation->get_duration();
    dispatch_range(observer, reported, duration);
    // Passes skipped whole by one long step.
    for (unsigned i = 1; i < wraps; ++i)
      dispatch_range(observer, start_of_pass, duration);
    reported = start_of_pass;
    wraps = 0;
  }
  dispatch_range(observer, reported, elapsed);
  reported = elapsed;
}

void Animation::Iterator::dispatch_range(AnimationEventObserver &observer, Time::Duration after,
                                         Time::Duration up_to) const {
  // Scans every event on each call, in the order they were added; no placeable is known here, so
  // null is passed.
  for (const Event &e : animation->events)
    if (e.time > after && e.time <= up_to)
      observer.on_event(nullptr, e.name, e.value);
}

float Animation::Iterator::seconds() const { return to_seconds(elapsed); }

Matrix Animation::Iterator::get_matrix() const {
  // Transform curves are applied in creation order onto a default-constructed matrix; with none,
  // that matrix is returned unchanged.
  Matrix m;
  const float t = seconds();
  for (std::uint32_t i = 0; i < animation->n_transform_curves; ++i)
    animation->curves[i]->apply(t, m);
  return m;
}

KeyFrame::AnimatedUniform Animation::Iterator::get_uniform(unsigned index) const {
  if (index >= animation->uniforms.size())
    throw std::out_of_range("Animation::Iterator::get_uniform");
  // Values start at 0 and stay so when the curve list is shorter, as after add_control_keyframe
  // registers a uniform before a rebuild or after a failed create_curves.
  KeyFrame::AnimatedUniform u(animation->uniforms[index].size, 0);
  const std::size_t curve = animation->n_transform_curves + index;
  if (curve < animation->curves.size())
    animation->curves[curve]->apply(seconds(), u);
  return u;
}

Matrix Animation::Iterator::get_pose_matrix(unsigned link) const {
  if (!animation->armature)
    throw invalid_operation("Animation::Iterator::get_pose_matrix");
  if (link > animation->armature->get_max_link_index())
    throw std::out_of_range("Animation::Iterator::get_pose_matrix");
  throw std::logic_error("pose animations are currently unimplemented");
}

}  // namespace Qel::GL
