/*
 * Empty default bodies, so a derived action overrides only the timeline events it needs.
 */
#include "demoscene/action.h"

namespace Qel::DemoScene {

Action::~Action() = default;

void Action::start(float, float) {}

void Action::beat(int) {}

void Action::tick(float, float) {}

void Action::end(float) {}

}  // namespace Qel::DemoScene
