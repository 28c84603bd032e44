// The launch screen: its countdown line, and its layout read back from windows of several
// sizes on a 1920 x 1080 screen of a server of its own. The font of
// tests/fixtures/make-ui-font.py has solid glyphs 0.5 wide and 1 high standing on the
// baseline with an advance of 0.5, so a line of n characters is one rectangle of ink
// 24 n units wide and 48 high, its bottom on the baseline.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "demoscene/launch_screen.h"
#include "demoscene/resources.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/device.h"
#include "gl/core/frame_format.h"
#include "gl/core/texture_2d.h"
#include "graphics/gl_context.h"
#include "gl/render/camera.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace launch_screen_test {

namespace GL = Qel::GL;
using Qel::DemoScene::LaunchScreen;
using Qel::DemoScene::Resources;

namespace {

void make_fixture(const QelTest::ScratchDir &dir) {
  EXPECT_EQ(QelTest::shell_output("python3 '" + QelTest::source_dir() + "/tests/fixtures/make-ui-font.py' '" + dir.str() + "'"),
            "");
}

Qel::Graphics::Window &device_window() { return GL::Device::get_current().get_context().get_window(); }

// A collection over the fixture's "data", in its directory, with the UI assets set.
class LaunchScreenTest : public QelTest::GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    make_fixture(scratch);
    char *cwd = getcwd(nullptr, 0);
    saved = cwd;
    free(cwd);
    ASSERT_EQ(chdir(scratch.str().c_str()), 0);
    resources = std::make_unique<Resources>("hvr.qdp");
    resources->set_ui_assets("ui.font", "text.tech");
  }
  void TearDown() override {
    resources.reset();
    ASSERT_EQ(chdir(saved.c_str()), 0);
    GLTest::TearDown();
  }

  QelTest::ScratchDir scratch;
  std::string saved;
  std::unique_ptr<Resources> resources;
};

TEST_F(LaunchScreenTest, NeedsTheUiAssets) {
  Resources bare;
  QelTest::expect_error<std::runtime_error>([&] { LaunchScreen screen(device_window(), bare); }, "no ui font");
}

// Five seconds at 60 frames per second, the count as the launcher derives it.
TEST_F(LaunchScreenTest, TheCountdownLineIsRebuiltOnlyWhenTheNumberChanges) {
  LaunchScreen screen(device_window(), *resources);
  EXPECT_EQ(screen.get_countdown_rebuilds(), 0u);
  for (int frame = 0; frame < 300; ++frame)
    screen.set_countdown(5 - frame / 60);
  EXPECT_EQ(screen.get_countdown_rebuilds(), 5u);
  screen.set_countdown(1);
  EXPECT_EQ(screen.get_countdown_rebuilds(), 5u);
}

// Ink pixels (red above half) of a target drawn through the renderer with the tag.
unsigned ink_drawn(const LaunchScreen &screen, GL::Tag tag) {
  GL::RenderTarget target(192, 108, GL::FrameFormat(GL::COLOR_ATTACHMENT));
  GL::Camera camera;
  camera.set_orthographic(1920, 1080);
  camera.set_depth_clip(-1, 1);
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&target.get_framebuffer());
  renderer.set_camera(&camera);
  screen.render(renderer, tag);
  renderer.end();
  std::vector<std::uint8_t> pixels(192 * 108 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL::glGetTextureImage(target.get_target_texture(0).get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        static_cast<GLsizei>(pixels.size()), pixels.data());
  unsigned ink = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    ink += pixels[i] > 128;
  return ink;
}

// The technique has a method for the empty tag only: another tag would draw nothing.
TEST_F(LaunchScreenTest, DrawsWithTheEmptyTagWhateverTagItIsGiven) {
  LaunchScreen screen(device_window(), *resources);
  screen.set_countdown(5);
  const unsigned with_empty_tag = ink_drawn(screen, GL::Tag());
  EXPECT_GT(with_empty_tag, 0u);
  EXPECT_EQ(ink_drawn(screen, GL::Tag("shadow")), with_empty_tag);
}

// A screenshot as launch_screen_main writes it: rows from the top, RGB.
struct Picture {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> rgb;

  bool ink(unsigned x, unsigned y_from_bottom) const {
    return rgb[(std::size_t{height - 1 - y_from_bottom} * width + x) * 3] > 128;
  }
};

Picture read_ppm(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned maximum = 0;
  Picture picture;
  in >> magic >> picture.width >> picture.height >> maximum;
  in.get();
  picture.rgb.resize(std::size_t{picture.width} * picture.height * 3);
  in.read(reinterpret_cast<char *>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  if (magic != "P6" || !in)
    throw std::runtime_error("no picture in " + path);
  return picture;
}

// One line's ink: rows and columns from the bottom left, inclusive.
struct Band {
  unsigned bottom, top, left, right;
};

// The runs of rows with ink, from the top of the window down.
std::vector<Band> ink_bands(const Picture &picture) {
  std::vector<Band> bands;
  bool inside = false;
  for (unsigned y = picture.height; y-- > 0;) {
    unsigned left = picture.width, right = 0;
    for (unsigned x = 0; x < picture.width; ++x)
      if (picture.ink(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    if (left > right) {
      inside = false;
      continue;
    }
    if (!inside)
      bands.push_back({y, y, left, right});
    inside = true;
    Band &band = bands.back();
    band.bottom = y;
    band.left = std::min(band.left, left);
    band.right = std::max(band.right, right);
  }
  return bands;
}

class LaunchScreenPicture : public testing::Test {
protected:
  // The screen in a window of the size with the count at `count` (0: never set).
  Picture shot(unsigned width, unsigned height, int count) {
    const std::string out = scratch / ("shot-" + std::to_string(width) + "x" + std::to_string(height) + ".ppm");
    QelTest::ProgramRun run =
        QelTest::on_own_x_server("1920x1080x24", {QelTest::test_program("launch_screen_main"), scratch.str(),
                                                  std::to_string(width), std::to_string(height),
                                                  std::to_string(count), out});
    const QelTest::ProgramResult result = QelTest::run_program(run);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    return read_ppm(out);
  }

  void SetUp() override { make_fixture(scratch); }

  QelTest::ScratchDir scratch;
};

struct LayoutCase {
  unsigned width, height;
};

const LayoutCase layout_cases[] = {{1280, 720}, {1920, 1080}};

// Characters of the three lines: "Going fullscreen in 5...", "Press ENTER now to remain
// windowed", "Press ESC at any time to exit".
const unsigned line_lengths[] = {24, 34, 29};
// Baselines in the layout's 1080 units above the centre.
const double baselines[] = {57.6, 0, -57.6};

TEST_F(LaunchScreenPicture, ThreeCentredLinesScaledToTheWindowHeight) {
  for (const LayoutCase &c : layout_cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Picture picture = shot(c.width, c.height, 5);
    const std::vector<Band> bands = ink_bands(picture);
    ASSERT_EQ(bands.size(), 3u);
    const double scale = c.height / 1080.0;
    for (unsigned i = 0; i < 3; ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      const Band &band = bands[i];
      EXPECT_NEAR((band.left + band.right + 1) / 2.0, c.width / 2.0, 2);
      EXPECT_NEAR(band.right + 1 - band.left, line_lengths[i] * 24 * scale, 2);
      EXPECT_NEAR(band.bottom, c.height / 2.0 + baselines[i] * scale, 2);
      EXPECT_NEAR(band.top + 1 - band.bottom, 48 * scale, 2);
    }
  }
}

TEST_F(LaunchScreenPicture, BeforeTheFirstCountTheFirstLineIsEmpty) {
  const Picture picture = shot(1280, 720, 0);
  const std::vector<Band> bands = ink_bands(picture);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_NEAR(bands[0].bottom, 360, 2);
  EXPECT_NEAR(bands[1].bottom, 360 - 57.6 * 720 / 1080, 2);
}

TEST_F(LaunchScreenPicture, TheLargeWindowScaledDownMatchesTheSmallOne) {
  const Picture small = shot(1280, 720, 5);
  shot(1920, 1080, 5);
  const std::string scaled = scratch / "scaled.ppm";
  EXPECT_EQ(QelTest::shell_output("convert '" + scratch / "shot-1920x1080.ppm" + "' -resize '1280x720!' '" + scaled +
                                  "' 2>&1"),
            "");
  const Picture large = read_ppm(scaled);
  ASSERT_EQ(large.rgb.size(), small.rgb.size());
  // Only pixels at the edge of the ink may differ, where the resampling blends ink and
  // background; everywhere else the two agree.
  unsigned ink = 0, off_edge = 0;
  for (unsigned y = 1; y + 1 < 720; ++y)
    for (unsigned x = 1; x + 1 < 1280; ++x) {
      ink += small.ink(x, y);
      if (small.ink(x, y) == large.ink(x, y))
        continue;
      unsigned around = 0;
      for (unsigned v = y - 1; v <= y + 1; ++v)
        for (unsigned u = x - 1; u <= x + 1; ++u)
          around += small.ink(u, v);
      off_edge += around == 0 || around == 9;
    }
  EXPECT_GT(ink, 10000u);
  EXPECT_EQ(off_edge, 0u);
}

TEST_F(LaunchScreenPicture, AWiderWindowOnlyAddsRoomAtTheSides) {
  const Picture narrow = shot(1280, 720, 5);
  const Picture wide = shot(1920, 720, 5);
  unsigned different = 0, ink_outside = 0;
  for (unsigned y = 0; y < 720; ++y)
    for (unsigned x = 0; x < 1920; ++x) {
      if (x >= 320 && x < 1600)
        different += wide.ink(x, y) != narrow.ink(x - 320, y);
      else
        ink_outside += wide.ink(x, y);
    }
  EXPECT_EQ(different, 0u);
  EXPECT_EQ(ink_outside, 0u);
}

}  // namespace

}  // namespace launch_screen_test
}  // namespace
