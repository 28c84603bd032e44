// The screen as drawn: its mesh, the cells in its own target, the model showing that
// target, and the timeline's actions finding it by name.
#include "production/content_action.h"
#include "production/screen.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"
#include "tests/production/screen_helpers.h"
#include "tests/support/data_file_text.h"

#include "demoscene/stage.h"
#include "gl/core/frame_format.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/pbr_material.h"
#include "gl/render/renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace screen_test {

namespace GL = Qel::GL;
using QelTest::Pixel;

namespace {

// One ScreenResources is built for the whole suite, after gl_device() is called. It is shared by
// every test here and in ScreenTraced, and deleted and nulled once the suite ends.
class ScreenTest : public QelTest::GLTest {
protected:
  static void SetUpTestSuite() {
    QelTest::gl_device();
    resources = new QelTest::ScreenResources;
  }
  static void TearDownTestSuite() {
    delete resources;
    resources = nullptr;
  }

  static QelTest::ScreenResources *resources;
};

QelTest::ScreenResources *ScreenTest::resources = nullptr;

// One corner as stored: BYTE components normalised, so ±0.5 is round(±63.5) = ±64 and
// 1 is 127.
struct Corner {
  std::int8_t x, y, s, t;
};
// Corners 0 to 3 of each quad run top left, bottom left, top right, bottom right. The index
// pattern {0, 1, 2, 2, 1, 3} turns that order into two triangles.
const Corner stored_corners[] = {{-64, 64, 0, 127}, {-64, -64, 0, 0}, {64, 64, 127, 127}, {64, -64, 127, 0}};

TEST_F(ScreenTest, BuildsOneQuadPerCellInOneBatch) {
  Screen screen(resources->resources);
  const GL::VertexArray &vertices = screen.get_mesh().get_vertices();
  // 1000 cells × 4 corners.
  ASSERT_EQ(vertices.size(), 4000u);
  const GL::VertexFormat &format = vertices.get_format();
  // offset gives a negative value when the format lacks the attribute, hence the checks below.
  const int vertex_at = format.offset(GL::make_typed_attribute(GL::VERTEX2, GL::BYTE));
  const int texcoord_at = format.offset(GL::make_typed_attribute(GL::TEXCOORD2, GL::BYTE));
  const int group_at = format.offset(GL::make_typed_attribute(GL::GROUP1, GL::UNSIGNED_SHORT));
  ASSERT_GE(vertex_at, 0);
  ASSERT_GE(texcoord_at, 0);
  ASSERT_GE(group_at, 0);
  const auto *bytes = static_cast<const std::uint8_t *>(vertices.get_data_pointer());
  for (unsigned v = 0; v < 4000; ++v) {
    const std::uint8_t *vertex = bytes + v * vertices.get_stride();
    const Corner &want = stored_corners[v % 4];
    std::int8_t got[4];
    // Position and texture coordinate take two signed bytes each.
    std::memcpy(got, vertex + vertex_at, 2);
    std::memcpy(got + 2, vertex + texcoord_at, 2);
    std::uint16_t group;
    std::memcpy(&group, vertex + group_at, 2);
    ASSERT_EQ(got[0], want.x) << v;
    ASSERT_EQ(got[1], want.y) << v;
    ASSERT_EQ(got[2], want.s) << v;
    ASSERT_EQ(got[3], want.t) << v;
    // Every corner carries its cell's index, v / 4, as its group.
    ASSERT_EQ(group, v / 4) << v;
  }
  const std::vector<GL::Batch> &batches = screen.get_mesh().get_batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].get_type(), GL::TRIANGLES);
  ASSERT_EQ(batches[0].size(), 6000u);
  const unsigned quad[] = {0, 1, 2, 2, 1, 3};
  for (unsigned i = 0; i < 6000; ++i)
    ASSERT_EQ(batches[0].get_index(i), 4 * (i / 6) + quad[i % 6]) << i;
}

// The target pixel at the centre of a cell: 48 pixels per column, 43.2 per row, the
// bottom row first.
Pixel cell_centre(const std::vector<Pixel> &pixels, unsigned col, unsigned row) {
  // Column 0 lands on x = 24. Row 0 lands on y = 1058.4, which the cast truncates to 1058, and row
  // 24 lands on 21.
  const unsigned x = col * 48 + 24;
  const unsigned y = static_cast<unsigned>((24.5f - static_cast<float>(row)) * 43.2f);
  return pixels[y * 1920 + x];
}

TEST_F(ScreenTest, DrawsEveryCellIntoItsTargetAndRestoresTheState) {
  Screen screen(resources->resources);
  screen.set_gradient(0.6f, 1.0f);
  GL::Renderer renderer;
  renderer.begin();
  const GL::Renderer::State before = renderer.get_state();
  // setup_frame draws into the screen's own target. It must hand the renderer back with the
  // camera, framebuffer, depth test, program and bound data unchanged.
  screen.setup_frame(renderer);
  const GL::Renderer::State &after = renderer.get_state();
  EXPECT_EQ(after.camera, before.camera);
  EXPECT_EQ(after.framebuffer, before.framebuffer);
  EXPECT_EQ(after.depth_test, before.depth_test);
  EXPECT_EQ(after.shader_program, before.shader_program);
  EXPECT_EQ(after.shader_data_count, before.shader_data_count);
  EXPECT_EQ(after.block_count, before.block_count);
  EXPECT_EQ(after.texture_count, before.texture_count);
  renderer.end();

  const std::vector<Pixel> pixels = QelTest::read_pixels(screen.get_target().get_target_texture(0u), 1920, 1080);
  for (unsigned row = 0; row < 25; ++row)
    for (unsigned col = 0; col < 40; ++col) {
      const unsigned i = row * 40 + col;
      // Red carries the code and green the colour scaled by 17, so colour 15 gives 255.
      const Pixel want{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 16 * 17), 0, 255};
      ASSERT_EQ(cell_centre(pixels, col, row), want) << "column " << col << " row " << row;
    }
  // Between the cells: the background over the left half (blue = gradient_bottom 0.6 =
  // 153), the clear colour 0.1 over the right.
  EXPECT_EQ(pixels[0], (Pixel{0, 0, 153, 255}));
  const Pixel clear = pixels[1919];
  EXPECT_EQ(clear[0], clear[1]);
  EXPECT_EQ(clear[1], clear[2]);
  // 0.1 × 255 = 25.5, so 25 and 26 both pass, and the three channels must agree.
  EXPECT_NEAR(clear[0], 25.5, 0.5);
}

TEST_F(ScreenTest, ShowsItsTargetAndTheFresnelLookupOnTheModel) {
  Screen screen(resources->resources);
  GL::Renderer renderer;
  renderer.begin();
  screen.setup_frame(renderer);
  // The target holds one pixel per cell, 40 × 25.
  GL::RenderTarget model_target(40, 25, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::RGBA8));
  renderer.set_framebuffer(&model_target.get_framebuffer());
  renderer.clear(nullptr);
  screen.render(renderer, GL::Tag());
  renderer.end();

  std::vector<Pixel> lookup = QelTest::read_pixels(*GL::PbrMaterial::get_or_create_fresnel_lookup(), 128, 128);
  // Alpha must equal the red of the Fresnel lookup's centre texel, (64, 64) of 128 × 128.
  const std::uint8_t lookup_red = lookup[64 * 128 + 64][0];
  const std::vector<Pixel> pixels = QelTest::read_pixels(model_target.get_target_texture(0u), 40, 25);
  for (unsigned row = 0; row < 25; ++row)
    for (unsigned col = 0; col < 40; ++col) {
      const unsigned i = row * 40 + col;
      const Pixel want{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 16 * 17), 0, lookup_red};
      // The model's target is read bottom row first, so cell row r is pixel row 24 − r.
      ASSERT_EQ(pixels[(24 - row) * 40 + col], want) << "column " << col << " row " << row;
    }
}

TEST_F(ScreenTest, TheTimelinesActionsFindItByName) {
  Screen screen(resources->resources);
  QelTest::IdleView view;
  Qel::DemoScene::Demo demo(view, resources->resources);
  struct Publisher : Qel::DemoScene::Stage {
    Screen *screen;
    void add_things(Qel::DemoScene::Demo::ThingMap &things, const std::string &prefix) override {
      // The key formed here must be the one the loaders resolve from "main_stage.screen".
      things[prefix + "screen"] = screen;
    }
    // The stage builds no pipeline; it serves only to publish the screen under its name.
    std::unique_ptr<Qel::GL::Renderable> create_pipeline(Qel::GL::View &) override { return nullptr; }
  } stage;
  stage.screen = &screen;
  demo.add_stage("main_stage", stage);

  ScreenState::BorderFade fade;
  ScreenState::BorderFade::Loader loader(fade, demo);
  QelTest::load_text(loader, "screen \"main_stage.screen\"; gradient 0.2 1;");
  EXPECT_EQ(fade.screen, &screen);
  EXPECT_NO_THROW(fade.validate());

  struct Filler : ScreenState::ContentAction<Qel::DemoScene::Action> {
    // The action starts with no screen and the character layer. The loader below must then set the
    // screen from the text.
    Filler() : ContentAction(nullptr, ScreenState::LAYER_CHARACTERS) {}
  } filler;
  ScreenState::ContentAction<Qel::DemoScene::Action>::Loader filler_loader(filler, demo);
  QelTest::load_text(filler_loader, "screen \"main_stage.screen\";");
  EXPECT_EQ(filler.screen, &screen);
}

}  // namespace

namespace {

// One frame of the screen under apitrace, for ScreenCalls.
class ScreenTraced : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Outside a rerun the test is skipped, because ScreenCalls reruns it under apitrace.
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in ScreenCalls under apitrace";
  }
};

TEST_F(ScreenTraced, Frame) {
  Screen screen(resources->resources);
  GL::Renderer renderer;
  renderer.begin();
  // The marks bracket setup_frame so that calls_after can take only the calls made for the frame.
  QelTest::mark_trace("frame");
  screen.setup_frame(renderer);
  QelTest::mark_trace("done");
  renderer.end();
}

TEST(ScreenCalls, OneUploadAndOneDrawForAllTheCells) {
  const std::vector<std::string> calls = QelTest::trace_tests("ScreenTraced.Frame", QelTest::gl_paths[0]);
  const std::vector<std::string> frame = QelTest::calls_after(calls, "frame");
  // The background's quad and the cells' 6000 indices.
  EXPECT_EQ(QelTest::count_calls(frame, "glDrawElements("), 2);
  EXPECT_EQ(QelTest::count_calls(frame, "count = 6000"), 1);
  // 1000 cells × 32 bytes = 32000, uploaded once.
  EXPECT_EQ(QelTest::count_calls(frame, "size = 32000"), 1);
}

}  // namespace

namespace {

// Without uniform buffer objects the device assumes the 16384 bytes OpenGL guarantees,
// too few for the cells.
const QelTest::GLPath small_blocks{"16384-byte uniform blocks", "GL_ARB_uniform_buffer_object"};

TEST_F(ScreenTest, RefusesADriverWhoseUniformBlocksCannotHoldTheCells) {
  // The first run only starts the rerun on the small-blocks path and returns. The error is checked
  // inside that rerun.
  if (!QelTest::is_rerun()) {
    QelTest::rerun_tests("ScreenTest.RefusesADriverWhoseUniformBlocksCannotHoldTheCells", small_blocks);
    return;
  }
  // Constructing Screen must fail, because the cells' 32000 bytes exceed the 16384 available.
  EXPECT_EQ(QelTest::error_of([] { Screen screen(resources->resources); }),
            "Screen::Screen: \"CharacterData\" needs 32000 bytes, GL_MAX_UNIFORM_BLOCK_SIZE is 16384");
}

TEST_F(ScreenTest, TheDriversUniformBlocksHoldTheCells) {
  // On the normal path, the limit must hold all 1000 cells of 32 bytes.
  EXPECT_GE(GL::Device::get_current().get_info().limits.max_uniform_block_size, 32000u);
}

}  // namespace

}  // namespace screen_test
}  // namespace
