// The developer overlay: the position it writes and the demo's picture it shows in the
// window's view.
#include "demoscene/developer_ui.h"
#include "demoscene/resources.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/frame_format.h"
#include "gl/materials/technique.h"
#include "gl/render/font.h"
#include "gl/render/offscreen_view.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/demoscene/post_effect_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace developer_ui_test {

using Qel::DemoScene::DeveloperUI;
namespace GL = Qel::GL;

namespace {

struct PositionCase {
  float beat;
  const char *want;
};
// Bars of four beats, both counted from 0, the beat truncated towards zero.
const PositionCase position_cases[] = {
    {0.0f, "0 / 0"}, {4.0f, "1 / 0"}, {7.99f, "1 / 3"}, {13.7f, "3 / 1"}, {-1.5f, "0 / -1"}, {-4.0f, "-1 / 0"},
    {0.99f, "0 / 0"}, {401.0f, "100 / 1"}};

TEST(DeveloperUIPosition, ShowsBarAndBeat) {
  for (const PositionCase &c : position_cases)
    EXPECT_EQ(DeveloperUI::position_text(c.beat), c.want) << c.beat;
}

// A demo collection with UI assets: a font of one white texel and a text technique without
// methods, so that the text draws nothing over the picture.
struct UIResources {
  Qel::DemoScene::Resources resources;

  UIResources() {
    auto texture = std::make_unique<GL::Texture2D>();
    texture->storage(GL::RGBA8, 1, 1, 1);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    texture->image(0, white);
    auto font = std::make_unique<GL::Font>();
    font->set_texture(texture.get());
    resources.add("white.tex", texture.release());
    resources.add("ui.font", font.release());
    resources.add("ui.tech", new GL::Technique);
    resources.set_ui_assets("ui.font", "ui.tech");
  }
};

class DeveloperUITest : public QelTest::PostEffectTest {};

TEST_F(DeveloperUITest, TheWindowShowsTheDemosPicturePixelForPixel) {
  UIResources ui;
  GL::OffscreenView window(48, 32, GL::FrameFormat(GL::COLOR_ATTACHMENT));
  DeveloperUI overlay(window, ui.resources);
  EXPECT_EQ(window.get_content(), &overlay);
  EXPECT_NE(window.get_camera(), nullptr);
  GL::View &demo_view = overlay.get_view();
  EXPECT_EQ(demo_view.get_width(), 48u);
  EXPECT_EQ(demo_view.get_height(), 32u);
  // What the demo would have drawn, put straight into the overlay's target.
  const std::vector<QelTest::Pixel> picture = QelTest::pattern_pixels(48, 32);
  const GL::Texture2D &drawn =
      static_cast<GL::OffscreenView &>(demo_view).get_render_target().get_target_texture(0u);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GL::glTextureSubImage2D(drawn.get_id(), 0, 0, 0, 48, 32, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
  overlay.update(13.7f);
  window.render();
  EXPECT_EQ(QelTest::read_pixels(window.get_render_target().get_target_texture(0u)), picture);
}

TEST_F(DeveloperUITest, TheOverlaysTargetIsColourAttachmentFourInBytes) {
  UIResources ui;
  GL::OffscreenView window(16, 8, GL::FrameFormat(GL::COLOR_ATTACHMENT));
  DeveloperUI overlay(window, ui.resources);
  const GL::FrameFormat &format =
      static_cast<GL::OffscreenView &>(overlay.get_view()).get_render_target().get_framebuffer().get_format();
  ASSERT_EQ(format.size(), 1u);
  EXPECT_EQ(GL::get_attachment_point(*format.begin()), 4u);
  EXPECT_EQ(GL::get_attachment_pixelformat(*format.begin()), GL::RGBA8);
}

TEST_F(DeveloperUITest, WithoutUIAssetsThereIsNoFont) {
  Qel::DemoScene::Resources bare;
  GL::OffscreenView window(16, 8, GL::FrameFormat(GL::COLOR_ATTACHMENT));
  QelTest::expect_error<std::runtime_error>([&] { DeveloperUI overlay(window, bare); }, "no ui font");
  EXPECT_EQ(window.get_content(), nullptr);
}

}  // namespace

}  // namespace developer_ui_test
}  // namespace
