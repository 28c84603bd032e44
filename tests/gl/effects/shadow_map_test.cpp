// The shadow map: packing lights into the atlas, the uniforms it publishes for the
// "shadow" module, its views and frame passes, and its checks.
#include "gl/core/sampler.h"
#include "gl/effects/shadow_map.h"
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/point_light.h"
#include "gl/render/renderer.h"
#include "tests/gl/effects/shadow_map_helpers.h"
#include "tests/gl/support/expect_exception.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace shadow_map_test {

namespace GL = Qel::GL;
using QelTest::expect_exception;
using QelTest::ShadowProbe;
using QelTest::shadow_entry;
using QelTest::uniform_values;

namespace {

// A lighting with any number of directional lights.
struct Lights {
  GL::Lighting lighting;
  std::deque<GL::DirectionalLight> suns;

  // All suns are built first and attached in order, so suns[i] has lighting index i and fills
  // entry i of the shadows array.
  explicit Lights(unsigned count) : suns(count) {
    for (const GL::DirectionalLight &sun : suns)
      lighting.attach(sun);
  }
};

class ShadowMapTest : public QelTest::ShadowMapTest {
protected:
  // One frame's set-up of the shadow map, finished at once.
  void frame(GL::ShadowMap &shadow) {
    // The renderer's frame must enclose the map's setup and finish.
    renderer.begin();
    shadow.setup_frame(renderer);
    shadow.finish_frame();
    renderer.end();
  }

  GL::Renderer renderer;
  ShadowProbe content;
  ShadowProbe caster;
};

// One packing scenario: atlas size and square sides in the order they are added.
struct PackingCase {
  const char *what;
  unsigned width, height;
  std::vector<unsigned> sizes;
  // Lower left corners in texels; a light past the list finds no room.
  std::vector<std::array<int, 2>> corners;
};

// Worked by hand from the first-fit rule: right past the overlapped squares, else up to
// the lowest top edge above the row's start.
const PackingCase packing_cases[] = {
    {"four equal quarters, then no room", 2048, 2048, {1024, 1024, 1024, 1024, 1024},
     {{0, 0}, {1024, 0}, {0, 1024}, {1024, 1024}}},
    {"small squares fill the row, a large one rises onto them", 2048, 2048, {1024, 512, 512, 1024},
     {{0, 0}, {1024, 0}, {1536, 0}, {1024, 512}}},
    {"a row ends at the atlas's width", 1024, 2048, {512, 512, 512, 1024, 1024},
     {{0, 0}, {512, 0}, {0, 512}, {0, 1024}}},
    {"a first square larger than the atlas", 2048, 2048, {4096}, {}},
    {"a first square taller than the atlas", 2048, 1024, {2048}, {}},
    {"a later square wider than the atlas", 2048, 8192, {1024, 4096}, {{0, 0}}},
};

// Case 2 traced: after 1024 at (0,0) and two 512s at x 1024 and 1536, a 1024 square at y 0 would
// overlap the 512s, so it rises to their top edge at (1024, 512). Case 3: the 1024-wide row holds
// two 512s, so the third starts a new row at y 512.
TEST_F(ShadowMapTest, PacksSquaresFirstFitAndRefusesWhenFull) {
  for (const PackingCase &c : packing_cases) {
    SCOPED_TRACE(c.what);
    // A sun is made even for the refused sizes, so a refused light still has a lighting index and
    // its entry can be read.
    Lights lights(static_cast<unsigned>(c.sizes.size()));
    GL::ShadowMap shadow(c.width, c.height, content, lights.lighting);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      if (i < c.corners.size()) {
        shadow.add_light(lights.suns[i], c.sizes[i], caster);
        const float w = static_cast<float>(c.width);
        const float h = static_cast<float>(c.height);
        const float side = static_cast<float>(c.sizes[i]);
        // Region is corner and side over atlas size: corner (1024, 512) with side 1024 in 2048
        // gives 0.5, 0.25, 0.5, 0.5.
        EXPECT_EQ(shadow_entry(shadow, static_cast<int>(i), "region"),
                  (std::vector<float>{c.corners[i][0] / w, c.corners[i][1] / h, side / w, side / h}))
            << "light " << i;
      } else {
        // Only the last light of each case is refused; the lists end there.
        expect_exception<GL::invalid_operation>([&] { shadow.add_light(lights.suns[i], c.sizes[i], caster); },
                                                "ShadowMap::add_light");
        // The refused light left its entry at the constructor's defaults.
        EXPECT_EQ(shadow_entry(shadow, static_cast<int>(i), "type"), std::vector<float>{0});
        EXPECT_EQ(shadow_entry(shadow, static_cast<int>(i), "region"), (std::vector<float>{0, 0, 1, 1}));
      }
    }
  }
}

TEST_F(ShadowMapTest, NewEntriesStartUnshadowedWithOneIdentityMatrix) {
  Lights lights(0);
  GL::ShadowMap shadow(512, 256, content, lights.lighting);
  // Entries 0 to 5 exist; index 6 reads empty, the same bound at which add_light throws
  // too_many_uniforms.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shadow_entry(shadow, i, "type"), std::vector<float>{0});
    EXPECT_EQ(shadow_entry(shadow, i, "darkness"), std::vector<float>{1});
    EXPECT_EQ(shadow_entry(shadow, i, "matrix_index"), std::vector<float>{0});
    EXPECT_EQ(shadow_entry(shadow, i, "region"), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(shadow_entry(shadow, i, "bias"), (std::vector<float>{0, 1}));
  }
  EXPECT_TRUE(shadow_entry(shadow, 6, "type").empty());
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // With no lights the matrix array holds one identity, the matrix that every entry's matrix_index
  // 0 refers to.
  EXPECT_EQ(uniform_values(shadow.get_shader_data(), "shd_world_matrix"), identity);
  // The depth texture is the atlas, sized by the constructor's width and height.
  EXPECT_EQ(shadow.get_depth_texture().get_width(), 512u);
  EXPECT_EQ(shadow.get_depth_texture().get_height(), 256u);
}

TEST_F(ShadowMapTest, WithoutLightsAFrameRendersNothingAndKeepsTheIdentity) {
  Lights lights(0);
  GL::ShadowMap shadow(256, 256, content, lights.lighting);
  frame(shadow);
  EXPECT_EQ(content.setups, 1);
  EXPECT_EQ(content.finishes, 1);
  // The content is still set up and finished once, but with no views nothing renders into it.
  EXPECT_TRUE(content.rendered.empty());
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(uniform_values(shadow.get_shader_data(), "shd_world_matrix"), identity);
}

TEST_F(ShadowMapTest, TheDirectionalBiasIsTheDepthBiasOverTheSize) {
  GL::DirectionalLight sun;
  // Single-light constructor: one side gives a square atlas holding only this light.
  GL::ShadowMap shadow(1024, content, sun, caster);
  frame(shadow);
  // 4 / 1024.
  EXPECT_EQ(shadow_entry(shadow, 0, "bias"), (std::vector<float>{0.00390625f, 0}));
  // Zero is accepted and shows after the next frame; only negative biases are refused.
  shadow.set_depth_bias(0);
  frame(shadow);
  EXPECT_EQ(shadow_entry(shadow, 0, "bias"), (std::vector<float>{0, 0}));
  expect_exception<std::invalid_argument>([&] { shadow.set_depth_bias(-0.5f); }, "ShadowMap::set_depth_bias");
}

TEST_F(ShadowMapTest, APointLightHasFourViewsInOneSquare) {
  GL::Lighting lighting;
  GL::DirectionalLight sun;
  GL::PointLight lamp;
  lighting.attach(sun);
  lighting.attach(lamp);
  GL::ShadowMap shadow(2048, 2048, content, lighting);
  ShadowProbe sun_caster;
  shadow.add_light(sun, 1024, sun_caster);
  // Too small to give each face a quarter.
  expect_exception<std::invalid_argument>([&] { shadow.add_light(lamp, 1, caster); }, "ShadowMap::add_light");
  // The sun's 1024 square fills x 0 to 1024, so the 512 lamp lands at x 1024: 0.5, 0, with side
  // 512/2048 = 0.25.
  shadow.add_light(lamp, 512, caster);

  EXPECT_EQ(shadow_entry(shadow, 1, "type"), std::vector<float>{2});
  // The sun's one view comes first.
  EXPECT_EQ(shadow_entry(shadow, 1, "matrix_index"), std::vector<float>{1});
  EXPECT_EQ(shadow_entry(shadow, 1, "region"), (std::vector<float>{0.5f, 0, 0.25f, 0.25f}));

  frame(shadow);
  // The sun's caster is drawn once, with the empty tag.
  EXPECT_EQ(sun_caster.rendered, std::vector<GL::Tag>{GL::Tag()});
  // Each face clears its own quarter of the square.
  EXPECT_EQ(caster.rendered, std::vector<GL::Tag>(4, GL::Tag()));
  // One matrix for the sun plus four for the lamp.
  EXPECT_EQ(uniform_values(shadow.get_shader_data(), "shd_world_matrix").size(), 5u * 16);
}

// The point bias's x is element 10 of the first face's projection before the frame updates
// it: -far / (far - near), with the camera's default clip 0.1 to 10 in the first frame and
// radius / 1000 to radius (1) afterwards. Its y is 1 - 2 * 4 / (512 * 0.4082483), a face
// drawing into a quarter of the square.
TEST_F(ShadowMapTest, ThePointBiasFollowsTheRadiusAFrameLate) {
  GL::Lighting lighting;
  GL::PointLight lamp;
  lighting.attach(lamp);
  GL::ShadowMap shadow(1024, 1024, content, lighting);
  shadow.add_light(lamp, 1024, caster);
  frame(shadow);
  std::vector<float> bias = shadow_entry(shadow, 0, "bias");
  ASSERT_EQ(bias.size(), 2u);
  // -10 / (10 - 0.1) = -1.0101010.
  EXPECT_NEAR(bias[0], -1.0101010, 1e-6);
  // 8 / (512 * 0.4082483) = 0.0382733, so 1 - 0.0382733 = 0.9617267.
  EXPECT_NEAR(bias[1], 0.96172673, 1e-6);
  frame(shadow);
  bias = shadow_entry(shadow, 0, "bias");
  // -1 / (1 - 0.001) = -1.0010010, the radius applied in the first frame and read back in the
  // second.
  EXPECT_NEAR(bias[0], -1.0010010, 1e-6);
}

// The shader takes, of a point light's four matrices, the one giving the largest w; every
// direction from the light must then land inside the square, in front of the far plane.
TEST_F(ShadowMapTest, ThePointFacesCoverEveryDirection) {
  GL::Lighting lighting;
  GL::PointLight lamp;
  lamp.set_position(GL::PointLight::Vector3(1.0f, 2.0f, 3.0f));
  lighting.attach(lamp);
  GL::ShadowMap shadow(1024, 1024, content, lighting);
  shadow.add_light(lamp, 1024, caster);
  // Radius 10 around the origin encloses every point sampled at distance 5 from the lamp.
  shadow.set_target(GL::ShadowMap::Vector3(0.0f, 0.0f, 0.0f), 10);
  frame(shadow);
  const std::vector<float> m = uniform_values(shadow.get_shader_data(), "shd_world_matrix");
  ASSERT_EQ(m.size(), 4u * 16);
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 24; ++j) {
      // The half step keeps theta off 0 and pi; 12 by 24 steps sample 288 directions.
      const double theta = 3.14159265358979 * (i + 0.5) / 12;
      const double phi = 6.28318530717959 * j / 24;
      const float p[4] = {static_cast<float>(1 + 5 * std::sin(theta) * std::cos(phi)),
                          static_cast<float>(2 + 5 * std::sin(theta) * std::sin(phi)),
                          static_cast<float>(3 + 5 * std::cos(theta)), 1};
      // w starts very low so the first face always replaces it.
      float best[4] = {0, 0, 0, -1e30f};
      for (int face = 0; face < 4; ++face) {
        float r[4] = {0, 0, 0, 0};
        for (int row = 0; row < 4; ++row)
          for (int col = 0; col < 4; ++col)
            r[row] += m[face * 16 + col * 4 + row] * p[col];
        if (r[3] > best[3])
          std::copy(r, r + 4, best);
      }
      const float x = best[0] / best[3], y = best[1] / best[3], z = best[2] / best[3];
      // After dividing by w, x and y must fall inside the square and depth strictly between the
      // near and far planes.
      EXPECT_TRUE(x >= 0 && x <= 1 && y >= 0 && y <= 1 && z > 0 && z < 1)
          << "direction " << i << "," << j << ": " << x << " " << y << " " << z;
    }
}

struct DarknessCase {
  float value;
  bool accepted;
};

// Both ends of the range are accepted; values just outside it are refused.
const DarknessCase darkness_cases[] = {{0, true}, {1, true}, {0.25f, true}, {1.0001f, false}, {-0.0001f, false}};

TEST_F(ShadowMapTest, DarknessLiesWithinZeroAndOneAndReachesEveryLight) {
  Lights lights(2);
  GL::ShadowMap shadow(1024, 1024, content, lights.lighting);
  shadow.add_light(lights.suns[0], 256, caster);
  shadow.add_light(lights.suns[1], 256, caster);
  // 0.25 is the last accepted value, so each refusal must leave entries at 0.25.
  for (const DarknessCase &c : darkness_cases) {
    SCOPED_TRACE(c.value);
    if (c.accepted) {
      shadow.set_darkness(c.value);
      EXPECT_EQ(shadow_entry(shadow, 0, "darkness"), std::vector<float>{c.value});
      EXPECT_EQ(shadow_entry(shadow, 1, "darkness"), std::vector<float>{c.value});
    } else {
      expect_exception<std::invalid_argument>([&] { shadow.set_darkness(c.value); }, "ShadowMap::set_darkness");
      EXPECT_EQ(shadow_entry(shadow, 0, "darkness"), std::vector<float>{0.25f});
    }
  }
  // Entries of no light keep the default.
  EXPECT_EQ(shadow_entry(shadow, 2, "darkness"), std::vector<float>{1});
}

TEST_F(ShadowMapTest, AddLightChecksBeforeChangingAnything) {
  Lights lights(7);
  GL::ShadowMap shadow(2048, 2048, content, lights.lighting);
  GL::DirectionalLight stranger;
  // The stranger is not attached to the lighting, so it has no entry to fill.
  expect_exception<std::invalid_argument>([&] { shadow.add_light(stranger, 512, caster); }, "ShadowMap::add_light");
  // Index 6 has no entry in the shadow module.
  EXPECT_THROW(shadow.add_light(lights.suns[6], 512, caster), GL::too_many_uniforms);
  // A side of zero is refused.
  expect_exception<std::invalid_argument>([&] { shadow.add_light(lights.suns[0], 0, caster); },
                                          "ShadowMap::add_light");
  // None of them took a square or a view.
  shadow.add_light(lights.suns[1], 512, caster);
  // suns[1] takes the first corner, 512/2048 = 0.25 on each side, and matrix 0, so no refused call
  // consumed space or a view.
  EXPECT_EQ(shadow_entry(shadow, 1, "region"), (std::vector<float>{0, 0, 0.25f, 0.25f}));
  EXPECT_EQ(shadow_entry(shadow, 1, "matrix_index"), std::vector<float>{0});
}

TEST_F(ShadowMapTest, WithoutALightingOnlyOneLight) {
  GL::DirectionalLight sun, other;
  // Without a lighting the map holds just this light, its square filling the whole atlas.
  GL::ShadowMap shadow(512, content, sun, caster);
  EXPECT_EQ(shadow_entry(shadow, 0, "type"), std::vector<float>{1});
  EXPECT_EQ(shadow_entry(shadow, 0, "region"), (std::vector<float>{0, 0, 1, 1}));
  // Any further light is refused.
  expect_exception<GL::invalid_operation>([&] { shadow.add_light(other, 256, caster); }, "ShadowMap::add_light");
}

TEST_F(ShadowMapTest, PreparesOncePerFrameAndFinishesItsCasters) {
  Lights lights(2);
  GL::ShadowMap shadow(1024, 1024, content, lights.lighting);
  // One caster named by two lights is set up and finished once per light.
  shadow.add_light(lights.suns[0], 256, caster);
  shadow.add_light(lights.suns[1], 256, caster);
  renderer.begin();
  shadow.setup_frame(renderer);
  // The second setup in the same frame does nothing: content stays at one setup and the caster at
  // two, one per light.
  shadow.setup_frame(renderer);
  EXPECT_EQ(content.setups, 1);
  EXPECT_EQ(caster.setups, 2);
  EXPECT_EQ(caster.rendered.size(), 2u);
  shadow.finish_frame();
  // Finishing mirrors setup: a second call in the frame does nothing.
  shadow.finish_frame();
  renderer.end();
  EXPECT_EQ(content.finishes, 1);
  EXPECT_EQ(caster.finishes, 2);
}

TEST_F(ShadowMapTest, BindsTheAtlasOnlyInEnabledPasses) {
  Lights lights(0);
  GL::ShadowMap shadow(256, 256, content, lights.lighting);
  shadow.enable_for_method(GL::Tag("lit"));
  renderer.begin();
  shadow.setup_frame(renderer);
  shadow.render(renderer, GL::Tag());
  shadow.render(renderer, GL::Tag("depth"));
  // The empty tag and the enabled "lit" tag get the atlas; "depth" renders the content without it.
  shadow.render(renderer, GL::Tag("lit"));
  shadow.finish_frame();
  // Each binding is undone after its render, leaving no textures in the state.
  EXPECT_EQ(renderer.get_state().texture_count, 0u);
  renderer.end();
  EXPECT_EQ(content.rendered, (std::vector<GL::Tag>{GL::Tag(), GL::Tag("depth"), GL::Tag("lit")}));
  const GL::Texture *atlas = &shadow.get_depth_texture();
  EXPECT_EQ(content.shadow_textures, (std::vector<const GL::Texture *>{atlas, nullptr, atlas}));
  // The comparison sampler is the one the fixture's built-in library provides under this name.
  const GL::Sampler *compare = &resources.get<GL::Sampler>("_linear_clamp_shadow.samp");
  EXPECT_EQ(content.shadow_samplers, (std::vector<const GL::Sampler *>{compare, nullptr, compare}));
}

}  // namespace

}  // namespace shadow_map_test
}  // namespace
