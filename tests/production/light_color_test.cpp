// The light colour action: its smoothstep from the light's colour, its loader, and that
// every update counts as a change of the light.
#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "demoscene/stage.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "production/light_color.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {
namespace light_color_test {

namespace GL = Qel::GL;

namespace {

// The lamp is stored as a GL::Light pointer, the type the loader asks for; other holds an int, so
// naming main_stage.other gives the type mismatch checked in TheLoaderNeedsALight.
struct LampStage : Qel::DemoScene::Stage {
  GL::PointLight lamp;
  int other = 0;
  void add_things(Qel::DemoScene::Demo::ThingMap &things, const std::string &prefix) override {
    things[prefix + "light"] = static_cast<GL::Light *>(&lamp);
    things[prefix + "other"] = &other;
  }
  std::unique_ptr<GL::Renderable> create_pipeline(GL::View &) override { return nullptr; }
};

struct LightColorTest : ::testing::Test {
  QelTest::IdleView view;
  Qel::DataFile::Collection resources;
  LampStage stage;
  // demo comes after view and resources because members are built in declaration order and its
  // initializer takes both.
  Qel::DemoScene::Demo demo{view, resources};

  LightColorTest() { demo.add_stage("main_stage", stage); }

  // Loads the block and then calls validate, whose error for a missing light reads plain no light,
  // while errors thrown during loading carry the place test.txt:1.
  LightColor read(const std::string &text) {
    LightColor action;
    LightColor::Loader loader(action, demo);
    QelTest::load_text(loader, text);
    action.validate();
    return action;
  }
};

void expect_color(const GL::Color &actual, const GL::Color &expected) {
  EXPECT_FLOAT_EQ(actual.r, expected.r);
  EXPECT_FLOAT_EQ(actual.g, expected.g);
  EXPECT_FLOAT_EQ(actual.b, expected.b);
  EXPECT_FLOAT_EQ(actual.a, expected.a);
}

// from is set on the lamp before start; midway is expected halfway through the span, and end after
// end.
struct FadeCase {
  const char *statements;
  GL::Color from;
  GL::Color midway;
  GL::Color end;
};

TEST_F(LightColorTest, FadesFromTheLightsColourAlongASmoothstep) {
  const FadeCase cases[] = {
      {"", {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}},
      {"color 0 0 1;", {1, 0.5f, 0, 1}, {0.5f, 0.25f, 0.5f, 1}, {0, 0, 1, 1}},
      {"color 2 2 2;", {0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}},
      // A light without alpha starts from the target's colour: only the alpha fades.
      {"color 0.2 0.4 0.6;", {1, 1, 1, 0}, {0.2f, 0.4f, 0.6f, 0.5f}, {0.2f, 0.4f, 0.6f, 1}},
  };
  for (const FadeCase &c : cases) {
    SCOPED_TRACE(c.statements);
    stage.lamp.set_color(c.from);
    LightColor action = read(std::string("light \"main_stage.light\";") + c.statements);
    // From beat 4 for 2 beats, beat 5 gives r 0.5, where the smoothstep 3r²−2r³ is also 0.5, so
    // midway is the plain average: (1, 0.5, 0) and (0, 0, 1) give (0.5, 0.25, 0.5). The empty case
    // shows the default target is white, and color 2 2 2 shows that targets above 1 are kept.
    action.start(4, 2);
    action.tick(5, 1);
    expect_color(stage.lamp.get_color(), c.midway);
    action.end(6);
    expect_color(stage.lamp.get_color(), c.end);
  }
}

TEST_F(LightColorTest, EveryUpdateChangesTheLight) {
  // The lamp is already white, the default target, so its colour never changes; the generation
  // must still rise on start and on each tick, even at the same beat.
  stage.lamp.set_color(GL::Color(1, 1, 1, 1));
  LightColor action = read("light \"main_stage.light\";");
  std::uint32_t generation = stage.lamp.get_generation();
  action.start(0, 0);
  EXPECT_GT(stage.lamp.get_generation(), generation);
  for (float beat : {0.0f, 0.0f, 0.0f}) {
    generation = stage.lamp.get_generation();
    action.tick(beat, 0);
    EXPECT_GT(stage.lamp.get_generation(), generation);
  }
  // Of length 0, the target at once.
  expect_color(stage.lamp.get_color(), GL::Color(1, 1, 1, 1));
}

TEST_F(LightColorTest, TheNextLightingRefreshCarriesTheNewColour) {
  GL::Lighting lighting;
  lighting.attach(stage.lamp);
  stage.lamp.set_color(GL::Color(1, 0.5f, 0, 1));
  // This first call builds the data with the old colour, so the later call shows the action's
  // change reaching data already built.
  lighting.get_shader_data();
  LightColor action = read("light \"main_stage.light\"; color 0 0 1;");
  action.start(4, 2);
  action.tick(5, 1);
  const GL::ProgramData &data = lighting.get_shader_data();
  const GL::ProgramData::TaggedUniform *color = data.find_uniform("light_sources[0].color");
  ASSERT_NE(color, nullptr);
  float rgb[3];
  // The uniform must hold exactly three floats before they are copied out; they should be the
  // midway colour at r 0.5.
  ASSERT_EQ(color->data_size, sizeof(rgb));
  std::memcpy(rgb, data.get_data(*color), sizeof(rgb));
  EXPECT_FLOAT_EQ(rgb[0], 0.5f);
  EXPECT_FLOAT_EQ(rgb[1], 0.25f);
  EXPECT_FLOAT_EQ(rgb[2], 0.5f);
}

TEST_F(LightColorTest, TheLoaderNeedsALight) {
  // A missing light fails only at validate, so its error has no place; an unknown key fails while
  // loading and carries one.
  EXPECT_EQ(QelTest::error_of([&] { read("color 1 1 1;"); }), "no light");
  EXPECT_EQ(QelTest::error_of([&] { read("light \"main_stage.lamp\";"); }),
            "test.txt:1: Qel::key_error (\"main_stage.lamp\")");
  // main_stage.other exists but holds an int, so the error names the expected Qel::GL::Light*.
  EXPECT_NE(QelTest::error_of([&] { read("light \"main_stage.other\";"); }).find("expected: Qel::GL::Light*"),
            std::string::npos);
  EXPECT_NE(QelTest::error_of([&] { read("light \"main_stage.light\"; color 1 1;"); }), "no error");
  EXPECT_EQ(read("light \"main_stage.light\"; color 0 1 0;").light, &stage.lamp);
}

}  // namespace

}  // namespace light_color_test
}  // namespace
