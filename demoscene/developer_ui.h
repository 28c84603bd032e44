#ifndef QEL_DEMOSCENE_DEVELOPER_UI_H
#define QEL_DEMOSCENE_DEVELOPER_UI_H

#include "gl/materials/technique.h"
#include "gl/render/camera.h"
#include "gl/render/object.h"
#include "gl/render/object_instance.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/renderable.h"
#include "gl/render/text.h"
#include "strings/utf8.h"

#include <string>

namespace Qel::GL {
class Mesh;
class Sampler;
}  // namespace Qel::GL

namespace Qel::DemoScene {

class Resources;

// The developer overlay: the demo draws into an off-screen view of the window's size,
// which the overlay shows on a window-sized quad in the window's view, with the bar and
// beat written in the top left corner. Sizes are fixed at construction; the overlay does
// not follow a resized window.
class DeveloperUI : public GL::Renderable {
public:
  // Takes over the target's camera and content. key_error with the name for a missing
  // "ui_quad.mesh", "linear_clamp.samp" or "ui.glsl.shader"; std::runtime_error "no ui
  // font" or "no ui text technique" without the collection's UI assets.
  DeveloperUI(GL::View &target, Resources &resources);
  ~DeveloperUI() override;

  // The view for the demo to render into.
  GL::View &get_view() { return view; }

  // Shows the position: the bar, then the beat within it, both counting from 0.
  void update(float beat);
  // "bar / beat" of the beat truncated towards zero: 13.7 gives "3 / 1", -1.5 "0 / -1".
  static std::string position_text(float beat);

  // Renders the demo's picture into the off-screen view.
  void setup_frame(GL::Renderer &renderer) override;
  void render(GL::Renderer &renderer, GL::Tag tag) const override;

private:
  GL::View *target;
  GL::OffscreenView view;
  GL::Camera camera;
  const GL::Mesh *mesh;
  const GL::Sampler *sampler;
  GL::Technique technique;
  GL::Object object;
  GL::ObjectInstance instance;
  GL::Text text;
  std::string shown;
  StringCodec::Utf8::Decoder decoder;
};

}  // namespace Qel::DemoScene

#endif
