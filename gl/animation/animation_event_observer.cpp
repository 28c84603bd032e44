/*
 * Defaults: a virtual destructor and an on_event that ignores each event.
 */
#include "gl/animation/animation_event_observer.h"

namespace Qel::GL {

AnimationEventObserver::~AnimationEventObserver() = default;

void AnimationEventObserver::on_event(Placeable *, const std::string &, const Variant &) {}

}  // namespace Qel::GL
