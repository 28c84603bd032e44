// The production's own data in data/: the demo built over it, the monitor drawn through
// the stage camera, every data shader through glslangValidator, and the generated font.
#include "demoscene/resources.h"
#include "fs/dir.h"
#include "gl/core/frame_format.h"
#include "gl/core/module.h"
#include "gl/glsl/compiler.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "demoscene/animate.h"
#include "demoscene/sequencer.h"
#include "demoscene/stage.h"
#include "production/ending.h"
#include "production/flip_cascade.h"
#include "production/greetings.h"
#include "production/halvorin.h"
#include "production/light_color.h"
#include "production/parameter_actions.h"
#include "production/show_image.h"
#include "production/sphere.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/glslang_config.h"
#include "tests/production/screen_helpers.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"
#include "tests/support/text_pattern.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <typeindex>
#include <vector>
#include <memory>
#include <string>

namespace {
namespace halvorin_data_test {

namespace GL = Qel::GL;
namespace SL = Qel::GL::SL;

namespace {

const std::string data_dir = QelTest::source_dir() + "/data";

// The demo's collection reads "data" in the working directory, so the suite works from the
// source tree and goes back afterwards.
class HalvorinData : public QelTest::GLTest {
protected:
  static void SetUpTestSuite() {
    QelTest::gl_device();
    char dir[PATH_MAX];
    ASSERT_NE(getcwd(dir, sizeof(dir)), nullptr);
    saved_dir = dir;
    ASSERT_EQ(chdir(QelTest::source_dir().c_str()), 0);
    resources = new Qel::DemoScene::Resources("hvr.qdp");
    // The cameras, for a collection that does not know them yet.
    if (!resources->get_item_type<GL::Camera>("screen.camera"))
      resources->add_type<GL::Camera>().suffix(".camera");
  }
  static void TearDownTestSuite() {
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

// Blank cells show nothing wherever they stand: the glyphs are sampled inside their own
// design, whose neighbours in the atlas (the "0" below the space) have ink next to it.
// The cells' edges are put on pixel centres, where a sample lands on the glyph's edge and
// rounding decides on which side, each row and column a little off the next.
TEST_F(HalvorinData, BlankCellsAtFractionalPlacesShowOnlyThePaper) {
  Screen screen(*resources);
  // screen.camera: 28 rows at 16:9 around (20, 12.5) on the 1920 x 1080 target.
  const double cells_per_pixel = 28.0 / 1080, left = 20 - 14.0 * 16 / 9, bottom = 12.5 - 14;
  const auto on_pixel_centre = [&](double edge, double origin, double nudge) {
    const double pixel = std::round((edge - origin) / cells_per_pixel - 0.5) + 0.5;
    return static_cast<float>(pixel * cells_per_pixel + origin + nudge);
  };
  std::vector<ScreenState::Cell> &cells = screen.get_cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const double col = static_cast<double>(i % 40), row = static_cast<double>(i / 40);
    cells[i].code = 32;
    cells[i].color = 1;  // white, far from the paper and the border
    cells[i].position.x = on_pixel_centre(col, left, row * 2e-7) + 0.5f;
    cells[i].position.y = on_pixel_centre(24 - row, bottom, (col - 20) * 2e-7) + 0.5f;
  }
  GL::Renderer renderer;
  renderer.begin();
  screen.setup_frame(renderer);
  renderer.end();
  const std::vector<QelTest::Pixel> pixels =
      QelTest::read_pixels(screen.get_target().get_target_texture(0u), 1920, 1080);
  // The paper is (41, 36, 140) and the border at most (115, 110, 242): any red above that
  // is ink.
  const auto ink = std::count_if(pixels.begin(), pixels.end(), [](const QelTest::Pixel &p) { return p[0] > 128; });
  EXPECT_EQ(ink, 0) << "pixels of a neighbouring glyph";
}

TEST_F(HalvorinData, TheScreenCameraFramesTheCellsAt16To9) {
  const GL::Camera &camera = resources->get<GL::Camera>("screen.camera");
  // Orthographic over 28 rows' height, so 49.78 columns' width: the 40 x 25 cells and a
  // border of 4.9 and 1.5 cells around them.
  EXPECT_NEAR(camera.get_aspect_ratio(), 16.0f / 9.0f, 1e-5f);
  EXPECT_GT(camera.get_orthographic_height(), 25.0f);
  EXPECT_GT(camera.get_orthographic_height() * camera.get_aspect_ratio(), 40.0f);
  EXPECT_EQ(camera.get_position().x, 20.0f);
  EXPECT_EQ(camera.get_position().y, 12.5f);
  // Looking down -z, it sees z from position - far to position - near: every z the effects
  // reach with the timeline's values, and the paper behind them at -190.
  const QelTest::ProgramResult reach = run_python({QelTest::source_dir() + "/tests/production/depth_reach.py"});
  ASSERT_EQ(reach.exit_code, 0) << reach.err;
  float nearest = 0, farthest = 0;
  ASSERT_EQ(std::sscanf(reach.out.c_str(), "%f %f", &farthest, &nearest), 2) << reach.out;
  const float z = camera.get_position().z;
  EXPECT_LT(z - camera.get_far_clip(), std::min(farthest, -190.0f));
  EXPECT_GT(z - camera.get_near_clip(), nearest);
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
      run_python({QelTest::source_dir() + "/tests/production/atlas_reference.py", data_dir + "/petscii-glyphs.txt",
                  data_dir + "/petscii.png"});
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "ok\n");
}

TEST_F(HalvorinData, TheFontAndAtlasAreWhatTheirScriptMakes) {
  QelTest::ScratchDir scratch;
  const QelTest::ProgramResult made =
      run_python({QelTest::source_dir() + "/tools/make-font.py", data_dir + "/petscii-glyphs.txt", scratch.str()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  for (const char *name : {"petscii.png", "petscii.font"})
    EXPECT_EQ(QelTest::read_bytes(scratch / name), QelTest::read_bytes(data_dir + "/" + name)) << name;
}

TEST_F(HalvorinData, TheFramesAreWhatTheirScriptMakes) {
  QelTest::ScratchDir scratch;
  const QelTest::ProgramResult made = run_python({QelTest::source_dir() + "/tools/make-frames.py", scratch / "made.frames"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string frames = QelTest::read_bytes(data_dir + "/halvorin.frames");
  EXPECT_EQ(QelTest::read_bytes(scratch / "made.frames"), frames);
  EXPECT_EQ(frames.find('\r'), std::string::npos) << "line feeds only";
  // Eleven frames, each of 2 + 1000 + 1000 values, headers in upper-case hex.
  const QelTest::TextPattern header("unsigned char frame([0-9A-F]+)\\[\\]=\\{");
  EXPECT_EQ(header.find_all(frames).size(), 11u);
  // Each value ends in a comma; the first line is a comment.
  EXPECT_EQ(std::count(frames.begin() + frames.find('\n'), frames.end(), ','), 11 * 2002);
}

TEST_F(HalvorinData, TheFontHasEveryCodeAsAUnitSquareOnTheBaseline) {
  const GL::Font &font = resources->get<GL::Font>("petscii.font");
  for (unsigned code : {0u, 32u, 65u, 126u, 255u}) {
    SCOPED_TRACE(code);
    EXPECT_FLOAT_EQ(font.get_glyph_advance(code, 0), 1.0f);
  }
}

// The timeline's keyword of each action class.
const std::map<std::type_index, std::string> keywords = {
    {typeid(Qel::DemoScene::Stage::UseInView), "use_stage"},
    {typeid(Qel::DemoScene::Stage::SetCamera), "set_camera"},
    {typeid(Qel::DemoScene::Animate), "animate"},
    {typeid(Screen::BorderFade), "screen_border"},
    {typeid(LightColor), "light_color"},
    {typeid(ShowImage), "show_image"},
    {typeid(FlipCascade), "flip_cascade"},
    {typeid(VortexGather), "vortex_gather"},
    {typeid(VortexSpeed), "vortex_speed"},
    {typeid(VortexDepth), "vortex_depth"},
    {typeid(VortexTravel), "vortex_travel"},
    {typeid(VortexCurve), "vortex_curve"},
    {typeid(SphereRadius), "sphere_radius"},
    {typeid(SphereRotate), "sphere_rotate"},
    {typeid(SphereMove), "sphere_move"},
    {typeid(Sphere::Pulse), "sphere_pulse"},
    {typeid(BarsRoll), "bars_roll"},
    {typeid(BarsTwist), "bars_twist"},
    {typeid(BarsWobble), "bars_wobble"},
    {typeid(Greetings::GreetAction), "greet"},
    {typeid(Ending), "ending"},
};

const char *const effect_names[] = {"main_stage.twisterbars", "main_stage.sphere", "main_stage.vortex",
                                    "main_stage.greetings"};

struct Entry {
  std::string kind;  // the keyword, or the name of a stage's effect applied
  const Qel::DemoScene::Action *action;
  float start, end;
};

bool overlap(const Entry &a, const Entry &b) { return a.start < b.end && b.start < a.end; }
bool within(const Entry &inner, const Entry &outer) { return outer.start <= inner.start && inner.end <= outer.end; }
std::string describe(const Entry &e) {
  return e.kind + " [" + std::to_string(e.start) + ", " + std::to_string(e.end) + "]";
}

class HalvorinTimeline : public HalvorinData {
protected:
  void SetUp() override {
    demo = std::make_unique<Halvorin>(view, *resources);
    Qel::DemoScene::Sequencer &sequencer = demo->get_sequencer();
    std::map<const Qel::DemoScene::Action *, std::string> effects;
    for (const char *name : effect_names)
      effects[&sequencer.get_named_action(name)] = name;
    for (const auto &scheduled : sequencer.get_schedule()) {
      Entry entry{"", scheduled.action, scheduled.start_beat, scheduled.end_beat};
      if (effects.count(scheduled.action))
        entry.kind = effects[scheduled.action];
      else if (keywords.count(typeid(*scheduled.action)))
        entry.kind = keywords.at(typeid(*scheduled.action));
      else
        entry.kind = typeid(*scheduled.action).name();
      schedule.push_back(entry);
    }
  }

  std::vector<Entry> of_kind(const std::string &kind) const {
    std::vector<Entry> found;
    std::copy_if(schedule.begin(), schedule.end(), std::back_inserter(found),
                 [&](const Entry &e) { return e.kind == kind; });
    return found;
  }
  static bool is_content(const Entry &e) {
    return e.kind == "flip_cascade" || e.kind == "ending" || e.kind == "show_image" || e.kind.rfind("main_stage.", 0) == 0;
  }

  GL::OffscreenView view{64, 36, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT)};
  std::unique_ptr<Halvorin> demo;
  std::vector<Entry> schedule;
};

// The music: 92 bars of 4 beats at 125 beats per minute (tools/make-music.sh).
const float music_beats = 92 * 4;

TEST_F(HalvorinTimeline, PlaysAboutThreeMinutesToTheMusicsTempoAndEnd) {
  Qel::DemoScene::Sequencer &sequencer = demo->get_sequencer();
  EXPECT_EQ(sequencer.get_music(), "halvorin.ogg");
  EXPECT_EQ(sequencer.get_beat_duration(), 480000);  // 60 s / 125
  float last_end = 0;
  for (const Entry &e : schedule)
    last_end = std::max(last_end, e.end);
  EXPECT_LE(std::abs(last_end - music_beats), 4.0f);
  EXPECT_NEAR(last_end * 0.48f, 180.0f, 15.0f) << "seconds";
}

TEST_F(HalvorinTimeline, ShowsTheStageThroughItsCameraFromBeatZero) {
  for (const char *kind : {"use_stage", "set_camera"}) {
    const std::vector<Entry> found = of_kind(kind);
    ASSERT_EQ(found.size(), 1u) << kind;
    EXPECT_EQ(found[0].start, 0.0f) << kind;
  }
}

TEST_F(HalvorinTimeline, UsesEveryProductionKeywordAndEveryEffectButNoFadeOrAnimate) {
  std::set<std::string> used;
  for (const Entry &e : schedule)
    used.insert(e.kind);
  for (const auto &[type, keyword] : keywords)
    if (keyword != "animate") {
      EXPECT_TRUE(used.count(keyword)) << keyword;
    }
  for (const char *name : effect_names)
    EXPECT_TRUE(used.count(name)) << name;
  EXPECT_FALSE(used.count("animate"));
  for (const std::string &kind : used)
    EXPECT_TRUE(kind.rfind("main_stage.", 0) == 0 || std::any_of(keywords.begin(), keywords.end(), [&](const auto &k) {
                  return k.second == kind;
                })) << "an action of no known keyword: " << kind;
  // Nothing registers "fade" for the production, and nothing it needs is published.
  const std::string text = QelTest::read_bytes(data_dir + "/halvorin.demo");
  EXPECT_FALSE(QelTest::TextPattern("(^|[^a-z_])(fade|animate)\\s*\\{").search(text).has_value());
}

TEST_F(HalvorinTimeline, GreetsOnlyWhileTheGreetingsRun) {
  const std::vector<Entry> greetings = of_kind("main_stage.greetings");
  ASSERT_FALSE(greetings.empty());
  for (const Entry &greet : of_kind("greet"))
    EXPECT_TRUE(std::any_of(greetings.begin(), greetings.end(), [&](const Entry &g) { return within(greet, g); }))
        << describe(greet);
}

TEST_F(HalvorinTimeline, ShowsImagesOnlyUnderACascadeOrTheEnding) {
  std::vector<Entry> turning = of_kind("flip_cascade");
  const std::vector<Entry> endings = of_kind("ending");
  turning.insert(turning.end(), endings.begin(), endings.end());
  for (const Entry &image : of_kind("show_image"))
    EXPECT_TRUE(std::any_of(turning.begin(), turning.end(), [&](const Entry &t) { return within(image, t); }))
        << describe(image);
}

// The layers a content action fills: next codes, next colours, phases, positions.
std::uint32_t layers_of(const Entry &e) {
  return dynamic_cast<const ScreenState::ContentSource &>(*e.action).get_layers() & 15u;
}

TEST_F(HalvorinTimeline, ContentActionsStartOnBarLinesAndShareNoLayer) {
  std::vector<Entry> content;
  std::copy_if(schedule.begin(), schedule.end(), std::back_inserter(content), is_content);
  for (std::size_t i = 0; i < content.size(); ++i) {
    EXPECT_EQ(std::fmod(content[i].start, 4.0f), 0.0f) << describe(content[i]);
    // A picture turns in under its cascade and a cascade may turn cells that an effect
    // moves; two that fill the same layer would overwrite each other.
    for (std::size_t j = i + 1; j < content.size(); ++j)
      if (overlap(content[i], content[j])) {
        EXPECT_EQ(layers_of(content[i]) & layers_of(content[j]), 0u)
            << describe(content[i]) << " and " << describe(content[j]);
      }
  }
}

TEST_F(HalvorinTimeline, ACascadeResetsThePositionsAfterEachPositionEffect) {
  std::vector<Entry> content;
  std::copy_if(schedule.begin(), schedule.end(), std::back_inserter(content), is_content);
  for (const Entry &effect : content) {
    if (effect.kind.rfind("main_stage.", 0) != 0)
      continue;
    SCOPED_TRACE(describe(effect));
    float next = FLT_MAX;
    for (const Entry &e : content)
      if (e.start >= effect.end)
        next = std::min(next, e.start);
    EXPECT_TRUE(std::any_of(content.begin(), content.end(), [&](const Entry &e) {
      return e.start == next && e.kind == "flip_cascade" && static_cast<const FlipCascade *>(e.action)->reset_positions;
    }));
  }
}

// Every picture turns in: the cells it changes from the picture before (or from the
// screen's own codes, for the first) all lie inside the bounds of a cascade it runs under.
TEST_F(HalvorinTimeline, EachPictureTurnsInUnderACascadeCoveringWhatItChanges) {
  std::vector<Entry> images = of_kind("show_image");
  std::stable_sort(images.begin(), images.end(), [](const Entry &a, const Entry &b) { return a.start < b.start; });
  const std::vector<Entry> cascades = of_kind("flip_cascade");
  std::vector<unsigned> codes(1000), colors(1000);
  for (unsigned i = 0; i < 1000; ++i) {
    codes[i] = i % 256;
    colors[i] = i % 16;
  }
  ASSERT_FALSE(images.empty());
  for (const Entry &image : images) {
    SCOPED_TRACE(describe(image));
    const auto &picture = *static_cast<const ShowImage *>(image.action);
    std::array<int, 4> covered{0, 0, -1, -1};
    for (const Entry &cascade : cascades)
      if (within(image, cascade))
        covered = static_cast<const FlipCascade *>(cascade.action)->bounds;
    unsigned uncovered = 0;
    for (unsigned i = 0; i < 1000; ++i) {
      // A colour change shows only where there is ink.
      const bool changed = picture.characters[i] != codes[i] || (picture.colors[i] != colors[i] && codes[i] != 32);
      const int col = static_cast<int>(i % 40), row = static_cast<int>(i / 40);
      const bool inside = col >= covered[0] && row >= covered[1] && col <= covered[2] && row <= covered[3];
      uncovered += changed && !inside;
      codes[i] = picture.characters[i];
      colors[i] = picture.colors[i];
    }
    EXPECT_EQ(uncovered, 0u) << "cells that change outside the cascade's bounds";
  }
}

}  // namespace

}  // namespace halvorin_data_test
}  // namespace
