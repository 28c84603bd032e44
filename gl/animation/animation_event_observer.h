#ifndef QEL_GL_ANIMATION_ANIMATION_EVENT_OBSERVER_H
#define QEL_GL_ANIMATION_ANIMATION_EVENT_OBSERVER_H

#include "core/variant.h"

#include <string>

namespace Qel::GL {

class Placeable;

// Receives the named events an animation passes while it plays.
class AnimationEventObserver {
public:
  virtual ~AnimationEventObserver();

  // The placeable the animation moves, or null; the event's name and value (empty, an int,
  // a float or a vector of 2 to 4 floats).
  virtual void on_event(Placeable *placeable, const std::string &name, const Variant &value);
};

}  // namespace Qel::GL

#endif
