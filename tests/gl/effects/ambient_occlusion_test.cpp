// Ambient occlusion: its sample kernel, the shared rotation texture, its template's sizes,
// and the pictures it draws.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>
#include "gl/core/texture_2d.h"
#include "gl/effects/ambient_occlusion.h"
#include "tests/gl/effects/post_processor_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

namespace GL = Qel::GL;

namespace {

using QelTest::Pixel;

class AmbientOcclusionTest: public QelTest::PostProcessorTest { };

std::vector<float> sample_points(const GL::AmbientOcclusion &ao) {
  return QelTest::stored_floats(ao.get_shader_data(), "sample_points");
}

TEST_F(AmbientOcclusionTest, OneSampleIsTheNearPointAboveTheSurface) {
  GL::AmbientOcclusion ao(16, 16);
  ao.set_n_samples(1);
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 1);
  const std::vector<float> points = sample_points(ao);
  ASSERT_GE(points.size(), 3u);
  EXPECT_EQ(points[0], 0.0f);
  EXPECT_EQ(points[1], 0.0f);
  EXPECT_FLOAT_EQ(points[2], 0.1f);
}

// Point 1 of 16: t = 1/16, u = 0.5 (bit 0 reversed into bit 7), d = 0.9 u^2 + 0.1 = 0.325.
TEST_F(AmbientOcclusionTest, SixteenSamplesSpreadOverTheHemisphere) {
  GL::AmbientOcclusion ao(16, 16);
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 16);
  const std::vector<float> points = sample_points(ao);
  ASSERT_EQ(points.size(), 16u * 3u);
  EXPECT_NEAR(points[3], 0.0625 * std::cos(std::numbers::pi) * 0.325, 1e-6);
  EXPECT_NEAR(points[4], 0.0625 * std::sin(std::numbers::pi) * 0.325, 1e-6);
  EXPECT_NEAR(points[5], std::sqrt(1 - 0.0625 * 0.0625) * 0.325, 1e-6);
  EXPECT_NEAR(points[5], 0.998 * 0.325, 1e-3);
  for (unsigned i = 0; i < 16; ++i) {
    const double length = std::hypot(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    EXPECT_GE(points[3 * i + 2], 0.0f) << i;
    EXPECT_GE(length, 0.1 - 1e-6) << i;
    EXPECT_LE(length, 1.0 + 1e-6) << i;
  }
}

TEST_F(AmbientOcclusionTest, FromOneToAHundredAndTwentyEightSamplesAreAccepted) {
  GL::AmbientOcclusion ao(16, 16);
  ao.set_n_samples(128);
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 128);
  EXPECT_EQ(sample_points(ao).size(), 128u * 3u);
  ao.set_n_samples(7);
  for (unsigned count: {0u, 129u})
    QelTest::expect_exception<std::out_of_range>([&] { ao.set_n_samples(count); }, "AmbientOcclusion::set_n_samples");
  EXPECT_EQ(QelTest::stored_int(ao.get_shader_data(), "n_samples"), 7);
}

TEST_F(AmbientOcclusionTest, TheOtherSettersSetTheirUniforms) {
  GL::AmbientOcclusion ao(16, 16);
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "occlusion_radius"), std::vector<float>{0.5f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "darkness"), std::vector<float>{1.0f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "edge_depth_threshold"), std::vector<float>{0.1f});
  ao.set_occlusion_radius(-2.0f);
  ao.set_darkness(3.0f);
  ao.set_edge_depth_threshold(0.0f);
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "occlusion_radius"), std::vector<float>{-2.0f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "darkness"), std::vector<float>{3.0f});
  EXPECT_EQ(QelTest::stored_floats(ao.get_shader_data(), "edge_depth_threshold"), std::vector<float>{0.0f});
}

}  // namespace
