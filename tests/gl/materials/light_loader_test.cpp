// Lights and lightings read from data files.
#include "datafile/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "tests/gl/materials/light_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {
namespace light_loader_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::LightCollection;
using QelTest::load_text;
using QelTest::stored;
using Vector3 = PointLight::Vector3;

namespace {

// The light a ".light" text defines, owned by the caller; lights need no collection.
std::unique_ptr<Light> load_light(const char *text) {
  Light::GenericLoader loader;
  // The file name appears only in error messages, as the "lamp.light:N:" prefix that the failure
  // cases expect.
  load_text(loader, text, "lamp.light");
  return std::unique_ptr<Light>(loader.get_object());
}

}  // namespace

TEST(LightLoader, ColorStatementsGiveAnOpaqueColour) {
  // The integer and decimal spellings must parse to the same colour, and a three-component color
  // statement gets alpha 1.
  for (const char *text : {"color 1 0.5 0;", "color 1.0 0.5 0.0;"}) {
    DirectionalLight directional;
    DirectionalLight::Loader d(directional);
    load_text(d, text, "sun.light");
    EXPECT_EQ(directional.get_color(), Color(1, 0.5f, 0, 1)) << text;
    PointLight point;
    PointLight::Loader p(point);
    load_text(p, text, "lamp.light");
    EXPECT_EQ(point.get_color(), Color(1, 0.5f, 0, 1)) << text;
  }
}

TEST(LightLoader, TheTypeStatementChoosesTheKind) {
  // position, attenuation and color are known only after type point has chosen a PointLight, which
  // is why type comes first here.
  std::unique_ptr<Light> light = load_light("type point; position 1 2 3.5; attenuation 1 0.5 0.25; color 0 1 0;");
  auto *point = dynamic_cast<PointLight *>(light.get());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->get_position(), Vector3(1.0f, 2.0f, 3.5f));
  // The position is also the translation of the light's matrix, whose elements 12, 13 and 14 hold
  // x, y and z, so element 13 is y = 2.
  EXPECT_EQ(point->get_matrix()[13], 2.0f);
  EXPECT_EQ(point->get_attenuation()[1], 0.5f);
  EXPECT_EQ(point->get_attenuation()[2], 0.25f);
  EXPECT_EQ(point->get_color(), Color(0, 1, 0, 1));

  light = load_light("type directional; direction 0 -2 0; color 1 1 0.5;");
  auto *directional = dynamic_cast<DirectionalLight *>(light.get());
  ASSERT_NE(directional, nullptr);
  // The direction is normalised: (0, -2, 0) divided by its length 2 gives (0, -1, 0).
  EXPECT_EQ(directional->get_direction(), Vector3(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(directional->get_color(), Color(1, 1, 0.5f, 1));
  // Generation 2 counts the two setters the statements called, direction and color, starting from
  // 0 for a new light.
  EXPECT_EQ(directional->get_generation(), 2u);
}

TEST(LightLoader, BadDefinitionsFailWithTheirLine) {
  const struct {
    const char *text;
    const char *error;
  } cases[] = {
      {"type point;\ntype point;", "lamp.light:2: std::logic_error (duplicate type statement)"},
      {"type spot;", "lamp.light:1: Qel::key_error (\"spot\")"},
      {"color 1 1 1;\ntype point;", "lamp.light:1: Qel::DataFile::unknown_keyword (color)"},
      {"type directional;\nposition 1 2 3;", "lamp.light:2: Qel::DataFile::unknown_keyword (position)"},
      {"type point;\ndirection 1 2 3;", "lamp.light:2: Qel::DataFile::unknown_keyword (direction)"},
      {"type directional;\ndirection 0 0 0;",
       "lamp.light:2: std::invalid_argument (DirectionalLight::set_direction)"},
  };
  // Each error carries the line of the failing statement. Shown are a second type, an unknown
  // kind, a statement before any type (so no kind's keywords exist yet), a keyword the chosen kind
  // lacks, and a zero direction refused by the setter itself.
  for (const auto &c : cases)
    EXPECT_EQ(error_of([&] { load_light(c.text); }), c.error) << c.text;
}

TEST(LightingLoader, StatementsSetAmbientAndFog) {
  const struct {
    const char *text;
    Color ambient, fog_color;
    float fog_density;
  } cases[] = {
      {"ambient 0.1 0.1 0.1;", Color(0.1f, 0.1f, 0.1f, 1), Color(0, 0, 0, 0), 0},
      {"fog_color 0.5 0.5 0.6; fog_density 1;", Color(0.2f, 0.2f, 0.2f, 1), Color(0.5f, 0.5f, 0.6f, 1), 1},
      // Python: math.log(2) / 10 = 0.0693147...
      {"fog_half_distance 10;", Color(0.2f, 0.2f, 0.2f, 1), Color(0, 0, 0, 0), 0.0693147181f},
  };
  // The rows that set only fog keep the default ambient grey of 0.2, and fog_half_distance 10
  // becomes a density of ln 2 / 10 rather than setting a field of its own.
  for (const auto &c : cases) {
    Lighting lighting;
    Lighting::Loader loader(lighting);
    load_text(loader, c.text, "scene.lightn");
    EXPECT_EQ(lighting.get_ambient(), c.ambient) << c.text;
    // The ambient colour is mirrored into the ambient_color uniform as four floats, alpha
    // included.
    EXPECT_EQ(stored(lighting.get_shader_data(), "ambient_color").floats,
              (std::vector<float>{c.ambient.r, c.ambient.g, c.ambient.b, c.ambient.a}))
        << c.text;
    EXPECT_EQ(lighting.get_fog_color(), c.fog_color) << c.text;
    // A float comparison with tolerance is needed because the half-distance row's density is
    // computed.
    EXPECT_FLOAT_EQ(lighting.get_fog_density(), c.fog_density) << c.text;
  }
}

TEST(LightingLoader, LightsAreAttachedByNameOrDefinedInline) {
  LightCollection c;
  c.collection.add("sun.light", new DirectionalLight);
  c.collection.add("lamp.light", new PointLight);
  c.add_file("scene.lightn",
             "light \"sun.light\";\n"
             "light \"lamp.light\";\n"
             "light { type point; position 1 2 3; };\n"
             "ambient 0 0 0;");
  // Loading scene.lightn attaches the lights in statement order, so the named ones get indices 0
  // and 1 and the inline one gets 2.
  Lighting &lighting = c.collection.get<Lighting>("scene.lightn");
  EXPECT_EQ(lighting.find_light_index(c.collection.get<Light>("sun.light")), 0);
  EXPECT_EQ(lighting.find_light_index(c.collection.get<Light>("lamp.light")), 1);
  // The inline light block is also stored in the collection, under the lighting's name, a slash,
  // its index 2 and ".light".
  PointLight &inline_light = c.collection.get<PointLight>("scene.lightn/2.light");
  EXPECT_EQ(inline_light.get_position(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(lighting.find_light_index(inline_light), 2);
  const ProgramData &data = lighting.get_shader_data();
  EXPECT_EQ(stored(data, "light_sources[2].position").floats, (std::vector<float>{1, 2, 3, 1}));
  // The sun was never changed after construction, so its slot keeps the default type 0 rather than
  // the directional 1.
  EXPECT_EQ(stored(data, "light_sources[0].type").ints, std::vector<int>{0}) << "unchanged since created";
}

TEST(LightingLoader, BadLightStatementsFail) {
  const struct {
    const char *text;
    const char *error;
  } cases[] = {
      {"light\n{ color 1 1 1; };", "scene.lightn:2: Qel::DataFile::unknown_keyword (color)"},
      {"light { };", "scene.lightn:1: std::logic_error (no store function)"},
      {"light \"absent.light\";", "scene.lightn:1: Qel::key_error (\"absent.light\")"},
  };
  for (const auto &k : cases) {
    LightCollection c;
    Lighting lighting;
    // This loader is given the collection, which both named lookups and inline lights need.
    Lighting::Loader loader(lighting, c.collection);
    EXPECT_EQ(error_of([&] { load_text(loader, k.text, "scene.lightn"); }), k.error) << k.text;
  }
  LightCollection c;
  c.add_file("other.lightn", "ambient 1 1 1;");
  // Fetching other.lightn first puts a Lighting under that name, so the light statement finds an
  // item of the wrong type and reports a type mismatch rather than a key error.
  c.collection.get<Lighting>("other.lightn");
  Lighting lighting;
  Lighting::Loader loader(lighting, c.collection);
  EXPECT_EQ(error_of([&] { load_text(loader, "light \"other.lightn\";", "scene.lightn"); }),
            "scene.lightn:1: Qel::type_mismatch (expected: Qel::RefPtr<Qel::GL::Light>\n"
            "actual: Qel::RefPtr<Qel::GL::Lighting>)");
}

TEST(LightingLoader, LightsNeedACollection) {
  for (const char *text : {"light \"sun.light\";", "light { type point; };"}) {
    Lighting lighting;
    // Without a collection the loader refuses both a named and an inline light, naming Lighting as
    // the type that lacked one.
    Lighting::Loader loader(lighting);
    EXPECT_EQ(error_of([&] { load_text(loader, text, "scene.lightn"); }),
              "scene.lightn:1: Qel::DataFile::no_collection (Qel::GL::Lighting)")
        << text;
  }
}

}  // namespace light_loader_test
}  // namespace
