/*
 * Builds and plays the timeline's animate action. The loader resolves the animation from the
 * demo's resources and the target from its things, and it takes the player from the demo. start
 * hands the animation to that player with a speed derived from the interval, and end stops it on
 * the target. When the target is also an animated object, start plays on that view of it.
 */
#include "demoscene/animate.h"

#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "demoscene/demo.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_player.h"
#include "gl/render/animated_object.h"

#include <stdexcept>

namespace Qel::DemoScene {

Animate::Animate(GL::Placeable &target, const GL::Animation &animation, GL::AnimationPlayer &player, bool stacked)
    : target(&target), animation(&animation), stacked(stacked), player(&player) {}

void Animate::validate() const {
  if (!target)
    throw std::logic_error("null target");
  if (!animation)
    throw std::logic_error("null animation");
  if (!player)
    throw std::logic_error("null player");
}

// Durations are in microseconds, so a 4000000 µs animation over a 2-beat interval gets speed 4 / 2
// = 2. A looping animation, or a zero length, keeps speed 1.
void Animate::start(float, float length) {
  float speed = 1;
  // The demo plays one second of animation per beat.
  if (!animation->is_looping() && length != 0)
    speed = static_cast<float>(static_cast<double>(animation->get_duration()) / 1000000.0 / length);
  // Only the loader's set_target sets animated_target; the constructor leaves it null, so a
  // directly built Animate plays on the placeable.
  if (animated_target) {
    if (stacked)
      player->play_stacked(*animated_target, *animation, speed);
    else
      player->play(*animated_target, *animation, speed);
  } else if (stacked) {
    player->play_stacked(*target, *animation, speed);
  } else {
    player->play(*target, *animation, speed);
  }
}

void Animate::end(float) { player->stop(*target, *animation); }

Animate::Loader::Loader(Animate &animate, Demo &demo) : DerivedObjectLoader(animate, demo) {
  // The player comes from the demo, so a loaded Animate needs no keyword for it and passes that
  // check in validate.
  animate.player = &demo.get_animation_player();
  set_actions(shared_actions<Loader>());
}

void Animate::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  add_keyword("animation", new LoaderFunc1<L, const std::string &>(&L::set_animation));
  add_keyword("stacked", new LoaderFunc1<L, bool>(&L::set_stacked));
  add_keyword("target", new LoaderFunc1<L, const std::string &>(&L::set_target));
}

void Animate::Loader::set_animation(const std::string &name) {
  obj.animation = &demo.get_resources().get<GL::Animation>(name);
}

void Animate::Loader::set_stacked(bool stacked) { obj.stacked = stacked; }

void Animate::Loader::set_target(const std::string &name) {
  // get_thing throws type_mismatch unless the thing was stored exactly as a GL::Placeable *. The
  // cast then gives null for anything that is not an animated object.
  obj.target = demo.get_thing<GL::Placeable>(name);
  obj.animated_target = dynamic_cast<GL::AnimatedObject *>(obj.target);
}

}  // namespace Qel::DemoScene
