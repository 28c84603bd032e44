/*
 * Makes the view's render target with the given size and frame format.
 */
#include "gl/render/offscreen_view.h"

namespace Qel::GL {

OffscreenView::OffscreenView(unsigned width, unsigned height, const FrameFormat &format):
  target(width, height, format)
{ }

}  // namespace Qel::GL
