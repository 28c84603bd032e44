#ifndef QEL_GL_RENDER_VIEW_H
#define QEL_GL_RENDER_VIEW_H

#include <memory>
#include "core/noncopyable.h"

namespace Qel::GL {

class Camera;
class Framebuffer;
class Renderable;
class Renderer;

// Where a frame is drawn: a view owns a renderer, points at a camera and at one content
// renderable (usually a render sequence), and renders the content into its target
// framebuffer. Nothing here clears the target; that belongs to the content.
class View: public NonCopyable {
public:
  // Takes over the camera, the content and the renderer.
  View(View &&other) noexcept;
  ~View() override;

  // The size of the target framebuffer.
  virtual unsigned get_width() const;
  virtual unsigned get_height() const;

  // Not owned; may be null. A camera gets this view's aspect ratio, except while a size
  // is 0.
  void set_camera(Camera *camera);
  // Not owned; may be null, which draws nothing.
  void set_content(Renderable *content) { this->content = content; }
  Camera *get_camera() const { return camera; }
  Renderable *get_content() const { return content; }
  // Null until the first render.
  Renderer *get_renderer() const { return renderer.get(); }

  // One frame with the view's own renderer, made on first use. A failure of the content
  // leaves after the frame has ended, so the next frame renders.
  virtual void render();
  // Draws the content through a renderer inside its current frame, with this view's
  // target and camera, in a state of its own.
  virtual void render_to(Renderer &renderer);
  virtual const Framebuffer &get_target() const = 0;

protected:
  View();

  // Gives the camera, if any, the aspect ratio of the size, unless a size is 0.
  void update_camera_aspect(unsigned width, unsigned height);

private:
  Camera *camera = nullptr;
  Renderable *content = nullptr;
  std::unique_ptr<Renderer> renderer;
};

}  // namespace Qel::GL

#endif
