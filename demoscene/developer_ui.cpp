/*
 * Builds the developer overlay. The constructor makes an off-screen view of the window's size and
 * a technique that samples its colour texture onto a quad scaled to the window. It also makes an
 * orthographic camera and a text line, and installs itself as the window's camera and content.
 * Each frame, setup_frame renders the demo into the off-screen view, and render then draws the
 * quad and the text over it. update rebuilds the text only when the bar or beat changes.
 */
#include "demoscene/developer_ui.h"

#include "demoscene/resources.h"
#include "gl/core/frame_format.h"
#include "gl/core/matrix.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/render_method.h"
#include "gl/render/renderer.h"
#include "strings/format.h"

#include <climits>
#include <cmath>

namespace Qel::DemoScene {

namespace {

GL::FrameFormat overlay_format() {
  // A single RGBA8 colour attachment, the one the quad later samples as texture 0.
  return GL::FrameFormat(GL::make_typed_attachment(GL::make_indexed_attachment(GL::COLOR_ATTACHMENT, 4), GL::RGBA8));
}

// The beat truncated towards zero, held within the int range.
int whole_beat(float beat) {
  const float whole = std::trunc(beat);
  // Written as a negated comparison so that NaN also maps to INT_MIN.
  if (!(whole > static_cast<float>(INT_MIN)))
    return INT_MIN;
  // INT_MAX rounds up to 2147483648 as a float, so >= catches that rounded value before the cast.
  if (whole >= static_cast<float>(INT_MAX))
    return INT_MAX;
  return static_cast<int>(whole);
}

// The font is asked for first, so that a collection without UI assets says "no ui font".
GL::Text make_text(const Resources &resources) {
  const GL::Font &font = resources.get_ui_font();
  return GL::Text(font, &resources.get_ui_text_technique(), GL::Tag());
}

}  // namespace

DeveloperUI::DeveloperUI(GL::View &target, Resources &resources)
    : target(&target),
      view(target.get_width(), target.get_height(), overlay_format()),
      mesh(&resources.get<GL::Mesh>("ui_quad.mesh")),
      sampler(&resources.get<GL::Sampler>("linear_clamp.samp")),
      object(mesh, &technique),
      instance(object),
      text(make_text(resources)) {
  GL::RenderMethod &method = technique.add_method(GL::Tag());
  method.set_shader_program(&resources.get<GL::Program>("ui.glsl.shader"), nullptr);
  method.set_texture("image", &view.get_render_target().get_target_texture(0u), sampler);
  const float width = static_cast<float>(target.get_width());
  const float height = static_cast<float>(target.get_height());
  camera.set_orthographic(width, height);
  // Centring the camera on half the window's size makes view coordinates run from 0 to the
  // window's width and height.
  camera.set_position({width / 2, height / 2, 0.0f});
  camera.set_depth_clip(-1.0f, 1.0f);
  target.set_camera(&camera);
  target.set_content(this);
  instance.set_matrix(GL::Matrix::scaling({width, height, 1.0f}));
  text.set_matrix(GL::Matrix::translation({10.0f, height - 30.0f, 0.0f}) * GL::Matrix::scaling({20.0f, 20.0f, 20.0f}));
}

DeveloperUI::~DeveloperUI() {
  // Each link is released only while it still points at this overlay, so a camera or content set
  // later is kept.
  if (target->get_content() == this)
    target->set_content(nullptr);
  if (target->get_camera() == &camera)
    target->set_camera(nullptr);
}

void DeveloperUI::update(float beat) {
  std::string position = position_text(beat);
  // The text's mesh is rebuilt only when the position changes.
  if (position == shown)
    return;
  text.set_text(position, decoder);
  shown = std::move(position);
}

std::string DeveloperUI::position_text(float beat) {
  const int whole = whole_beat(beat);
  // Integer / and % truncate towards zero, which is why a negative beat gives a negative
  // remainder.
  return format("%d / %d", whole / 4, whole % 4);
}

void DeveloperUI::setup_frame(GL::Renderer &renderer) { view.render_to(renderer); }

void DeveloperUI::render(GL::Renderer &renderer, GL::Tag tag) const {
  GL::Renderer::Push push(renderer);
  instance.render(renderer, tag);
  text.render(renderer, tag);
}

}  // namespace Qel::DemoScene
