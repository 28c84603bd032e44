// Lightings: their defaults, fog, attached lights and the refresh of their store.
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "tests/gl/materials/light_helpers.h"
#include "tests/gl/support/expect_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace lighting_test {

using namespace Qel::GL;
using QelTest::expect_exception;
using QelTest::stored;
using Vector3 = PointLight::Vector3;

namespace {

// A point light that notes the base names it was written under.
class SpyLight : public PointLight {
public:
  // Records the base name before delegating, so a test can see which slots a refresh wrote.
  // written is mutable because this override is const.
  void fill_shader_data(ProgramData &data, const std::string &base) const override {
    written.push_back(base);
    PointLight::fill_shader_data(data, base);
  }
  mutable std::vector<std::string> written;
};

// A spy already changed once, so that a lighting writes it.
std::unique_ptr<SpyLight> changed_spy(float x) {
  auto light = std::make_unique<SpyLight>();
  // The setter moves the generation from 0 to 1. A light still at 0 is not written by a lighting,
  // as the test on never-changed lights shows.
  light->set_position(Vector3(x, 0.0f, 0.0f));
  return light;
}

// Gathers what every spy wrote, in the vector's order, and clears the records, so each call
// reports only the writes since the previous call.
std::vector<std::string> written(const std::vector<std::unique_ptr<SpyLight>> &lights) {
  std::vector<std::string> all;
  for (const auto &l : lights) {
    all.insert(all.end(), l->written.begin(), l->written.end());
    l->written.clear();
  }
  return all;
}

// slot(2, ".type") gives "light_sources[2].type".
std::string slot(int i, const char *member) { return "light_sources[" + std::to_string(i) + "]" + member; }

// at(0) throws on an absent uniform instead of reading an empty vector.
float x_of_slot(const ProgramData &data, int i) { return stored(data, slot(i, ".position")).floats.at(0); }

int type_of_slot(const ProgramData &data, int i) { return stored(data, slot(i, ".type")).ints.at(0); }

}  // namespace

TEST(Lighting, ANewLightingHoldsThe27Defaults) {
  struct Want {
    std::string name;
    unsigned type;
    std::vector<float> floats;
    std::vector<int> ints;
  };
  std::vector<Want> want = {
      {"ambient_color", FLOAT_VEC4, {0.2f, 0.2f, 0.2f, 1}, {}},
      {"fog_color", FLOAT_VEC4, {0, 0, 0, 0}, {}},
      {"fog_density", FLOAT, {0}, {}},
  };
  // 27 is 3 scene uniforms plus 6 slots of 4 members each. Every slot starts unused, with type 0,
  // position (0, 0, 1, 0) and attenuation (1, 0, 0).
  for (int i = 0; i < 6; ++i) {
    want.push_back({slot(i, ".position"), FLOAT_VEC4, {0, 0, 1, 0}, {}});
    want.push_back({slot(i, ".color"), FLOAT_VEC3, {0, 0, 0}, {}});
    want.push_back({slot(i, ".type"), INT, {}, {0}});
    want.push_back({slot(i, ".attenuation"), FLOAT_VEC3, {1, 0, 0}, {}});
  }
  Lighting lighting;
  const ProgramData &data = lighting.get_shader_data();
  EXPECT_EQ(data.get_uniform_tags().size(), 27u);
  for (const Want &w : want) {
    const QelTest::StoredUniform u = stored(data, w.name);
    EXPECT_EQ(u.type, w.type) << w.name;
    EXPECT_EQ(u.floats, w.floats) << w.name;
    EXPECT_EQ(u.ints, w.ints) << w.name;
  }
  EXPECT_EQ(lighting.get_ambient(), Color(0.2f, 0.2f, 0.2f, 1));
}

TEST(Lighting, SettersWriteTheirUniforms) {
  Lighting lighting;
  lighting.set_ambient(Color(0.1f, 0.2f, 0.3f, 1));
  lighting.set_fog_color(Color(0.5f, 0.5f, 0.6f, 1));
  lighting.set_fog_density(0.25f);
  const ProgramData &data = lighting.get_shader_data();
  EXPECT_EQ(stored(data, "ambient_color").floats, (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(stored(data, "fog_color").floats, (std::vector<float>{0.5f, 0.5f, 0.6f, 1}));
  EXPECT_EQ(stored(data, "fog_density").floats, std::vector<float>{0.25f});
  // The setters overwrite existing uniforms, so the count stays at 27.
  EXPECT_EQ(data.get_uniform_tags().size(), 27u);
}

TEST(Lighting, ANegativeFogDensityIsRefused) {
  Lighting lighting;
  lighting.set_fog_density(0.5f);
  // NaN is refused along with negatives.
  for (float bad : {-0.1f, std::nanf("")})
    expect_exception<std::invalid_argument>([&] { lighting.set_fog_density(bad); }, "Lighting::set_fog_density");
  // A negative half distance gives a negative density, ln 2 / -10, so it fails under
  // set_fog_density's name.
  expect_exception<std::invalid_argument>([&] { lighting.set_fog_half_distance(-10); },
                                          "Lighting::set_fog_density");
  // The failed calls leave both the stored density and its uniform at 0.5, and zero is still
  // accepted.
  EXPECT_EQ(lighting.get_fog_density(), 0.5f);
  EXPECT_EQ(stored(lighting.get_shader_data(), "fog_density").floats, std::vector<float>{0.5f});
  lighting.set_fog_density(0);
  EXPECT_EQ(lighting.get_fog_density(), 0.0f);
}

TEST(Lighting, TheFogHalfDistanceHalvesTheLightAtThatDistance) {
  // Python: math.log(2) / distance.
  const struct {
    float distance;
    float density;
  } cases[] = {{10, 0.0693147181f}, {0.5f, 1.38629436f}, {1000, 0.000693147181f}};
  // For example, 0.5 gives ln 2 / 0.5 = 1.3863.
  for (const auto &c : cases) {
    Lighting lighting;
    lighting.set_fog_half_distance(c.distance);
    EXPECT_FLOAT_EQ(lighting.get_fog_density(), c.density) << c.distance;
  }
}

TEST(Lighting, LightsAreAttachedOnceAndFoundByIdentity) {
  Lighting lighting;
  PointLight a, b, unattached;
  lighting.attach(a);
  lighting.attach(b);
  // Attaching a light a second time is ignored, so it stays at index 0.
  lighting.attach(a);
  EXPECT_EQ(lighting.find_light_index(a), 0);
  EXPECT_EQ(lighting.find_light_index(b), 1);
  EXPECT_EQ(lighting.find_light_index(unattached), -1);
  // Detaching a light that is not attached does nothing, while detaching a moves b down to index
  // 0.
  lighting.detach(unattached);
  lighting.detach(a);
  EXPECT_EQ(lighting.find_light_index(a), -1);
  EXPECT_EQ(lighting.find_light_index(b), 0);
}

TEST(Lighting, ARefreshWritesOnlyTheLightsThatChanged) {
  Lighting lighting;
  std::vector<std::unique_ptr<SpyLight>> lights;
  lights.push_back(changed_spy(1));
  lights.push_back(changed_spy(2));
  lighting.attach(*lights[0]);
  lighting.attach(*lights[1]);
  // get_shader_data refreshes the store first, writing each attached light whose generation
  // changed under its slot name.
  const ProgramData &data = lighting.get_shader_data();
  EXPECT_EQ(written(lights), (std::vector<std::string>{"light_sources[0]", "light_sources[1]"}));
  EXPECT_EQ(x_of_slot(data, 0), 1.0f);
  EXPECT_EQ(x_of_slot(data, 1), 2.0f);
  EXPECT_EQ(type_of_slot(data, 1), 2);

  // A second refresh with no change writes nothing.
  lighting.get_shader_data();
  EXPECT_EQ(written(lights), std::vector<std::string>{});

  // Only lights[1] moved, so only its slot is rewritten. The count stays at 27 because existing
  // uniforms are overwritten.
  lights[1]->set_position(Vector3(5.0f, 0.0f, 0.0f));
  lighting.get_shader_data();
  EXPECT_EQ(written(lights), std::vector<std::string>{"light_sources[1]"});
  EXPECT_EQ(x_of_slot(data, 1), 5.0f);
  EXPECT_EQ(data.get_uniform_tags().size(), 27u);
}

TEST(Lighting, ALightThatNeverChangedIsNotWrittenUntilItChanges) {
  Lighting lighting;
  SpyLight light;
  lighting.attach(light);
  // A light at generation 0 is not written, so slot 0 keeps type 0 until set_color moves the light
  // to 1 and the next refresh writes type 2.
  lighting.get_shader_data();
  EXPECT_TRUE(light.written.empty());
  EXPECT_EQ(type_of_slot(lighting.get_shader_data(), 0), 0);
  light.set_color(Color(1, 0, 0, 1));
  EXPECT_EQ(type_of_slot(lighting.get_shader_data(), 0), 2);
  EXPECT_EQ(light.written, std::vector<std::string>{"light_sources[0]"});
}

TEST(Lighting, DetachingTheOnlyLightMarksItsSlotUnused) {
  Lighting lighting;
  DirectionalLight light;
  light.set_color(Color(1, 1, 1, 1));
  lighting.attach(light);
  EXPECT_EQ(type_of_slot(lighting.get_shader_data(), 0), 1);
  // The emptied slot's type goes from 1 back to 0.
  lighting.detach(light);
  EXPECT_EQ(type_of_slot(lighting.get_shader_data(), 0), 0);
}

TEST(Lighting, LightsMovedByADetachAreWrittenAtTheirNewPlaces) {
  Lighting lighting;
  std::vector<std::unique_ptr<SpyLight>> lights;
  for (float x : {1.0f, 2.0f, 3.0f}) {
    lights.push_back(changed_spy(x));
    lighting.attach(*lights.back());
  }
  lighting.get_shader_data();
  written(lights);
  // Removing the first light shifts the other two down, so both are rewritten at slots 0 and 1
  // though neither changed, and slot 2 is reset to type 0.
  lighting.detach(*lights[0]);
  const ProgramData &data = lighting.get_shader_data();
  EXPECT_EQ(written(lights), (std::vector<std::string>{"light_sources[0]", "light_sources[1]"}));
  EXPECT_EQ(x_of_slot(data, 0), 2.0f);
  EXPECT_EQ(x_of_slot(data, 1), 3.0f);
  EXPECT_EQ(type_of_slot(data, 2), 0);
  lighting.get_shader_data();
  EXPECT_EQ(written(lights), std::vector<std::string>{});
}

TEST(Lighting, TheStoreHoldsSevenLights) {
  Lighting lighting;
  std::vector<std::unique_ptr<SpyLight>> lights;
  // Slot 6 lies past the six default slots, so its four uniforms are added: 27 + 4 = 31.
  for (int i = 0; i < 7; ++i) {
    lights.push_back(changed_spy(float(i)));
    lighting.attach(*lights.back());
  }
  const ProgramData &data = lighting.get_shader_data();
  EXPECT_EQ(lights[6]->written, std::vector<std::string>{"light_sources[6]"});
  EXPECT_EQ(x_of_slot(data, 6), 6.0f);
  EXPECT_EQ(data.get_uniform_tags().size(), 31u);

  lights.push_back(changed_spy(7));
  lighting.attach(*lights.back());
  lights[0]->set_position(Vector3(10.0f, 0.0f, 0.0f));
  // The eighth light does not fit in the store, so the refresh throws too_many_uniforms, but only
  // after writing the lights before it, including the moved lights[0].
  EXPECT_THROW(lighting.get_shader_data(), too_many_uniforms);
  EXPECT_EQ(x_of_slot(data, 0), 10.0f) << "the lights before the eighth are written";
  // The eighth light's stamp did not move: the next refresh tries it again.
  EXPECT_THROW(lighting.get_shader_data(), too_many_uniforms);
  // The failed refreshes leave 32 uniforms, one more than the 31 of seven slots.
  EXPECT_EQ(data.get_uniform_tags().size(), 32u);
}

}  // namespace lighting_test
}  // namespace
