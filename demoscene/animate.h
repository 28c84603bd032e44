#ifndef QEL_DEMOSCENE_ANIMATE_H
#define QEL_DEMOSCENE_ANIMATE_H

#include "demoscene/action.h"

namespace Qel::GL {
class AnimatedObject;
class Animation;
class AnimationPlayer;
class Placeable;
}  // namespace Qel::GL

namespace Qel::DemoScene {

// The timeline's "animate": plays an animation on a thing from the action's start and stops
// it at its end. A looping animation runs at one second per beat; any other is sped up or
// slowed down to last exactly the action's interval.
class Animate : public Action {
public:
  class Loader;

  Animate() = default;
  // Plays on the placeable itself, even if it is an animated object.
  Animate(GL::Placeable &target, const GL::Animation &animation, GL::AnimationPlayer &player, bool stacked);

  // std::logic_error "null target", "null animation" or "null player".
  void validate() const override;
  void start(float start_beat, float length) override;
  void end(float end_beat) override;

private:
  GL::Placeable *target = nullptr;
  // The target, when it is an animated object whose uniforms the player drives too.
  GL::AnimatedObject *animated_target = nullptr;
  const GL::Animation *animation = nullptr;
  // Added on top of what plays on the target, instead of replacing it.
  bool stacked = false;
  GL::AnimationPlayer *player = nullptr;
};

// "animation" names a resource, "target" a thing of the demo; "stacked" true adds the
// animation on top.
class Animate::Loader : public DataFile::DerivedObjectLoader<Animate, Action::Loader> {
public:
  Loader(Animate &animate, Demo &demo);

protected:
  void init_actions() override;

private:
  void set_animation(const std::string &name);
  void set_stacked(bool stacked);
  void set_target(const std::string &name);
};

}  // namespace Qel::DemoScene

#endif
