/*
 * Out-of-line virtual destructor for the placement base class.
 */
#include "gl/render/placeable.h"

namespace Qel::GL {

Placeable::~Placeable() = default;

}  // namespace Qel::GL
