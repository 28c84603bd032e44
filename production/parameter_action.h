#ifndef QEL_PRODUCTION_PARAMETER_ACTION_H
#define QEL_PRODUCTION_PARAMETER_ACTION_H

#include "datafile/loader_actions.h"
#include "demoscene/demo.h"
#include "demoscene/interpolation_action.h"
#include "math/angle.h"
#include "math/vector.h"

#include <stdexcept>
#include <string>
#include <type_traits>

// Moves one member of an effect from the value it has at the start to end_value along a
// smoothstep: how the timeline steers speeds, radii and amplitudes. The member is read
// only at the start, so actions on one member chain where the previous one left it. T is
// float, an angle or a 2-vector.
template <typename Effect, typename T, T Effect::*member>
class ParameterAction : public Qel::DemoScene::InterpolationAction {
public:
  class Loader;

  ParameterAction() : InterpolationAction(SMOOTH) {}

  // std::logic_error "no target".
  void validate() const override {
    if (!target)
      throw std::logic_error("no target");
  }
  void start(float start_beat, float length) override {
    start_value = target->*member;
    InterpolationAction::start(start_beat, length);
  }
  void interpolate(float value, float) override { target->*member = mix(start_value, end_value, value); }

  Effect *target = nullptr;
  T start_value{};
  T end_value{};

private:
  static float mix(float from, float to, float x) { return (1 - x) * from + x * to; }
  static Qel::Geometry::Angle<float> mix(const Qel::Geometry::Angle<float> &from,
                                         const Qel::Geometry::Angle<float> &to, float x) {
    return Qel::Geometry::Angle<float>::of_radians(mix(from.radians(), to.radians(), x));
  }
  static Qel::LinAl::Vector<float, 2> mix(const Qel::LinAl::Vector<float, 2> &from,
                                          const Qel::LinAl::Vector<float, 2> &to, float x) {
    return Qel::LinAl::Vector<float, 2>(mix(from.x, to.x, x), mix(from.y, to.y, x));
  }
};

// "target" naming the demo's thing, which must be an Effect *, and "end_value": one
// number, in degrees for an angle, or two for a vector.
template <typename Effect, typename T, T Effect::*member>
class ParameterAction<Effect, T, member>::Loader
    : public Qel::DataFile::DerivedObjectLoader<ParameterAction<Effect, T, member>, Qel::DemoScene::Action::Loader> {
public:
  Loader(ParameterAction &action, Qel::DemoScene::Demo &demo) : Loader::DerivedObjectLoader(action, demo) {
    this->set_actions(this->template shared_actions<Loader>());
  }

protected:
  void init_actions() override {
    using namespace Qel::DataFile;
    this->add_keyword("target", new LoaderFunc1<Loader, const std::string &>(&Loader::set_target));
    if constexpr (std::is_same_v<T, Qel::LinAl::Vector<float, 2>>)
      this->add_keyword("end_value", new LoaderFuncN<Loader, float, float>(&Loader::set_end_vector));
    else
      this->add_keyword("end_value", new LoaderFunc1<Loader, float>(&Loader::set_end_value));
  }

private:
  void set_target(const std::string &name) { this->obj.target = this->demo.template get_thing<Effect>(name); }
  void set_end_value(float value) {
    if constexpr (std::is_same_v<T, Qel::Geometry::Angle<float>>)
      this->obj.end_value = Qel::Geometry::Angle<float>::of_degrees(value);
    else if constexpr (std::is_same_v<T, float>)
      this->obj.end_value = value;
  }
  void set_end_vector(float x, float y) {
    if constexpr (std::is_same_v<T, Qel::LinAl::Vector<float, 2>>)
      this->obj.end_value = T(x, y);
  }
};

#endif
