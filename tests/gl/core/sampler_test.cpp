/*
 * Exercises the sampler's change tracking. Each setter marks its group's bit in get_changes, and
 * refresh sends the marked groups to the GL object and clears the mask. The values are then read
 * back with glGetSamplerParameter. Traced reruns count how many parameter calls each group costs
 * and check anisotropy when its extension is hidden.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"
#include "gl/core/sampler.h"
#include "gl/except.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace sampler_test {

namespace GL = Qel::GL;

namespace {

class SamplerTest: public QelTest::GLTest { };

GLint int_parameter(const GL::Sampler &s, GLenum name) {
  auto get = reinterpret_cast<PFNGLGETSAMPLERPARAMETERIVPROC>(GL::get_proc_address("glGetSamplerParameteriv"));
  GLint value = -1;
  get(s.get_id(), name, &value);
  return value;
}

// n must match how many floats GL writes for name: 1 for anisotropy and 4 for the border colour.
std::vector<float> float_parameters(const GL::Sampler &s, GLenum name, unsigned n) {
  auto get = reinterpret_cast<PFNGLGETSAMPLERPARAMETERFVPROC>(GL::get_proc_address("glGetSamplerParameterfv"));
  std::vector<float> values(n);
  get(s.get_id(), name, values.data());
  return values;
}

// Touches all eight groups, which is why the mask becomes 0xFF.
void change_everything(GL::Sampler &s) {
  s.set_min_filter(GL::LINEAR_MIPMAP_NEAREST);
  s.set_mag_filter(GL::NEAREST);
  s.set_max_anisotropy(2.0f);
  s.set_wrap_s(GL::CLAMP_TO_EDGE);
  s.set_wrap_t(GL::CLAMP_TO_BORDER);
  s.set_wrap_r(GL::MIRRORED_REPEAT);
  s.set_border_color(GL::Color(0.25f, 0.5f, 0.75f, 1.0f));
  s.set_compare(GL::GREATER);
}

}  // namespace

TEST_F(SamplerTest, SettersMarkTheirGroups) {
  GL::Sampler s;
  EXPECT_EQ(s.get_changes(), 0u);
  // set_filter also sets mag: LINEAR for LINEAR_MIPMAP_LINEAR and NEAREST for NEAREST, with both
  // groups marked as 0x03.
  s.set_filter(GL::LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(s.get_mag_filter(), GL::LINEAR);
  s.set_filter(GL::NEAREST);
  EXPECT_EQ(s.get_mag_filter(), GL::NEAREST);
  EXPECT_EQ(s.get_changes(), 0x03u);
  s.set_wrap(GL::CLAMP_TO_EDGE);
  // Wrap adds 0x38 to the 0x03 already marked.
  EXPECT_EQ(s.get_changes(), 0x3Bu);
  EXPECT_THROW(s.set_mag_filter(GL::LINEAR_MIPMAP_LINEAR), std::invalid_argument);
  EXPECT_THROW(s.set_max_anisotropy(0.5f), std::invalid_argument);
  float limit = QelTest::gl_device().get_info().limits.max_anisotropy;
  EXPECT_THROW(s.set_max_anisotropy(limit * 2), std::out_of_range);
  s.refresh();
  // refresh clears the mask once the marked groups are sent, even after the thrown setters above.
  EXPECT_EQ(s.get_changes(), 0u);
}

TEST_F(SamplerTest, EveryGroupReachesGL) {
  GL::Sampler s;
  change_everything(s);
  EXPECT_EQ(s.get_changes(), 0xFFu);
  s.refresh();
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(float_parameters(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1), std::vector<float>{2.0f});
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_WRAP_R), GL_MIRRORED_REPEAT);
  EXPECT_EQ(float_parameters(s, GL_TEXTURE_BORDER_COLOR, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_COMPARE_FUNC), GL_GREATER);

  // Off sends GL_NONE and leaves the function as it was.
  s.disable_compare();
  s.refresh();
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_COMPARE_MODE), GL_NONE);
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_COMPARE_FUNC), GL_GREATER);
}

TEST_F(SamplerTest, BadFilterStopsTheUpdateAndKeepsTheMask) {
  GL::Sampler s;
  // 6 cast into TextureFilter is accepted by the setter; the failure only comes when refresh
  // converts it through get_gl_filter.
  s.set_min_filter(static_cast<GL::TextureFilter>(6));
  s.set_wrap_s(GL::CLAMP_TO_EDGE);
  try {
    s.refresh();
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "get_gl_filter");
  }
  // 0x09 is min filter 0x01 plus wrap_s 0x08. The mask survives the throw and wrap_s still reads
  // GL_REPEAT, so the update stopped before sending wrap_s.
  EXPECT_EQ(s.get_changes(), 0x09u);
  EXPECT_EQ(int_parameter(s, GL_TEXTURE_WRAP_S), GL_REPEAT);
}

// Run only to be traced by SamplerPaths; it makes three refresh calls with eight, eight and zero
// groups marked.
TEST_F(SamplerTest, NineCallsWithComparisonEightWithout) {
  GL::Sampler on, off;
  change_everything(on);
  change_everything(off);
  off.disable_compare();
  on.refresh();
  off.refresh();
  GL::Sampler untouched;
  untouched.refresh();
}

TEST(SamplerPaths, CallsPerGroup) {
  auto calls = QelTest::trace_tests("SamplerTest.NineCallsWithComparisonEightWithout", QelTest::gl_paths[0]);
  // on sends nine calls, one per group with comparison sending both mode and function; off sends
  // eight, with mode GL_NONE only; untouched sends none, so the function appears once.
  EXPECT_EQ(QelTest::count_calls(calls, "glSamplerParameter"), 9 + 8);
  EXPECT_EQ(QelTest::count_calls(calls, "GL_TEXTURE_COMPARE_FUNC"), 1);
}

TEST_F(SamplerTest, AnisotropyWithoutTheExtension) {
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in SamplerPaths";
  EXPECT_FALSE(GL::OpenGLSampler::check_anisotropic(false));
  // Checked twice so that a repeated check throws as well, not only the first.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      GL::OpenGLSampler::check_anisotropic(true);
      ADD_FAILURE();
    } catch (const GL::unsupported_extension &e) {
      EXPECT_STREQ(e.what(), "GL_EXT_texture_filter_anisotropic");
    }
  }
  GL::Sampler s;
  // Without the extension, setting anisotropy 1 marks nothing.
  s.set_max_anisotropy(1.0f);
  EXPECT_EQ(s.get_changes(), 0u);
}

TEST(SamplerPaths, WithoutAnisotropy) {
  // The path lists both anisotropic filtering extension names; under it the rerun expects
  // check_anisotropic(false) to report false.
  QelTest::GLPath path{"no-anisotropy", "GL_EXT_texture_filter_anisotropic GL_ARB_texture_filter_anisotropic"};
  QelTest::rerun_tests("SamplerTest.AnisotropyWithoutTheExtension", path);
}

}  // namespace sampler_test
}  // namespace
