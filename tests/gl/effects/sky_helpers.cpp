/*
 * Builds the off-screen colour and depth target the sky tests draw into and reads its colour back
 * as bytes, points a camera at the horizon, and runs one whole frame of a renderable. draw_frame
 * binds the target, camera and depth test before clearing, then calls setup_frame, render and
 * finish_frame in that order within one renderer begin and end.
 */
#include "tests/gl/effects/sky_helpers.h"

#include "gl/backends/opengl/extensions.h"
#include "gl/core/depth_test.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"


namespace GL = Qel::GL;

namespace QelTest {

SkyTarget::SkyTarget(unsigned w, unsigned h)
    : framebuffer((GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT)), width(w), height(h) {
  color.storage(GL::RGBA8, w, h, 1);
  depth.storage(GL::DEPTH_COMPONENT32F, w, h, 1);
  framebuffer.attach(GL::COLOR_ATTACHMENT, color);
  framebuffer.attach(GL::DEPTH_ATTACHMENT, depth);
}

std::vector<Pixel> SkyTarget::read_color() const {
  std::vector<Pixel> pixels(width * height);
  // The size argument is in bytes, four per Pixel: 64 x 64 pixels give 16384.
  GL::glGetTextureImage(color.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                        pixels.data());
  return pixels;
}

void look_at_horizon(GL::Camera &camera) {
  camera.set_aspect_ratio(1);
  camera.set_field_of_view(GL::Camera::Angle::of_degrees(90));
  camera.set_position(GL::Camera::Vector3(0, 0, 0));
  camera.set_up_direction(GL::Camera::Vector3(0, 0, 1));
  camera.set_look_direction(GL::Camera::Vector3(1, 0, 0));
}

void draw_frame(GL::Renderer &renderer, SkyTarget &target, const GL::Camera &camera, GL::Renderable &renderable,
                GL::Tag tag) {
  static const GL::DepthTest lequal(GL::LEQUAL, true);
  const GL::ClearValue clear[] = {GL::ClearValue(GL::Color(0, 0, 0, 1)), GL::ClearValue(1.0f, 0)};
  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  renderer.set_camera(&camera);
  renderer.set_depth_test(&lequal);
  renderer.clear(clear);
  renderable.setup_frame(renderer);
  renderable.render(renderer, tag);
  renderable.finish_frame();
  renderer.end();
}

}  // namespace QelTest
