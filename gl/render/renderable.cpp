/*
 * Gives the abstract drawable base its default destructor, defined out of line.
 */
#include "gl/render/renderable.h"

namespace Qel::GL {

Renderable::~Renderable() = default;

}  // namespace Qel::GL
