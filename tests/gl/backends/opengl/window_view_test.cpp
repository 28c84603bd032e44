// The window view's system framebuffer: its buffers as GL reports them, its size, and
// drawing into it through a pipeline state.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "gl/backends/opengl/commands.h"
#include "gl/backends/opengl/window_view.h"
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/vertex_setup.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/support/module_program.h"
#include "tests/gl/support/raw_draw.h"
#include "tests/support/subprocess.h"

namespace {
namespace window_view_test {

namespace GL = Qel::GL;

namespace {

std::string probe(const std::string &buffers, const std::string &stencil, const std::string &disabled = "") {
  QelTest::ProgramRun run;
  run.program = QelTest::test_program("system_framebuffer_main");
  run.args = {run.program, buffers, stencil};
  if (!disabled.empty())
    run.env = QelTest::environment_with("QELGL_DISABLE_EXTENSIONS", disabled);
  QelTest::ProgramResult result = QelTest::run_program(run);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

TEST(SystemFramebuffer, HasTheBuffersTheWindowHas) {
  // Colour 0x14, depth 0xf941, stencil 0xfc11.
  EXPECT_EQ(probe("double", "stencil"), "attachments 0x14 0xf941 0xfc11\n");
  EXPECT_EQ(probe("double", "plain"), "attachments 0x14 0xf941\n");
  // Without a back buffer the colour buffer is the front one.
  EXPECT_EQ(probe("single", "plain"), "attachments 0x14 0xf941\n");
  // Nothing to ask through: colour and depth.
  EXPECT_EQ(probe("double", "stencil", "GL_EXT_framebuffer_object"), "attachments 0x14 0xf941\n");
}

// Until the renderer's views exist, a test's own view draws through the commands.
struct TestView: GL::OpenGLWindowView {
  explicit TestView(GL::Device &device): OpenGLWindowView(device) { create_system_framebuffer(); }
  using OpenGLWindowView::resize_framebuffer;
};

class WindowView: public QelTest::DrawTest {
protected:
  void TearDown() override {
    commands.use_pipeline(nullptr);
    QelTest::DrawTest::TearDown();
  }

  GL::OpenGLCommands commands;
};

TEST_F(WindowView, TheFullViewportFollowsTheSize) {
  TestView view(QelTest::gl_device());
  GL::PipelineState state;
  state.set_framebuffer(&view.get_target());
  for (auto [w, h]: {std::pair{800u, 600u}, std::pair{1024u, 768u}}) {
    view.resize_framebuffer(w, h);
    EXPECT_EQ(view.get_target().get_width(), w);
    // A new size is no change of the state: the framebuffer group is sent afresh.
    commands.use_pipeline(nullptr);
    commands.use_pipeline(&state);
    state.apply();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, GLint(w), GLint(h)}));
  }
}

// Ticks the display until the condition holds or five seconds have passed.
bool tick_until(Qel::Graphics::Display &display, const std::function<bool()> &condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    display.tick();
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Resizes the window from outside the program, as a user or a window manager does.
void resize_from_outside(Qel::Graphics::Window &window, unsigned width, unsigned height) {
  QelTest::shell_output("xdotool windowsize " + std::to_string(window.get_x_window()) + " " + std::to_string(width) +
                        " " + std::to_string(height));
  ASSERT_TRUE(tick_until(window.get_display(), [&] {
    return window.get_options().width == width && window.get_options().height == height;
  }));
}

TEST_F(WindowView, AfterTheWindowIsResizedTheFullViewportCoversItsNewSize) {
  GL::Device &device = QelTest::gl_device();
  Qel::Graphics::Window &window = device.get_context().get_window();
  const unsigned old_width = window.get_options().width;
  const unsigned old_height = window.get_options().height;
  TestView view(device);
  // As a view of the renderer does: its framebuffer follows the window.
  sigc::connection follow =
      window.signal_resize.connect([&view](unsigned width, unsigned height) { view.resize_framebuffer(width, height); });
  GL::PipelineState state;
  state.set_framebuffer(&view.get_target());
  commands.use_pipeline(&state);
  state.apply();

  resize_from_outside(window, 1024, 768);
  // Mesa's software rasterizer takes a drawable's new size at the next buffer swap.
  view.render();
  EXPECT_EQ(view.get_target().get_width(), 1024u);
  EXPECT_EQ(view.get_target().get_height(), 768u);
  commands.use_pipeline(nullptr);
  commands.use_pipeline(&state);
  const GL::ClearValue clear[] = {GL::Color(0.2f, 0.4f, 0.8f, 1.0f), GL::ClearValue(1.0f, 0)};
  commands.clear(clear);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 1024, 768}));
  // The window's own framebuffer grew with it: its far corner takes the clear colour.
  std::uint8_t rgba[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(1023, 767, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_EQ(std::vector<std::uint8_t>(rgba, rgba + 4), (std::vector<std::uint8_t>{51, 102, 204, 255}));

  follow.disconnect();
  resize_from_outside(window, old_width, old_height);
}

TEST_F(WindowView, ATriangleDrawnIntoTheWindowHasItsColour) {
  TestView view(QelTest::gl_device());
  view.resize_framebuffer(64, 64);
  GL::Buffer buffer;
  buffer.storage(64, GL::STATIC);
  GL::Batch batch(GL::TRIANGLES);
  batch.append({0, 1, 2});
  batch.use_buffer(&buffer);
  batch.refresh(0);
  GL::VertexSetup setup;
  setup.set_index_buffer(buffer, GL::UNSIGNED_SHORT);
  // 51, 102 and 204 of 255.
  QelTest::TintedTriangle triangle(0.2f, 0.4f, 0.8f);

  GL::PipelineState state;
  state.set_framebuffer(&view.get_target());
  state.set_vertex_setup(&setup);
  state.set_shader_program(triangle.program.get());
  state.set_uniform_block(-1, &triangle.defaults);
  commands.use_pipeline(&state);
  const GL::ClearValue clear[] = {GL::Color(0, 0, 0, 1), GL::ClearValue(1.0f, 0)};
  commands.clear(clear);
  commands.draw(batch);
  std::uint8_t rgba[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_EQ(std::vector<std::uint8_t>(rgba, rgba + 4), (std::vector<std::uint8_t>{51, 102, 204, 255}));
  view.render();
}

}  // namespace

}  // namespace window_view_test
}  // namespace
