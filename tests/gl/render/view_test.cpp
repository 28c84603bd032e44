// Views: the renderer they make, what they hand their content, offscreen and window
// targets, the camera's aspect ratio, and a failing frame followed by a good one.
#include <gtest/gtest.h>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "gl/core/device.h"
#include "gl/render/camera.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/sequence.h"
#include "gl/render/window_view.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/render/sequence_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/subprocess.h"

namespace {
namespace view_test {

namespace GL = Qel::GL;
namespace Graphics = Qel::Graphics;
using QelTest::Pixel;
using QelTest::read_pixels;
using QelTest::RecordingRenderable;

namespace {

// Gives the tests the window and display of the current device's context: the window backs a
// window view, and the display is ticked so that resize events reach it.
class ViewTest: public QelTest::RendererTest {
protected:
  Graphics::Window &device_window() { return GL::Device::get_current().get_context().get_window(); }
  Graphics::Display &display() { return GL::Device::get_current().get_context().get_display(); }
};

// A color attachment plus a depth attachment, joined with the format's comma operator; every
// offscreen view and the sequence in these tests use it.
const GL::FrameFormat color_and_depth = (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT);

// A view whose target has a size of its own choosing and no storage.
class SizedView: public GL::View {
public:
  // The size is all the framebuffer is given; set_camera reads it for the aspect ratio, so 300 by
  // 100 gives 3, and a zero side can be tested without allocating a target.
  SizedView(unsigned width, unsigned height) { framebuffer.set_system_size(width, height); }
  const GL::Framebuffer &get_target() const override { return framebuffer; }

private:
  GL::Framebuffer framebuffer{true};
};

// Throws from render while told to.
struct FailingRenderable: GL::Renderable {
  void render(GL::Renderer &, GL::Tag) const override {
    if (fail)
      throw std::runtime_error("content failed");
  }
  // Starts true so the first render throws; the test then clears it to check that the next frame
  // goes through.
  bool fail = true;
};

TEST_F(ViewTest, AnOffscreenViewReportsTheSizeOfItsTarget) {
  GL::OffscreenView view(256, 128, color_and_depth);
  EXPECT_EQ(view.get_width(), 256u);
  EXPECT_EQ(view.get_height(), 128u);
  EXPECT_EQ(&view.get_target(), &view.get_render_target().get_framebuffer());
  GL::Camera camera;
  view.set_camera(&camera);
  // Setting the camera derives its aspect from the target's size: 256 / 128 = 2.
  EXPECT_EQ(camera.get_aspect_ratio(), 2.0f);
}

TEST_F(ViewTest, TheFirstRenderMakesTheRendererAndLaterOnesReuseIt) {
  GL::OffscreenView view(4, 4, color_and_depth);
  EXPECT_EQ(view.get_renderer(), nullptr);
  view.render();
  GL::Renderer *first = view.get_renderer();
  ASSERT_NE(first, nullptr);
  view.render();
  EXPECT_EQ(view.get_renderer(), first);
}

TEST_F(ViewTest, WithoutContentAFrameBeginsAndEndsAndNothingIsDrawn) {
  GL::OffscreenView view(4, 4, color_and_depth);
  GL::Sequence red;
  red.set_clear_colors({GL::Color(1, 0, 0, 1)});
  view.set_content(&red);
  view.render();
  view.set_content(nullptr);
  view.render();
  // The second frame had no content and left the first frame's red untouched, so a null content
  // does not even clear.
  for (const Pixel &p: read_pixels(view.get_render_target().get_target_texture(0u)))
    ASSERT_EQ(p, (Pixel{255, 0, 0, 255}));
  // The frame has ended: the renderer begins another.
  view.get_renderer()->begin();
  view.get_renderer()->end();
}

TEST_F(ViewTest, TheContentRendersWithTheTargetAndCameraInAStateOfItsOwn) {
  GL::OffscreenView view(4, 4, color_and_depth);
  RecordingRenderable content;
  GL::Camera camera;
  view.set_content(&content);
  view.set_camera(&camera);
  view.render();
  view.set_camera(nullptr);
  view.render();
  ASSERT_EQ(content.calls.size(), 2u);
  EXPECT_EQ(content.setups, 2);
  EXPECT_EQ(content.finishes, 2);
  EXPECT_EQ(content.calls[0].tag, GL::Tag());
  EXPECT_EQ(content.calls[0].state.framebuffer, &view.get_target());
  EXPECT_EQ(content.calls[0].state.camera, &camera);
  EXPECT_EQ(content.calls[1].state.camera, nullptr);
  // Under the frame's base state.
  GL::Renderer renderer;
  renderer.begin();
  view.render_to(renderer);
  // After render_to returns, the renderer is back at its base state, whose framebuffer is null, so
  // the view's target does not leak out.
  EXPECT_EQ(renderer.get_state().framebuffer, nullptr);
  renderer.end();
  EXPECT_EQ(content.calls.size(), 3u);
}

TEST_F(ViewTest, AFailingFrameEndsAndTheNextOneRenders) {
  GL::OffscreenView view(4, 4, color_and_depth);
  FailingRenderable content;
  view.set_content(&content);
  // The exception leaves render, but the frame it began must still be ended, or the next render
  // could not begin one.
  QelTest::expect_exception<std::runtime_error>([&] { view.render(); }, "content failed");
  content.fail = false;
  EXPECT_NO_THROW(view.render());
}

TEST_F(ViewTest, ASizeOfZeroLeavesTheCamerasAspectAlone) {
  GL::Camera camera;
  camera.set_aspect_ratio(1.5f);
  // A zero height would divide by zero, so the aspect keeps 1.5; a zero width likewise keeps it.
  SizedView flat(100, 0);
  flat.set_camera(&camera);
  EXPECT_EQ(camera.get_aspect_ratio(), 1.5f);
  SizedView narrow(0, 100);
  narrow.set_camera(&camera);
  EXPECT_EQ(camera.get_aspect_ratio(), 1.5f);
  SizedView wide(300, 100);
  wide.set_camera(&camera);
  EXPECT_EQ(camera.get_aspect_ratio(), 3.0f);
}

TEST_F(ViewTest, AMovedViewTakesTheCameraContentAndRenderer) {
  SizedView source(8, 8);
  GL::Camera camera;
  RecordingRenderable content;
  source.set_camera(&camera);
  source.set_content(&content);
  source.render();
  GL::Renderer *renderer = source.get_renderer();
  // The moved-to view takes the renderer that the first render made, and the source is left
  // without one, so the renderer is not shared by both views.
  SizedView moved(std::move(source));
  EXPECT_EQ(moved.get_camera(), &camera);
  EXPECT_EQ(moved.get_content(), &content);
  EXPECT_EQ(moved.get_renderer(), renderer);
  EXPECT_EQ(source.get_renderer(), nullptr);
}

// Ticks the display until the condition holds, for at most five seconds.
bool tick_until(Graphics::Display &display, const std::function<bool()> &condition) {
  // Bounds the wait, so a resize that never arrives fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    // Ticking processes the display's pending events; without it the window view never learns of
    // the new size.
    display.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_F(ViewTest, AWindowViewGivesTheCameraTheWindowsAspectAndFollowsItsSize) {
  Graphics::WindowOptions options;
  options.width = 1280;
  options.height = 720;
  options.resizable = true;
  Graphics::Window window(display(), options);
  window.show();
  GL::WindowView view(window);
  GL::Camera camera;
  view.set_camera(&camera);
  EXPECT_EQ(view.get_width(), 1280u);
  EXPECT_EQ(view.get_height(), 720u);
  EXPECT_EQ(camera.get_aspect_ratio(), 1280.0f / 720.0f);
  // Resizes the window from outside the program through the X server, as a user would, so the
  // change arrives as an event.
  QelTest::shell_output("xdotool windowsize " + std::to_string(window.get_x_window()) + " 800 800");
  // The resize arrives asynchronously, so the test polls the view's height before checking
  // anything else.
  ASSERT_TRUE(tick_until(display(), [&] { return view.get_height() == 800; }));
  EXPECT_EQ(view.get_width(), 800u);
  EXPECT_EQ(view.get_target().get_width(), 800u);
  EXPECT_EQ(view.get_target().get_height(), 800u);
  // The camera follows the new size: 800 / 800 = 1.
  EXPECT_EQ(camera.get_aspect_ratio(), 1.0f);
}

TEST_F(ViewTest, AWindowViewShowsAClearedAndInvertedSequence) {
  GL::WindowView view(device_window());
  QelTest::InvertingPostProcessor invert;
  // The sequence is sized to the view, so its output covers the whole window.
  GL::Sequence sequence(view.get_width(), view.get_height(), color_and_depth);
  sequence.set_clear_colors({GL::Color(0.25f, 0.5f, 0.75f, 1)});
  sequence.add_postprocessor(invert);
  view.set_content(&sequence);
  GL::Renderer renderer;
  renderer.begin();
  view.render_to(renderer);
  renderer.end();
  std::vector<Pixel> pixels(std::size_t{view.get_width()} * view.get_height());
  // render_to does not swap, so the cleared and inverted frame is still in the back buffer and is
  // read from there.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, static_cast<GLsizei>(view.get_width()), static_cast<GLsizei>(view.get_height()), GL_RGBA,
               GL_UNSIGNED_BYTE, pixels.data());
  // 1 - 0.25, 1 - 0.5 and 1 - 0.75 of 255 are 191.25, 127.5 and 63.75; each within 1.
  for (const Pixel &p: pixels) {
    ASSERT_NEAR(p[0], 191, 1);
    ASSERT_NEAR(p[1], 127.5, 1);
    // The blue channel expects 64 within 1, which covers 63.75 however the driver rounds it.
    ASSERT_NEAR(p[2], 64, 1);
  }
  // A whole frame of the view ends with the swap.
  EXPECT_NO_THROW(view.render());
}

}  // namespace

}  // namespace view_test
}  // namespace
