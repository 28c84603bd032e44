// The shadow map's template: its statements, lights and lightings found in the resources
// by name, and what create builds from it or refuses.
#include "core/except.h"
#include "datafile/builtin_source.h"
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/effects/shadow_map.h"
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "gl/render/renderer.h"
#include "gl/render/sequence_template.h"
#include "io/memory.h"
#include "tests/gl/effects/shadow_map_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace shadow_map_template_test {

namespace GL = Qel::GL;
using QelTest::expect_exception;
using QelTest::ShadowProbe;
using QelTest::shadow_entry;
using QelTest::uniform_values;

namespace {

// Registers a sun, a lamp and a lighting that attaches the sun then the lamp, so the sun has
// lighting index 0 and the lamp index 1. The slots bind "world" and "casters" to probes, and
// "empty" to null so create's refusals can be reached.
class ShadowMapTemplateTest : public QelTest::ShadowMapTest {
protected:
  ShadowMapTemplateTest() {
    files.add_file("sun.light", "type directional; direction 0 -1 0;");
    files.add_file("lamp.light", "type point; position 0 2 0;");
    files.add_file("scene.lightn", "light \"sun.light\"; light \"lamp.light\";");
    resources.add_source(files);
  }

  // "main.seq" is the source name that data errors report; the loader resolves light and lighting
  // names against the fixture's resources.
  std::unique_ptr<GL::ShadowMap::Template> load(const std::string &text) {
    auto loaded = std::make_unique<GL::ShadowMap::Template>();
    Qel::IO::Memory io(text.data(), text.size());
    Qel::DataFile::Parser parser(io, "main.seq");
    GL::ShadowMap::Template::Loader loader(*loaded, resources);
    loader.load(parser);
    return loaded;
  }

  // Takes ownership of the created map; create looks up the content and caster names in slots.
  std::unique_ptr<GL::ShadowMap> create(const GL::ShadowMap::Template &t) {
    return std::unique_ptr<GL::ShadowMap>(t.create(slots));
  }

  Qel::DataFile::BuiltinSource files;
  ShadowProbe content;
  ShadowProbe caster;
  std::map<std::string, GL::Renderable *> slots = {{"world", &content}, {"casters", &caster}, {"empty", nullptr}};
};

// Lists the lamp before the sun, the reverse of the lighting's order, so atlas placement can be
// told apart from the index of each light's entry.
const char *const full_template =
    "content \"world\";\n"
    "lighting \"scene.lightn\";\n"
    "size 1024 512;\n"
    "light \"lamp.light\" { size 256; shadow_caster \"casters\"; };\n"
    "light \"sun.light\" { size 512; shadow_caster \"casters\"; };\n"
    "target 1 2 3; radius 5; depth_bias 2; darkness 0.5;\n"
    "enable_for_method \"lit\";\n";

TEST_F(ShadowMapTemplateTest, TheStatementsFillTheTemplate) {
  auto t = load(full_template);
  EXPECT_EQ(t->get_content(), "world");
  EXPECT_EQ(t->lighting, &resources.get<GL::Lighting>("scene.lightn"));
  EXPECT_EQ(t->width, 1024u);
  EXPECT_EQ(t->height, 512u);
  ASSERT_EQ(t->lights.size(), 2u);
  EXPECT_EQ(t->lights[0].light, &resources.get<GL::Light>("lamp.light"));
  EXPECT_EQ(t->lights[0].size, 256u);
  EXPECT_EQ(t->lights[0].shadow_caster, "casters");
  EXPECT_EQ(t->lights[1].light, &resources.get<GL::Light>("sun.light"));
  EXPECT_EQ(t->target, GL::ShadowMap::Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(t->radius, 5.0f);
  EXPECT_EQ(t->depth_bias, 2.0f);
  EXPECT_EQ(t->darkness, 0.5f);
  EXPECT_EQ(t->get_methods(), std::vector<GL::Tag>{GL::Tag("lit")});
  // One number sizes both sides.
  EXPECT_EQ(load("size 256;")->height, 256u);
}

TEST_F(ShadowMapTemplateTest, TheDefaultsAreA2048AtlasAndTheSettersDefaults) {
  GL::ShadowMap::Template t;
  EXPECT_EQ(t.width, 2048u);
  EXPECT_EQ(t.height, 2048u);
  EXPECT_EQ(t.lighting, nullptr);
  EXPECT_EQ(t.radius, 1.0f);
  EXPECT_EQ(t.depth_bias, 4.0f);
  EXPECT_EQ(t.darkness, 1.0f);
}

TEST_F(ShadowMapTemplateTest, CreatesTheShadowMapWithItsLightsInOrder) {
  auto t = load(full_template);
  auto shadow = create(*t);
  // The lamp is light 1 of the lighting, placed first; the sun beside it.
  EXPECT_EQ(shadow_entry(*shadow, 1, "type"), std::vector<float>{2});
  // The lamp's 256 square goes first at (0,0) in the 1024 by 512 atlas: 256/1024 = 0.25 wide and
  // 256/512 = 0.5 tall.
  EXPECT_EQ(shadow_entry(*shadow, 1, "region"), (std::vector<float>{0, 0, 0.25f, 0.5f}));
  EXPECT_EQ(shadow_entry(*shadow, 0, "type"), std::vector<float>{1});
  // The sun's 512 square sits right of the lamp at x 256: 256/1024 = 0.25, with 512/1024 = 0.5 by
  // 512/512 = 1.
  EXPECT_EQ(shadow_entry(*shadow, 0, "region"), (std::vector<float>{0.25f, 0, 0.5f, 1}));
  // The lamp's four views take matrices 0 to 3, so the sun's single view is matrix 4.
  EXPECT_EQ(shadow_entry(*shadow, 0, "matrix_index"), std::vector<float>{4});
  EXPECT_EQ(shadow_entry(*shadow, 0, "darkness"), std::vector<float>{0.5f});
  EXPECT_TRUE(shadow->is_enabled_for_method(GL::Tag("lit")));

  GL::Renderer renderer;
  renderer.begin();
  shadow->setup_frame(renderer);
  shadow->finish_frame();
  renderer.end();
  // 2 / 512.
  EXPECT_EQ(shadow_entry(*shadow, 0, "bias"), (std::vector<float>{0.00390625f, 0}));
  // The sun looks down at the target from the middle of a box of side 10: the target lies
  // at the centre of its square, halfway in depth, and 5 below it on the far plane.
  const std::vector<float> m = uniform_values(shadow->get_shader_data(), "shd_world_matrix");
  // Five matrices of 16 floats: four for the lamp, then the sun's.
  ASSERT_EQ(m.size(), 5u * 16);
  const float *sun = &m[4 * 16];
  // The target, and the point 5 below it along the sun's direction 0 -1 0.
  const float points[2][3] = {{1, 2, 3}, {1, -3, 3}};
  const float want[2][3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 1}};
  for (int p = 0; p < 2; ++p)
    for (int row = 0; row < 3; ++row) {
      // Column-major product: element col*4+row times the coordinate, plus the translation in
      // elements 12 to 14 (the point's w is 1).
      float v = sun[12 + row];
      for (int col = 0; col < 3; ++col)
        v += sun[col * 4 + row] * points[p][col];
      EXPECT_NEAR(v, want[p][row], 1e-5) << "point " << p << " row " << row;
    }
}

TEST_F(ShadowMapTemplateTest, CreateRefusesWhatItCannotBuild) {
  struct Case {
    const char *what;
    const char *text;
  };
  // Each of these loads but must fail in create with invalid_operation.
  const Case refused[] = {
      {"no lighting, no light", "content \"world\";"},
      {"no lighting", "content \"world\"; light \"sun.light\" { size 256; shadow_caster \"casters\"; };"},
      {"content bound to nothing", "content \"empty\"; lighting \"scene.lightn\";"},
      {"caster bound to nothing",
       "content \"world\"; lighting \"scene.lightn\"; light \"sun.light\" { size 256; shadow_caster \"empty\"; };"},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.what);
    auto t = load(c.text);
    expect_exception<GL::invalid_operation>([&] { create(*t); }, "ShadowMap::Template::create");
  }
  // A name absent from slots fails with key_error instead, for the content and for a caster alike.
  EXPECT_THROW(create(*load("content \"nowhere\"; lighting \"scene.lightn\";")), Qel::key_error);
  EXPECT_THROW(create(*load("content \"world\"; lighting \"scene.lightn\";"
                            "light \"sun.light\" { size 256; shadow_caster \"nowhere\"; };")),
               Qel::key_error);
  // Darkness 2 is outside 0 to 1; the error names set_darkness, so create applies the value
  // through that setter.
  expect_exception<std::invalid_argument>([&] { create(*load("content \"world\"; lighting \"scene.lightn\"; darkness 2;")); },
                                          "ShadowMap::set_darkness");
}

// A kind of light the shadow map has no views for.
struct SpotLight : GL::Light {
  // A light of neither the directional nor the point kind, with no shader data, to reach create's
  // check on kinds.
  void fill_shader_data(GL::ProgramData &, const std::string &) const override {}
};

TEST_F(ShadowMapTemplateTest, CreateRefusesEntriesWithoutALightOrOfAnotherKind) {
  SpotLight spot;
  GL::Lighting lighting;
  lighting.attach(spot);
  // First an entry with a null light, then one whose light is of the unsupported kind; both must
  // be refused.
  for (const GL::Light *light : {static_cast<const GL::Light *>(nullptr), static_cast<const GL::Light *>(&spot)}) {
    auto t = load("content \"world\";");
    // Set directly, since the spot light and its lighting exist only in this test and not in the
    // resources.
    t->lighting = &lighting;
    t->lights.push_back({light, 256, "casters"});
    expect_exception<GL::invalid_operation>([&] { create(*t); }, "ShadowMap::Template::create");
  }
}

TEST_F(ShadowMapTemplateTest, ALightWithoutSizeIsAnErrorAtItsStatement) {
  try {
    load("lighting \"scene.lightn\";\nlight \"sun.light\" { shadow_caster \"casters\"; };\n");
    ADD_FAILURE() << "no error";
  } catch (const Qel::DataFile::data_error &e) {
    EXPECT_EQ(e.get_source(), "main.seq");
    EXPECT_EQ(e.get_line(), 2);
  }
}

TEST_F(ShadowMapTemplateTest, AnEffectBlockOfTypeShadowMapReadsTheTemplate) {
  GL::SequenceTemplate sequence;
  GL::SequenceTemplate::Loader loader(sequence, resources);
  QelTest::load_text(loader,
                     "effect \"shadowed\" { type shadow_map; content \"world\"; lighting \"scene.lightn\";\n"
                     "  light \"sun.light\" { size 256; shadow_caster \"casters\"; }; darkness 0.75; };\n",
                     "main.seq");
  ASSERT_EQ(sequence.get_renderables().size(), 1u);
  // The sequence keeps the template behind its generic effect pointer; the cast checks that "type
  // shadow_map" chose the shadow map's template.
  const auto *t = dynamic_cast<const GL::ShadowMap::Template *>(sequence.get_renderables()[0].effect_template.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->darkness, 0.75f);
  ASSERT_EQ(t->lights.size(), 1u);
  EXPECT_EQ(t->lights[0].size, 256u);
}

TEST(ShadowMapKind, IsRegisteredOnceAndAmongTheEffectsOnly) {
  expect_exception<Qel::key_error>(
      [] {
        // Registering the name a second time throws key_error quoting it.
        GL::SequenceTemplate::TemplateLoader<GL::Effect>::get_registry().register_type<GL::ShadowMap::Template>(
            "shadow_map");
      },
      "\"shadow_map\"");
  // A post-processor loader does not know shadow_map, so the type statement fails as a data_error
  // carrying source, line and the key_error.
  GL::SequenceTemplate::TemplateLoader<GL::PostProcessor> loader(nullptr);
  expect_exception<Qel::DataFile::data_error>([&] { QelTest::load_text(loader, "type shadow_map;\n", "main.seq"); },
                                              "main.seq:1: Qel::key_error (\"shadow_map\")");
}

}  // namespace

}  // namespace shadow_map_template_test
}  // namespace
