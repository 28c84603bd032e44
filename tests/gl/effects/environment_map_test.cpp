// The environment map's sizes, its update schedule, what it renders when, and its template.
#include <gtest/gtest.h>

#include "core/except.h"
#include "gl/effects/environment_map.h"
#include "gl/except.h"
#include "gl/render/renderer.h"
#include "math/matrix.h"
#include "tests/gl/effects/environment_map_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace environment_map_test {

namespace GL = Qel::GL;
using GL::EnvironmentMap;
using QelTest::EnvMapCounter;

namespace {

// Looks the uniform up by its tag and returns its stored floats, or nullptr when the data holds no
// uniform of that name, so callers assert on the pointer before reading it.
const float *value_of(const GL::ProgramData &data, const char *name) {
  const auto *record = data.find_uniform(GL::Tag(name));
  return record ? static_cast<const float *>(data.get_data(*record)) : nullptr;
}

// The content counter is placed through `placement`. Because content.matrix points at that member,
// a test can move the content between frames by assigning a new matrix to it.
class EnvironmentMapTest : public QelTest::EnvMapTest {
protected:
  // The frames, counted from 1, in which the environment was drawn into the six faces.
  std::vector<int> run_frames(EnvironmentMap &effect, int count) {
    // Counts what the environment counter recorded before and after each frame. An update draws
    // the environment once into each of the six cube faces, so a frame that adds any other nonzero
    // count fails. For example, interval 3 over 8 frames yields {1, 4, 7}.
    std::vector<int> updated;
    for (int frame = 1; frame <= count; ++frame) {
      const std::size_t before = environment.rendered.size();
      QelTest::render_frame(*renderer, effect);
      const std::size_t drawn = environment.rendered.size() - before;
      // Zero means no update this frame; six means one draw per face. A partial count such as 3 is
      // reported with its value.
      EXPECT_TRUE(drawn == 0 || drawn == 6) << drawn;
      if (drawn)
        updated.push_back(frame);
    }
    return updated;
  }

  // The base SetUp runs first, and the renderer is emplaced only afterwards, which is what the
  // optional field allows.
  void SetUp() override {
    EnvMapTest::SetUp();
    // By default the content has a placement, at (1, 2, 3). A test that needs no placement sets
    // this back to nullptr before building the effect.
    content.matrix = &placement;
    renderer.emplace();
  }

  GL::Matrix placement = GL::Matrix::translation({1, 2, 3});
  EnvMapCounter content;
  EnvMapCounter environment;
  // Made once the global resources it reads exist.
  std::optional<GL::Renderer> renderer;
};

// One constructor call: the cube size, the roughness level count, and whether the constructor
// should accept the pair or throw std::invalid_argument.
struct SizeCase {
  unsigned size, levels;
  bool accepted;
};
// 2^(levels-1) must stay below the size, and the irradiance map of size / 4 needs a texel.
const SizeCase size_cases[] = {
  {512, 9, true},   // 256 < 512
  {512, 10, false}, // 512 is not below 512
  {512, 0, false},
  {16, 5, false},   // 16 is not below 16
  {16, 4, true},
  {2, 1, false},    // irradiance 0 x 0
  {3, 1, false},
  {4, 1, true},
};

// Each case gets its own trace, so a failing pair shows its size and level count. An accepted case
// checks the textures' sizes and level counts. A refused one must throw invalid_argument from the
// constructor.
TEST_F(EnvironmentMapTest, RefusesLevelsTheSizeCannotHoldAndSizesBelowFour) {
  for (const SizeCase &c : size_cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.levels));
    if (c.accepted) {
      EnvironmentMap effect(c.size, GL::RGBA16F, c.levels, content, environment);
      EXPECT_EQ(effect.get_environment_texture().get_size(), c.size);
      EXPECT_EQ(effect.get_environment_texture().get_levels(), c.levels);
      // The irradiance map is a quarter of the size: 512 gives 128, and 4 gives 1.
      EXPECT_EQ(effect.get_irradiance_texture().get_size(), c.size / 4);
    } else {
      QelTest::expect_exception<std::invalid_argument>(
          [&] { EnvironmentMap(c.size, GL::RGBA16F, c.levels, content, environment); },
          "EnvironmentMap::EnvironmentMap");
    }
  }
}

struct IntervalCase {
  unsigned interval;
  std::vector<int> updated;
};
// Interval 1 updates every frame, interval 3 updates every third frame from frame 1, and interval
// 0 updates only in the first frame.
const IntervalCase interval_cases[] = {
  {1, {1, 2, 3, 4, 5, 6, 7, 8}},
  {3, {1, 4, 7}},
  {0, {1}},
};

// A new effect for each case, so every schedule starts again from the first frame.
TEST_F(EnvironmentMapTest, UpdatesInTheFirstFrameAndThenEveryIntervalFrames) {
  for (const IntervalCase &c : interval_cases) {
    SCOPED_TRACE(c.interval);
    EnvironmentMap effect(8, GL::RGBA16F, content, environment);
    effect.set_update_interval(c.interval);
    EXPECT_EQ(run_frames(effect, 8), c.updated);
  }
}

// After the update in frame 1, interval 6 would next update in frame 7. Interval 3 moves that
// update to frame 4 and the following one to frame 7. run_frames counts from 1 again, which is why
// these show up as 3 and 6.
TEST_F(EnvironmentMapTest, AShorterIntervalShortensTheWait) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  effect.set_update_interval(6);
  EXPECT_EQ(run_frames(effect, 1), std::vector<int>{1});
  // Five frames to wait, cut to two.
  effect.set_update_interval(3);
  EXPECT_EQ(run_frames(effect, 7), (std::vector<int>{3, 6}));
}

// With interval 5 the next scheduled update would be frame 6. Queuing moves it to the very next
// frame, which is frame 3 overall and 1 in the new count.
TEST_F(EnvironmentMapTest, AQueuedUpdateComesInTheNextFrame) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  effect.set_update_interval(5);
  EXPECT_EQ(run_frames(effect, 2), std::vector<int>{1});
  effect.queue_update();
  EXPECT_EQ(run_frames(effect, 1), std::vector<int>{1});
}

// Over 4 frames at interval 2, the content is set up and finished in every frame. The environment
// is set up only in updating frames 1 and 3, yet it is finished in all four.
TEST_F(EnvironmentMapTest, SetsUpAndFinishesTheEnvironmentOnlyAroundUpdates) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  effect.set_update_interval(2);
  run_frames(effect, 4);
  EXPECT_EQ(content.setups, 4);
  EXPECT_EQ(content.finishes, 4);
  EXPECT_EQ(environment.setups, 2);
  // Every frame, also those without an update.
  EXPECT_EQ(environment.finishes, 4);
}

// Without a placement or a fixed point the effect has no centre, so no frame draws the six faces.
// The attempts still happen on schedule, in frames 1 and 3.
TEST_F(EnvironmentMapTest, AContentWithoutPlacementAndNoFixedPointMakesNoUpdate) {
  content.matrix = nullptr;
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  effect.set_update_interval(2);
  EXPECT_EQ(run_frames(effect, 4), std::vector<int>{});
  // Each attempt sets the environment up; the wait restarts after it.
  EXPECT_EQ(environment.setups, 2);
  // A fixed position supplies the centre, and the queued update then draws in the next frame.
  effect.set_fixed_position({0, 0, 0});
  effect.queue_update();
  EXPECT_EQ(run_frames(effect, 1), std::vector<int>{1});
}

// Before any frame, both matrices are identity. After a frame, world_env_matrix is the content's
// placement and env_world_matrix is its inverse. Once a fixed position is set, it replaces the
// placement even when the content moves.
TEST_F(EnvironmentMapTest, TheCentreFollowsTheContentUntilFixed) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  const float *to_env = value_of(effect.get_shader_data(), "env_world_matrix");
  const float *to_world = value_of(effect.get_shader_data(), "world_env_matrix");
  ASSERT_TRUE(to_env && to_world);
  EXPECT_EQ(GL::Matrix(to_world), GL::Matrix());
  EXPECT_EQ(GL::Matrix(to_env), GL::Matrix());

  run_frames(effect, 1);
  // The inverse of translation (1, 2, 3) is translation (-1, -2, -3), which is what
  // env_world_matrix must hold.
  EXPECT_EQ(GL::Matrix(value_of(effect.get_shader_data(), "world_env_matrix")), GL::Matrix::translation({1, 2, 3}));
  EXPECT_EQ(GL::Matrix(value_of(effect.get_shader_data(), "env_world_matrix")),
            GL::Matrix::translation({-1, -2, -3}));
  placement = GL::Matrix::translation({4, 5, 6});
  run_frames(effect, 1);
  EXPECT_EQ(GL::Matrix(value_of(effect.get_shader_data(), "world_env_matrix")), GL::Matrix::translation({4, 5, 6}));
  effect.set_fixed_position({-7, 8, 0.5f});
  placement = GL::Matrix::translation({9, 9, 9});
  run_frames(effect, 1);
  EXPECT_EQ(GL::Matrix(value_of(effect.get_shader_data(), "world_env_matrix")),
            GL::Matrix::translation({-7, 8, 0.5f}));
}

// The environment's inner renderable is the effect itself, so setup_frame re-enters the effect
// while drawing the faces. The content must receive nothing during that, and only the later render
// with the default tag reaches it, exactly once.
TEST_F(EnvironmentMapTest, DrawsNothingWhileItsOwnEnvironmentRendersIt) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  environment.inner = &effect;
  renderer->begin();
  effect.setup_frame(*renderer);
  // setup_frame alone performs the update: one environment draw per face.
  EXPECT_EQ(environment.rendered.size(), 6u);
  EXPECT_TRUE(content.rendered.empty());
  effect.render(*renderer, GL::Tag());
  effect.finish_frame();
  renderer->end();
  EXPECT_EQ(content.rendered, std::vector<GL::Tag>{GL::Tag()});
}

// At each render the spy looks up the three map names among the renderer's texture bindings. It
// counts only bindings with replaced_by < 0, and for a repeated name the last such binding is
// kept. The "shadow" pass must see none of the maps, while the default pass sees the effect's own
// three textures.
TEST_F(EnvironmentMapTest, BindsItsMapsOnlyInEnabledPasses) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  struct Spy : GL::Renderable {
    mutable std::vector<const GL::Texture *> seen;
    void render(GL::Renderer &r, GL::Tag) const override {
      seen.clear();
      for (const char *name : {"environment_map", "environment_depth", "irradiance_map"}) {
        const GL::Texture *found = nullptr;
        for (const auto &binding : r.get_texture_bindings())
          if (binding.tag == GL::Tag(name) && binding.replaced_by < 0)
            found = binding.texture;
        seen.push_back(found);
      }
    }
  } spy;
  // The spy is the content of this effect. Rendering it directly, without setup_frame, inspects
  // only what render binds.
  EnvironmentMap spied(8, GL::RGBA16F, spy, environment);
  spied.set_fixed_position({0, 0, 0});
  renderer->begin();
  spied.render(*renderer, GL::Tag("shadow"));
  EXPECT_EQ(spy.seen, (std::vector<const GL::Texture *>{nullptr, nullptr, nullptr}));
  spied.render(*renderer, GL::Tag());
  EXPECT_EQ(spy.seen, (std::vector<const GL::Texture *>{&spied.get_environment_texture(),
                                                         &spied.get_depth_texture(),
                                                         &spied.get_irradiance_texture()}));
  renderer->end();
}

// With 5 levels there are four steps after level 0, so level i maps to 1 - sqrt(1 - i/4). The 1e-7
// tolerance leaves room for little more than float rounding.
TEST(EnvironmentMapRoughness, FiveLevelsArePrefilteredForTheseRoughnesses) {
  // 1 - sqrt(1 - i/4): 1 - sqrt(3)/2, 1 - sqrt(2)/2, 1/2 and 1.
  const float expected[] = {0.1339746f, 0.2928932f, 0.5f, 1.0f};
  for (unsigned level = 1; level <= 4; ++level)
    EXPECT_NEAR(EnvironmentMap::get_level_roughness(level, 5), expected[level - 1], 1e-7f) << level;
}

// Even this effect's prefilter data holds the cube faces and a sample count of 128, both of which
// the irradiance pass reads.
TEST_F(EnvironmentMapTest, OneLevelStillGivesTheIrradiancePassItsFacesAndSamples) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  const GL::ProgramData &data = effect.get_prefilter_data();
  ASSERT_NE(data.find_uniform(GL::Tag("faces")), nullptr);
  const auto *samples = data.find_uniform(GL::Tag("n_samples"));
  ASSERT_NE(samples, nullptr);
  // n_samples is stored as an int, so it is read through an int pointer rather than with value_of.
  EXPECT_EQ(*static_cast<const int *>(data.get_data(*samples)), 128);
  // Face 0 (+X): s = -Z, t = -Y, direction +X, column by column.
  const float face0[9] = {0, 0, -1, 0, -1, 0, 1, 0, 0};
  // The faces uniform holds one column-major 3x3 matrix per face, so its first nine floats are
  // face 0.
  const float *faces = value_of(data, "faces");
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(faces[i], face0[i]) << i;
}

// With depth clip 0.5 to 50, the column-major elements 0 and 5 hold the cotangent and 10 and 14
// hold the depth terms. Multiplying the projection by its inverse must give identity, whose
// diagonal sits at indices 0, 5, 10 and 15, where i % 5 == 0.
TEST_F(EnvironmentMapTest, PublishesTheFaceProjectionAndItsInverse) {
  EnvironmentMap effect(8, GL::RGBA16F, content, environment);
  effect.set_depth_clip(0.5f, 50.0f);
  const GL::Matrix projection(value_of(effect.get_shader_data(), "env_projection_matrix"));
  const GL::Matrix inverse(value_of(effect.get_shader_data(), "env_projection_inverse"));
  // A right angle with aspect 1: cot(45 degrees) = 1 on the diagonal; depth from 0 to 1:
  // -f/(f-n) = -50/49.5 and -fn/(f-n) = -25/49.5.
  EXPECT_FLOAT_EQ(projection[0], 1.0f);
  EXPECT_FLOAT_EQ(projection[5], 1.0f);
  // -50 / 49.5 is about -1.0101.
  EXPECT_FLOAT_EQ(projection[10], -50.0f / 49.5f);
  EXPECT_FLOAT_EQ(projection[14], -25.0f / 49.5f);
  const GL::Matrix product = projection * inverse;
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
}

// The loader fills the template from statement text. create then resolves the "probe" and "room"
// names through the map and builds an effect with the loaded size, levels, format, depth clip,
// fixed point and enabled method.
TEST_F(EnvironmentMapTest, TheTemplateLoadsItsSettingsAndMakesTheMap) {
  EnvironmentMap::Template tmpl;
  Qel::DataFile::Collection collection;
  EnvironmentMap::Template::Loader loader(tmpl, collection);
  QelTest::load_text(loader, "content \"probe\";\nenvironment \"room\";\nsize 32;\nroughness_levels 3;\n"
                             "format RGB16F;\ndepth_clip 0.5 50;\nfixed_position 1 2 3;\n"
                             "enable_for_method \"gloss\";\n");
  EXPECT_EQ(tmpl.size, 32u);
  EXPECT_EQ(tmpl.roughness_levels, 3u);
  EXPECT_EQ(tmpl.format, GL::RGB16F);
  EXPECT_EQ(tmpl.environment, "room");
  EXPECT_TRUE(tmpl.use_fixed_pos);

  const std::map<std::string, GL::Renderable *> renderables = {{"probe", &content}, {"room", &environment}};
  // create returns a raw pointer, and the test takes ownership of it here.
  std::unique_ptr<EnvironmentMap> made(tmpl.create(renderables));
  EXPECT_EQ(made->get_environment_texture().get_size(), 32u);
  EXPECT_EQ(made->get_environment_texture().get_levels(), 3u);
  EXPECT_EQ(made->get_environment_texture().get_format(), GL::RGB16F);
  EXPECT_TRUE(made->is_enabled_for_method(GL::Tag("gloss")));
  // Element 10 matches the depth_clip 0.5 50 statement, just as in the projection test.
  EXPECT_FLOAT_EQ(GL::Matrix(value_of(made->get_shader_data(), "env_projection_matrix"))[10], -50.0f / 49.5f);
  // The content has a placement; the fixed point wins over it.
  content.matrix = &placement;
  run_frames(*made, 1);
  EXPECT_EQ(GL::Matrix(value_of(made->get_shader_data(), "world_env_matrix")), GL::Matrix::translation({1, 2, 3}));
}

TEST_F(EnvironmentMapTest, TheTemplateDefaults) {
  const EnvironmentMap::Template tmpl;
  EXPECT_EQ(tmpl.size, 512u);
  EXPECT_EQ(tmpl.format, GL::RGBA16F);
  EXPECT_EQ(tmpl.roughness_levels, 5u);
  EXPECT_FALSE(tmpl.use_fixed_pos);
  EXPECT_FLOAT_EQ(tmpl.near, 0.1f);
  EXPECT_FLOAT_EQ(tmpl.far, 100.0f);
}

// A slot whose name maps to nullptr makes create throw invalid_operation. A name absent from the
// map throws key_error, whose text includes the quoted name.
TEST_F(EnvironmentMapTest, TheTemplateRefusesSlotsBoundToNothingOrMissing) {
  EnvironmentMap::Template tmpl;
  tmpl.size = 8;
  tmpl.roughness_levels = 1;
  Qel::DataFile::Collection collection;
  EnvironmentMap::Template::Loader loader(tmpl, collection);
  QelTest::load_text(loader, "content \"probe\";\nenvironment \"room\";\n");
  // Each create is wrapped in delete, so a call that fails to throw does not leak the effect.
  QelTest::expect_exception<GL::invalid_operation>(
      [&] { delete tmpl.create({{"probe", &content}, {"room", nullptr}}); }, "EnvironmentMap::Template::create");
  QelTest::expect_exception<GL::invalid_operation>(
      [&] { delete tmpl.create({{"probe", nullptr}, {"room", &environment}}); }, "EnvironmentMap::Template::create");
  QelTest::expect_exception<Qel::key_error>([&] { delete tmpl.create({{"probe", &content}}); }, "\"room\"");
}

}  // namespace

}  // namespace environment_map_test
}  // namespace
