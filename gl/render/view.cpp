#include "gl/render/view.h"

#include "gl/core/framebuffer.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"

namespace Qel::GL {

View::View() = default;

View::View(View &&other) noexcept:
  camera(other.camera),
  content(other.content),
  renderer(std::move(other.renderer))
{ }

View::~View() = default;

unsigned View::get_width() const { return get_target().get_width(); }

unsigned View::get_height() const { return get_target().get_height(); }

void View::set_camera(Camera *c) {
  camera = c;
  update_camera_aspect(get_width(), get_height());
}

void View::update_camera_aspect(unsigned width, unsigned height) {
  // A size of 0 would give an infinite or undefined aspect ratio.
  if (camera && width && height)
    camera->set_aspect_ratio(static_cast<float>(width) / static_cast<float>(height));
}

void View::render() {
  if (!renderer)
    renderer = std::make_unique<Renderer>();
  renderer->begin();
  try {
    render_to(*renderer);
  } catch (...) {
    // render_to has popped its state, so the frame can end and the next one begin.
    renderer->end();
    throw;
  }
  renderer->end();
}

void View::render_to(Renderer &r) {
  Renderer::Push push(r);
  r.set_framebuffer(&get_target());
  if (!content)
    return;
  if (camera)
    r.set_camera(camera);
  content->setup_frame(r);
  content->render(r, Tag());
  content->finish_frame();
}

}  // namespace Qel::GL
