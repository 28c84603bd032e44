// Lights (".light", of the kind their "type" names) and lightings (".lightn", or "lighting"
// blocks of collection files) among the resources.
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "gl/resources/resources.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
namespace lighting_resources_test {

using namespace Qel::GL;

namespace {

class LightingResources : public testing::Test {
protected:
  LightingResources() {
    // The four files form an in-memory source: "untyped.light" is empty, so it names no type, and
    // "room.lightn" refers to the other two lights by their file names.
    files.add_file("key.light", "type directional; direction 0 0 -2; color 1 0.5 0.25;");
    files.add_file("bulb.light", "type point; position 1 2 3;");
    files.add_file("untyped.light", "");
    files.add_file("room.lightn", "ambient 0.5 0.5 0.5; light \"key.light\"; light \"bulb.light\";");
    resources.add_source(files);
  }

  Qel::DataFile::BuiltinSource files;
  Resources resources;
};

TEST_F(LightingResources, ReadsALightFileAsTheKindItNames) {
  const Light &key = resources.get<Light>("key.light");
  const auto *directional = dynamic_cast<const DirectionalLight *>(&key);
  ASSERT_NE(directional, nullptr);
  // The direction is written as 0 0 -2 but compares equal to 0 0 -1, so the light keeps its
  // direction scaled to unit length.
  EXPECT_EQ(directional->get_direction(), DirectionalLight::Vector3(0.0f, 0.0f, -1.0f));
  // Asking for the same name as the derived class gives back the very object that was read as a
  // Light.
  EXPECT_EQ(&resources.get<DirectionalLight>("key.light"), directional);
  EXPECT_EQ(resources.get<PointLight>("bulb.light").get_position(), PointLight::Vector3(1.0f, 2.0f, 3.0f));
  // An unknown name gives a null pointer from find.
  EXPECT_EQ(resources.find<Light>("missing.light"), nullptr);
}

TEST_F(LightingResources, ALightFileWithoutTypeStoresNothing) {
  try {
    resources.get<Light>("untyped.light");
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ(e.what(), "no store function");
  }
}

TEST_F(LightingResources, ReadsALightingFileWithItsLightsByName) {
  Lighting &room = resources.get<Lighting>("room.lightn");
  EXPECT_EQ(room.get_ambient(), Color(0.5f, 0.5f, 0.5f, 1));
  // Lights take indices in the order of their "light" lines, and they are the same objects the
  // resources give out for those names.
  EXPECT_EQ(room.find_light_index(resources.get<Light>("key.light")), 0);
  EXPECT_EQ(room.find_light_index(resources.get<Light>("bulb.light")), 1);
}

TEST_F(LightingResources, ReadsALightingInlineInACollectionFile) {
  Qel::DataFile::Collection::Loader loader(resources);
  QelTest::load_text(loader, "lighting \"hall\" { ambient 0.25 0.25 0.25; light \"bulb.light\"; };", "hall.qdc");
  // The inline block is stored under its quoted name "hall", while the light it refers to still
  // comes from the built-in file.
  Lighting &hall = resources.get<Lighting>("hall");
  EXPECT_EQ(hall.get_ambient(), Color(0.25f, 0.25f, 0.25f, 1));
  EXPECT_EQ(hall.find_light_index(resources.get<Light>("bulb.light")), 0);
}

}  // namespace

}  // namespace lighting_resources_test
}  // namespace
