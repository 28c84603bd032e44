#ifndef QEL_DEMOSCENE_INTERPOLATION_ACTION_H
#define QEL_DEMOSCENE_INTERPOLATION_ACTION_H

#include "demoscene/action.h"

#include <cstdint>

namespace Qel::DemoScene {

// An action that follows its progress through the running interval as a value from 0 to 1:
// 0 at the start, rising while it runs, exactly 1 at the last tick and again at the end.
// interpolate also gets the value's change since the previous call.
class InterpolationAction : public Action {
public:
  // Any value other than SMOOTH is linear.
  enum Mode : std::int32_t { LINEAR = 0, SMOOTH = 1 };

  explicit InterpolationAction(Mode mode) : mode(mode) {}

  void start(float start_beat, float length) override;
  void tick(float beat, float delta) override;
  void end(float end_beat) override;
  virtual void interpolate(float value, float delta);

protected:
  Mode mode;
  // The interval of the latest start.
  float start_beat = 0;
  float length = 0;
};

}  // namespace Qel::DemoScene

#endif
