#ifndef QEL_GL_RENDER_OFFSCREEN_VIEW_H
#define QEL_GL_RENDER_OFFSCREEN_VIEW_H

#include "gl/render/render_target.h"
#include "gl/render/view.h"

namespace Qel::GL {

// A view drawing into a render target of its own, whose textures other code samples.
class OffscreenView: public View {
public:
  // Errors of the render target pass through.
  OffscreenView(unsigned width, unsigned height, const FrameFormat &format);

  const Framebuffer &get_target() const override { return target.get_framebuffer(); }
  RenderTarget &get_render_target() { return target; }
  const RenderTarget &get_render_target() const { return target; }

private:
  RenderTarget target;
};

}  // namespace Qel::GL

#endif
