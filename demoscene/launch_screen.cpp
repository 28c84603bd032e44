#include "demoscene/launch_screen.h"

#include "demoscene/resources.h"
#include "gl/backends/opengl/commands.h"
#include "gl/core/frame_format.h"
#include "gl/render/renderer.h"
#include "strings/format.h"
#include "strings/utf8.h"

#include <array>

namespace Qel::DemoScene {

namespace {

const GL::ClearValue black(GL::Color(0, 0, 0, 1));
// Opaque black and depth 1 for as many attachments as any framebuffer has.
const std::array<GL::ClearValue, GL::FrameFormat::max_attachments> clear_values = {black, black, black, black,
                                                                                   black, black, black};

// Glyphs 48 units high, baselines 1.2 lines apart around the centre: row 0 at 57.6.
GL::Matrix line_matrix(int row) {
  return GL::Matrix::scaling({48, 48, 48}).translate({0, 1.2f * static_cast<float>(1 - row), 0});
}

void set_line(GL::Text &text, const char *line, int row) {
  text.set_alignment(GL::Text::CENTER, GL::Text::BASELINE);
  StringCodec::Utf8::Decoder decoder(StringCodec::THROW);
  text.set_text(line, decoder);
  text.set_matrix(line_matrix(row));
}

}  // namespace

LaunchScreen::LaunchScreen(Graphics::Window &window, Resources &resources) :
  view(window),
  font(&resources.get_ui_font()),
  technique(&resources.get_ui_text_technique()),
  countdown_text(*font, technique, GL::Tag()),
  enter_text(*font, technique, GL::Tag()),
  esc_text(*font, technique, GL::Tag()) {
  set_line(countdown_text, "", 0);
  set_line(enter_text, "Press ENTER now to remain windowed", 1);
  set_line(esc_text, "Press ESC at any time to exit", 2);
  camera.set_orthographic(1920, 1080);
  camera.set_depth_clip(-1, 1);
  view.set_camera(&camera);
  view.set_content(this);
}

LaunchScreen::~LaunchScreen() = default;

void LaunchScreen::set_countdown(int seconds) {
  if (seconds == countdown)
    return;
  countdown = seconds;
  StringCodec::Utf8::Decoder decoder(StringCodec::THROW);
  countdown_text.set_text(format("Going fullscreen in %d...", seconds), decoder);
  ++countdown_rebuilds;
}

void LaunchScreen::render_view() {
  view.render();
}

void LaunchScreen::render(GL::Renderer &renderer, GL::Tag) const {
  GL::Renderer::Push push(renderer);
  // The back buffer holds nothing defined after a swap: without a clear, each count would
  // land on the remains of earlier ones.
  renderer.clear(clear_values.data());
  countdown_text.render(renderer, GL::Tag());
  enter_text.render(renderer, GL::Tag());
  esc_text.render(renderer, GL::Tag());
}

}  // namespace Qel::DemoScene
