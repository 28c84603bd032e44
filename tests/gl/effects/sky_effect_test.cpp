// The sky as an effect: its passes and backdrop drawn through the renderer, the sun's
// colour it sets each frame, its once-per-frame set-up, and its template.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datafile/collection.h"
#include "gl/effects/sky.h"
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/light.h"
#include "gl/materials/point_light.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "tests/gl/effects/sky_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

namespace {
namespace sky_effect_test {

namespace GL = Qel::GL;
using QelTest::NotingContent;
using QelTest::Pixel;

namespace {

using SkyEffect = QelTest::SkyTest;

// The sun 30 degrees above the horizon, shining towards -x.
GL::DirectionalLight low_sun() {
  // The sun's vector is the way the light travels; its negation, (0.8660254, 0, 0.5), points at
  // the sun, and asin(0.5) gives the 30 degrees.
  GL::DirectionalLight sun;
  sun.set_direction(GL::DirectionalLight::Vector3(-0.8660254f, 0, -0.5f));
  return sun;
}

// A 64 x 64 frame looking at the horizon under the low sun.
struct HorizonFrame {
  NotingContent content;
  GL::DirectionalLight sun = low_sun();
  // The sky is declared after content and sun because members are built in declaration order and
  // the sky is made from both. Its set-up later writes this same sun's transmittance.
  GL::Sky sky{content, sun};
  GL::Camera camera;
  QelTest::SkyTarget target{64, 64};
  GL::Renderer renderer;

  explicit HorizonFrame(const GL::Tag &tag) {
    // The whole frame is drawn in the constructor, so a test only reads the target or the content
    // afterwards.
    QelTest::look_at_horizon(camera);
    QelTest::draw_frame(renderer, target, camera, sky, tag);
  }
};

TEST_F(SkyEffect, TheTopRowsOfTheFrameAreBlueSky) {
  HorizonFrame frame{GL::Tag()};
  const std::vector<Pixel> pixels = frame.target.read_color();
  // read_color goes row by row from the bottom, so rows 56 to 63 are the top eight. x steps by 9
  // through 0, 9, ..., 63, which samples eight columns per row.
  for (unsigned y = 56; y < 64; ++y)
    for (unsigned x = 0; x < 64; x += 9) {
      const Pixel &p = pixels[y * 64 + x];
      EXPECT_GT(p[2], p[0]) << x << "," << y;
      EXPECT_GT(p[2], p[1]) << x << "," << y;
    }
}

TEST_F(SkyEffect, TheSkyIsOpaque) {
  HorizonFrame frame{GL::Tag()};
  // The clear colour already has alpha 255, so this checks that nothing the sky draws lowers it.
  for (const Pixel &p : frame.target.read_color())
    ASSERT_EQ(p[3], 255);
}

TEST_F(SkyEffect, AnotherTagDrawsOnlyTheContent) {
  HorizonFrame frame{GL::Tag("shadow")};
  // The content is still rendered with the foreign tag, while the target keeps the black clear
  // colour, so the sky adds nothing of its own for that tag.
  EXPECT_EQ(frame.content.rendered, std::vector<GL::Tag>{GL::Tag("shadow")});
  for (const Pixel &p : frame.target.read_color())
    ASSERT_EQ(p, (Pixel{0, 0, 0, 255}));
}

TEST_F(SkyEffect, GivesTheSunItsTransmittanceTowardsTheSun) {
  NotingContent content;
  GL::DirectionalLight sun = low_sun();
  GL::Sky sky(content, sun);
  sky.set_view_height(300);
  GL::Renderer renderer;
  renderer.begin();
  sky.setup_frame(renderer);
  renderer.end();
  // The direction towards the sun is the opposite of the light's, taken with the same earth-like
  // parameters and height 300.
  const GL::Color expected =
      GL::Sky::sun_transmittance(GL::Sky::Parameters::earth_like(), 300, GL::Sky::Vector3(0.8660254f, 0, 0.5f));
  EXPECT_EQ(sun.get_transmittance(), expected);
  EXPECT_LT(expected.b, expected.r);
}

TEST_F(SkyEffect, SetsUpOncePerFrame) {
  NotingContent content;
  GL::DirectionalLight sun = low_sun();
  GL::Sky sky(content, sun);
  GL::Renderer renderer;
  renderer.begin();
  sky.setup_frame(renderer);
  // A sun gone below the horizon within the frame changes nothing until the next one.
  const GL::Color first = sun.get_transmittance();
  sun.set_direction(GL::DirectionalLight::Vector3(0, 0, 1));
  // The second set-up in the frame neither reaches the content nor recomputes the colour, although
  // the light now travels straight up, from a sun below.
  sky.setup_frame(renderer);
  EXPECT_EQ(content.setups, 1);
  EXPECT_EQ(sun.get_transmittance(), first);
  sky.finish_frame();
  // Finishing twice also reaches the content once. Only after a finish does setup_frame start a
  // new frame, even though one renderer begin and end spans them all.
  sky.finish_frame();
  EXPECT_EQ(content.finishes, 1);
  sky.setup_frame(renderer);
  EXPECT_EQ(content.setups, 2);
  // The colour is now recomputed for the sun straight below, which gives opaque black.
  EXPECT_EQ(sun.get_transmittance(), GL::Color(0, 0, 0, 1));
  sky.finish_frame();
  renderer.end();
}

TEST_F(SkyEffect, StartsWithTheEarthLikeAtmosphereFiveUnitsUp) {
  NotingContent content;
  GL::DirectionalLight sun;
  GL::Sky sky(content, sun);
  EXPECT_EQ(sky.get_view_height(), 5.0f);
  EXPECT_EQ(sky.get_parameters().planet_radius, 6360000.0f);
  EXPECT_EQ(sky.get_parameters().rayleigh_density_decay, -8000.0f);
  EXPECT_EQ(sky.get_parameters().ground_albedo, GL::Color(0.2f, 0.2f, 0.2f, 1));
}

// A collection with two lights, as the resources keep them.
struct LightCollection {
  Qel::DataFile::Collection collection;

  LightCollection() {
    // Both types are registered with Light as their base. The point light lets a sun reference of
    // the wrong type be tried.
    collection.add_type<GL::DirectionalLight>().base<GL::Light>();
    collection.add_type<GL::PointLight>().base<GL::Light>();
    collection.add("sun.light", new GL::DirectionalLight);
    collection.add("lamp.light", new GL::PointLight);
  }
};

TEST_F(SkyEffect, TheTemplateMakesASkyAroundItsContentWithItsSun) {
  LightCollection lights;
  GL::Sky::Template sky_template;
  GL::Sky::Template::Loader loader(sky_template, lights.collection);
  QelTest::load_text(loader, "content \"scene\"; sun \"sun.light\"; enable_for_method \"shadow\";");
  // The loader resolves the name to the collection's own object, which is compared here by
  // address.
  EXPECT_EQ(sky_template.sun, &lights.collection.get<GL::DirectionalLight>("sun.light"));
  NotingContent content;
  std::unique_ptr<GL::Sky> sky(sky_template.create({{"scene", &content}}));
  EXPECT_TRUE(sky->is_enabled_for_method(GL::Tag("shadow")));
  GL::Renderer renderer;
  renderer.begin();
  sky->setup_frame(renderer);
  renderer.end();
  EXPECT_EQ(content.setups, 1);
  // Setting up the created sky changed the collection's light, so the sky and the template share
  // that sun.
  EXPECT_NE(sky_template.sun->get_transmittance(), GL::Color(1, 1, 1, 1));
}

TEST_F(SkyEffect, TheTemplateNeedsASunAndABoundContent) {
  LightCollection lights;
  GL::Sky::Template sky_template;
  GL::Sky::Template::Loader loader(sky_template, lights.collection);
  QelTest::load_text(loader, "content \"scene\";");
  NotingContent content;
  // Only the content has been loaded so far, so create refuses for want of a sun.
  QelTest::expect_exception<GL::invalid_operation>([&] { delete sky_template.create({{"scene", &content}}); },
                                                    "Sky::Template::create");
  // Loading into the same template adds the sun and keeps the content name.
  QelTest::load_text(loader, "sun \"sun.light\";");
  QelTest::expect_exception<GL::invalid_operation>([&] { delete sky_template.create({{"scene", nullptr}}); },
                                                    "Sky::Template::create");
  // A map lacking the name gives an error whose text is just that name, quoted.
  EXPECT_EQ(QelTest::error_of([&] { delete sky_template.create({{"other", &content}}); }), "\"scene\"");
}

TEST_F(SkyEffect, TheSunMustBeADirectionalLightOfTheCollection) {
  LightCollection lights;
  GL::Sky::Template sky_template;
  GL::Sky::Template::Loader loader(sky_template, lights.collection);
  // rfind at position 0 can only match at the start, so this checks how the message begins.
  EXPECT_EQ(QelTest::error_of([&] { QelTest::load_text(loader, "sun \"lamp.light\";"); }).rfind(
                "test.txt:1: Qel::type_mismatch (expected: Qel::RefPtr<Qel::GL::DirectionalLight>", 0),
            0u);
  EXPECT_EQ(QelTest::error_of([&] { QelTest::load_text(loader, "sun \"moon.light\";"); }),
            "test.txt:1: Qel::key_error (\"moon.light\")");
  EXPECT_EQ(sky_template.sun, nullptr);
}

}  // namespace

}  // namespace sky_effect_test
}  // namespace
