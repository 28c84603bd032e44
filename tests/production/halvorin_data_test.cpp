// The production's own data in data/: the demo built over it, the monitor drawn through
// the stage camera, every data shader through glslangValidator, and the generated font.
#include "build_paths.h"
#include "demoscene/resources.h"
#include "fs/dir.h"
#include "gl/core/frame_format.h"
#include "gl/core/module.h"
#include "gl/glsl/compiler.h"
#include "gl/materials/technique.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/render_target.h"
#include "production/halvorin.h"
#include "tests/gl/support/gl_test.h"
#include "tests/gl/support/glslang_config.h"
#include "tests/production/screen_helpers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

namespace GL = Qel::GL;
namespace SL = Qel::GL::SL;

namespace {

const std::string data_dir = QEL_SOURCE_DIR "/data";

// The demo's collection reads "data" in the working directory, so the suite works from the
// source tree and goes back afterwards.
class HalvorinData : public QelTest::GLTest {
protected:
  static void SetUpTestSuite() {
    QelTest::gl_device();
    char dir[PATH_MAX];
    ASSERT_NE(getcwd(dir, sizeof(dir)), nullptr);
    saved_dir = dir;
    ASSERT_EQ(chdir(QEL_SOURCE_DIR), 0);
    resources = new Qel::DemoScene::Resources("hvr.qdp");
    // The screen's technique and cameras, for a collection that does not know them yet.
    if (!resources->get_item_type<GL::Technique>("screen_chars.tech"))
      resources->add_type<GL::Technique>().suffix(".tech").keyword("technique");
    if (!resources->get_item_type<GL::Camera>("screen.camera"))
      resources->add_type<GL::Camera>().suffix(".camera");
    GL::Resources::set_global(resources);
  }
  static void TearDownTestSuite() {
    GL::Resources::set_global(nullptr);
    delete resources;
    resources = nullptr;
    Qel::DemoScene::Resources::release_instance();
    EXPECT_EQ(chdir(saved_dir.c_str()), 0);
  }

  static Qel::DemoScene::Resources *resources;
  static std::string saved_dir;
};

Qel::DemoScene::Resources *HalvorinData::resources = nullptr;
std::string HalvorinData::saved_dir;

QelTest::ProgramResult run_python(const std::vector<std::string> &args) {
  QelTest::ProgramRun run;
  run.program = "/usr/bin/python3";
  run.args = {"python3"};
  run.args.insert(run.args.end(), args.begin(), args.end());
  return QelTest::run_program(run);
}

const char *stage_suffix(SL::Stage::Type type) {
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

TEST_F(HalvorinData, TheDemoShowsTheScreenOnTheMonitorThroughTheStageCamera) {
  const unsigned width = 320, height = 180;
  GL::OffscreenView view(width, height, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT));
  Halvorin demo(view, *resources);
  Screen *screen = demo.get_thing<Screen>("main_stage.screen");
  ASSERT_NE(screen, nullptr);
  // Beat 0 puts the stage into the view and sets its camera.
  demo.get_sequencer().tick(1000);
  ASSERT_NE(view.get_content(), nullptr);
  view.render();
  const std::vector<QelTest::Pixel> pixels =
      QelTest::read_pixels(view.get_render_target().get_target_texture(0u), width, height);
  // Left and right of the 16 x 9 glass the clear colour shows.
  EXPECT_EQ(pixels[90 * width + 2], (QelTest::Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixels[90 * width + width - 3], (QelTest::Pixel{0, 0, 0, 255}));
  // Near the glass's bottom edge lies the screen's border, light blue lit by the white lamp:
  // (0.45, 0.43, 0.95) times at least the ambient 0.15 plus the lamp at about 0.9.
  const QelTest::Pixel border = pixels[14 * width + width / 2];
  EXPECT_GT(border[2], 200) << int(border[0]) << " " << int(border[1]) << " " << int(border[2]);
  EXPECT_GT(border[0], 90);
  EXPECT_LT(border[0], border[2]);
}

TEST_F(HalvorinData, TheScreenCameraFramesTheCellsAt16To9) {
  const GL::Camera &camera = resources->get<GL::Camera>("screen.camera");
  // Orthographic over 28 rows' height, so 49.78 columns' width: the 40 x 25 cells and a
  // border of 4.9 and 1.5 cells around them.
  EXPECT_NEAR(camera.get_aspect_ratio(), 16.0f / 9.0f, 1e-5f);
}

TEST_F(HalvorinData, EveryDataShaderPassesGlslang) {
  const SL::Features &device = QelTest::gl_device().get_info().glsl_features;
  QelTest::ScratchDir scratch;
  const std::string config = scratch / "device.conf";
  QelTest::write_bytes(config, QelTest::glslang_config(device.texture_binding_range));
  const std::vector<std::string> names = Qel::FS::list_directory(data_dir, "\\.glsl$");
  EXPECT_GE(names.size(), 4u);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    const auto &module = dynamic_cast<const GL::GlslModule &>(resources->get<GL::Module>(name));
    SL::Compiler compiler(device);
    compiler.set_source(module.get_prepared_source(), name);
    compiler.compile(SL::Compiler::PROGRAM);
    QelTest::ProgramRun validator;
    validator.program = "/usr/bin/glslangValidator";
    validator.args = {"glslangValidator", "-l", config};
    for (SL::Stage::Type type : compiler.get_stages()) {
      validator.args.push_back(scratch / (std::string("stage.") + stage_suffix(type)));
      QelTest::write_bytes(validator.args.back(), compiler.get_stage_glsl(type));
    }
    EXPECT_EQ(validator.args.size(), 5u) << "a vertex and a fragment stage";
    const QelTest::ProgramResult checked = QelTest::run_program(validator);
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  }
}

TEST_F(HalvorinData, TheAtlasEqualsTheDesignsPixelForPixel) {
  const QelTest::ProgramResult checked =
      run_python({QEL_SOURCE_DIR "/tests/production/atlas_reference.py", data_dir + "/petscii-glyphs.txt",
                  data_dir + "/petscii.png"});
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "ok\n");
}

TEST_F(HalvorinData, TheFontAndAtlasAreWhatTheirScriptMakes) {
  QelTest::ScratchDir scratch;
  const QelTest::ProgramResult made =
      run_python({QEL_SOURCE_DIR "/tools/make-font.py", data_dir + "/petscii-glyphs.txt", scratch.str()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  for (const char *name : {"petscii.png", "petscii.font"})
    EXPECT_EQ(QelTest::read_bytes(scratch / name), QelTest::read_bytes(data_dir + "/" + name)) << name;
}

TEST_F(HalvorinData, TheFontHasEveryCodeAsAUnitSquareOnTheBaseline) {
  const GL::Font &font = resources->get<GL::Font>("petscii.font");
  for (unsigned code : {0u, 32u, 65u, 126u, 255u}) {
    SCOPED_TRACE(code);
    EXPECT_FLOAT_EQ(font.get_glyph_advance(code, 0), 1.0f);
  }
}

}  // namespace
