#ifndef QEL_GL_ANIMATION_ANIMATION_H
#define QEL_GL_ANIMATION_ANIMATION_H

#include "core/time.h"
#include "core/variant.h"
#include "datafile/collection.h"
#include "datafile/object_loader.h"
#include "gl/animation/keyframe.h"
#include "gl/core/matrix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qel::GL {

class AnimationEventObserver;
class Armature;

// A keyframed animation: timed keyframes, some of them control keyframes that only shape
// the segment between two ordinary ones, named events, a looping flag and an optional
// armature. Curves are built from the keyframes for the transform parts they set and for
// every uniform they carry; an Iterator plays them.
class Animation {
public:
  class Curve;
  template <unsigned N>
  class ValueCurve;
  class Iterator;
  class Loader;

  enum CurveTarget { TARGET_POSITION, TARGET_EULER, TARGET_SCALE, TARGET_UNIFORM };

  struct TimedKeyFrame {
    Time::Duration time;
    const KeyFrame *keyframe;
    // Shapes the segment it lies in instead of ending it.
    bool control;
    bool owned;
  };
  struct Event {
    Time::Duration time;
    std::string name;
    Variant value;
  };
  struct UniformInfo {
    std::string name;
    std::uint32_t size;
  };

  Animation();
  ~Animation();
  Animation(const Animation &) = delete;
  Animation &operator=(const Animation &) = delete;

  // invalid_operation "Animation::set_armature" for another armature once keyframes exist.
  void set_armature(const Armature *armature);
  const Armature *get_armature() const { return armature; }
  void set_looping(bool l) { looping = l; }
  bool is_looping() const { return looping; }

  // Each adds an ordinary keyframe and rebuilds the curves. The first must be at time 0,
  // later ones not before the last; a pose must be of the animation's armature and a
  // uniform keep its component count (1 to 4): std::invalid_argument
  // "Animation::add_keyframe" otherwise, with the animation unchanged.
  void add_keyframe(Time::Duration time, const KeyFrame &keyframe);
  // Takes ownership on success only.
  void add_keyframe_owned(Time::Duration time, const KeyFrame *keyframe);
  // The slope forms scale the segment's average rate at its ends (1 keeps it straight, 0
  // eases in or out) through two derived control keyframes.
  void add_keyframe(Time::Duration time, const KeyFrame &keyframe, float slope);
  void add_keyframe(Time::Duration time, const KeyFrame &keyframe, float start_slope, float end_slope);
  // At the last entry's time; the curves are rebuilt by the next add_keyframe or
  // create_curves. invalid_operation "Animation::add_control_keyframe" (or ..._owned)
  // without entries.
  void add_control_keyframe(const KeyFrame &keyframe);
  void add_control_keyframe_owned(const KeyFrame *keyframe);
  // Events keep the order they are added in, whatever their times.
  void add_event(Time::Duration time, const std::string &name, const Variant &value = Variant());

  // The last entry's time; 0 without entries.
  Time::Duration get_duration() const;
  const std::vector<TimedKeyFrame> &get_keyframes() const { return keyframes; }
  const std::vector<Event> &get_events() const { return events; }
  // The curves after create_curves: the transform curves first, then one per uniform.
  unsigned get_n_curves() const { return static_cast<unsigned>(curves.size()); }
  unsigned get_n_transform_curves() const { return n_transform_curves; }
  const Curve &get_curve(unsigned index) const { return *curves.at(index); }
  unsigned get_n_uniforms() const { return static_cast<unsigned>(uniforms.size()); }
  // out_of_range "Animation::get_uniform_name" past the count.
  const std::string &get_uniform_name(unsigned index) const;
  // key_error for an unknown name.
  unsigned get_uniform_index(const std::string &name) const;

  // Rebuilds every curve from the entries: the position, Euler and scale parts (one curve
  // for a part every entry sets whole, else one per axis some entry sets, z first), then one
  // per uniform. std::logic_error "too many control keyframes" for a third control
  // keyframe within a segment.
  void create_curves();

private:
  // The step every addition goes through; checks everything before it changes anything.
  void add_keyframe(Time::Duration time, const KeyFrame *keyframe, bool control, bool owned);
  // Adds two control keyframes derived from the slopes, then the keyframe.
  void add_keyframe(Time::Duration time, const KeyFrame *keyframe, bool owned, float start_slope, float end_slope);
  void create_all_curves();
  void create_transform_curves(CurveTarget target, std::uint32_t mask);
  template <unsigned N, typename Reader>
  void create_curve(CurveTarget target, int component, Reader read, bool keep_empty);

  const Armature *armature = nullptr;
  std::vector<TimedKeyFrame> keyframes;
  std::vector<Event> events;
  bool looping = false;
  std::vector<UniformInfo> uniforms;
  std::vector<std::unique_ptr<Curve>> curves;
  std::uint32_t n_transform_curves = 0;
};

// A function of time that drives one part of the transform or one uniform.
class Animation::Curve {
public:
  virtual ~Curve();

  // Multiplies the curve's translation, rotation or scaling at the time onto the matrix
  // from the right.
  virtual void apply(float seconds, Matrix &matrix) const = 0;
  // Writes the component count and values at the time.
  virtual void apply(float seconds, KeyFrame::AnimatedUniform &uniform) const = 0;

  CurveTarget get_target() const { return target; }
  int get_component() const { return component; }

protected:
  Curve(CurveTarget target, int component) : target(target), component(component) {}

  CurveTarget target;
  // -1 for a whole value, else the axis 0 to 2 of a transform part.
  int component;
};

// A playback position: advances by time steps, wraps or stops at the end, reports the
// events it passes and gives the current matrix and uniform values. The animation must
// outlive it. Nothing here allocates.
class Animation::Iterator {
public:
  explicit Iterator(const Animation &animation);

  // A looping animation wraps; another stops at its duration and ends. An animation of
  // duration 0 never moves.
  Iterator &operator+=(Time::Duration step);
  // Reports, in the order they were added, the events reached since the last call; after
  // a wrap first those up to the end of the pass, then those of the new pass.
  void dispatch_events(AnimationEventObserver &observer);

  Matrix get_matrix() const;
  // out_of_range "Animation::Iterator::get_uniform" past the uniform count.
  KeyFrame::AnimatedUniform get_uniform(unsigned index) const;
  // Poses produce no matrices yet: always throws (invalid_operation without an armature,
  // out_of_range for a link past the armature's, else std::logic_error).
  Matrix get_pose_matrix(unsigned link) const;
  bool is_end() const { return end; }
  Time::Duration get_elapsed() const { return elapsed; }

private:
  void dispatch_range(AnimationEventObserver &observer, Time::Duration after, Time::Duration up_to) const;
  float seconds() const;

  const Animation *animation;
  Time::Duration elapsed = 0;
  // Events at or before this time have been reported in the current pass.
  Time::Duration reported;
  // Passes ended since the last dispatch.
  unsigned wraps = 0;
  bool end = false;
};

// ".anim" statements: "keyframe" and "control_keyframe" by name or inline, "interval" in
// seconds, "slopes", "event", "looping" and "armature". The curves are built when loading
// ends.
class Animation::Loader : public DataFile::CollectionObjectLoader<Animation> {
public:
  explicit Loader(Animation &animation, DataFile::Collection *collection = nullptr);
  Loader(Animation &animation, DataFile::Collection &collection);

protected:
  void init_actions() override;
  void finish() override;

private:
  void armature(const std::string &name);
  void control_keyframe(const std::string &name);
  void control_keyframe_inline();
  void event(const std::string &name);
  void event_int(const std::string &name, int value);
  void event_float(const std::string &name, float value);
  void event2(const std::string &name, float x, float y);
  void event3(const std::string &name, float x, float y, float z);
  void event4(const std::string &name, float x, float y, float z, float w);
  void interval(float seconds);
  void keyframe(const std::string &name);
  void keyframe_inline();
  void looping(bool l);
  void slopes(float start, float end);

  void begin_control();
  void load_inline(bool control);
  void add(const KeyFrame *keyframe, bool control, bool owned);

  Time::Duration current_time = 0;
  float start_slope = 1;
  float end_slope = 1;
  // Bit 0: slopes were given for the segment being read; bit 1: its start slope comes
  // from the segment before.
  std::uint32_t slope_state = 0;
};

}  // namespace Qel::GL

#endif
