#ifndef QEL_DEMOSCENE_LAUNCH_SCREEN_H
#define QEL_DEMOSCENE_LAUNCH_SCREEN_H

#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/text.h"
#include "gl/render/window_view.h"

namespace Qel::Graphics {
class Window;
}

namespace Qel::DemoScene {

class Resources;

// What the window shows while the launcher counts down to full screen: three centred
// lines in the collection's UI font, the first counting the seconds. The layout is 1080
// units high whatever the window's size; a wider window only adds room at the sides.
class LaunchScreen : public GL::Renderable {
public:
  // std::runtime_error "no ui font" or "no ui text technique" when the collection has no
  // UI assets. The window and the collection must outlive the screen.
  LaunchScreen(Graphics::Window &window, Resources &resources);
  ~LaunchScreen() override;

  // "Going fullscreen in <seconds>..."; the line is rebuilt only when the number changes.
  void set_countdown(int seconds);
  // Renders the screen into its window and swaps the buffers.
  void render_view();

  // Clears the window, then draws the three lines, whatever tag is asked for.
  void render(GL::Renderer &renderer, GL::Tag tag) const override;

  // How often the countdown line has been rebuilt, to hold the per-frame work to account.
  unsigned get_countdown_rebuilds() const { return countdown_rebuilds; }

private:
  GL::WindowView view;
  const GL::Font *font;
  const GL::Technique *technique;
  GL::Text countdown_text;
  int countdown = 0;
  GL::Text enter_text;
  GL::Text esc_text;
  GL::Camera camera;
  unsigned countdown_rebuilds = 0;
};

}  // namespace Qel::DemoScene

#endif
