/*
 * Checks that sampler statements in data files reach the GL sampler object. Each case loads text
 * through Sampler::Loader and compares the change mask the setters left. It then calls refresh,
 * which sends the marked parameters, and reads them back with glGetSamplerParameteriv. Refused
 * statements must throw with file and line and must leave the mask empty. A test run only on rerun
 * binds an unchanged sampler many times, and its traced calls must hold binds but no parameter
 * updates.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "datafile/parser.h"
#include "gl/backends/opengl/extension.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "io/memory.h"
#include "strings/format.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/core/texture_files_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace sampler_loader_test {

namespace GL = Qel::GL;
using QelTest::error_text;

namespace {

class SamplerLoaderTest: public QelTest::GLTest { };

// The parser is named s.samp, so every refusal message below starts with "s.samp:1:".
void load(GL::Sampler &sampler, const std::string &text) {
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "s.samp");
  GL::Sampler::Loader loader(sampler);
  loader.load(parser);
}

// Fetches glGetSamplerParameteriv through get_proc_address; each value starts at -1, so a
// parameter the driver does not write shows as -1.
std::vector<GLint> int_parameters(GLuint sampler, const std::vector<GLenum> &names) {
  auto get = reinterpret_cast<PFNGLGETSAMPLERPARAMETERIVPROC>(GL::get_proc_address("glGetSamplerParameteriv"));
  std::vector<GLint> values;
  for (GLenum name: names) {
    GLint value = -1;
    get(sampler, name, &value);
    values.push_back(value);
  }
  return values;
}

const std::vector<GLenum> filter_and_wrap = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                             GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};

}  // namespace

TEST_F(SamplerLoaderTest, StatementsReachGL) {
  // changes is the mask expected before refresh: filter marks 0x03, wrap marks 0x38, and the five
  // separate statements together mark 0x3B. In the gl column, mag stays LINEAR for both mipmap
  // filters and is NEAREST only for NEAREST; the wrap-only row shows GL's default filters.
  struct Case { const char *text; std::vector<GLint> gl; unsigned changes; };
  const Case cases[] = {
    {"filter LINEAR_MIPMAP_LINEAR;", {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT}, 0x03},
    {"filter NEAREST;", {GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_REPEAT}, 0x03},
    {"filter NEAREST_MIPMAP_NEAREST;", {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT}, 0x03},
    {"wrap CLAMP_TO_EDGE;",
     {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}, 0x38},
    {"min_filter LINEAR; mag_filter NEAREST; wrap_s MIRRORED_REPEAT; wrap_t CLAMP_TO_BORDER; wrap_r CLAMP_TO_EDGE;",
     {GL_LINEAR, GL_NEAREST, GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE}, 0x3B},
  };
  for (const Case &c: cases) {
    GL::Sampler s;
    load(s, c.text);
    EXPECT_EQ(s.get_changes(), c.changes) << c.text;
    s.refresh();
    EXPECT_EQ(int_parameters(s.get_id(), filter_and_wrap), c.gl) << c.text;
  }
}

TEST_F(SamplerLoaderTest, BorderColourAndComparison) {
  GL::Sampler s;
  load(s, "border_color 0.25 0.5 1 0; compare GREATER; max_anisotropy 1;");
  EXPECT_EQ(s.get_border_color(), GL::Color(0.25f, 0.5f, 1.0f, 0.0f));
  EXPECT_TRUE(s.is_compare_enabled());
  EXPECT_EQ(s.get_compare_function(), GL::GREATER);
  // Anisotropy 1 is sent only where the driver filters anisotropically.
  EXPECT_EQ(s.get_changes(), GL::OpenGLSampler::check_anisotropic(false) ? 0xC4u : 0xC0u);
  s.refresh();
  // Comparison reaches GL as GL_COMPARE_REF_TO_TEXTURE mode plus the GL_GREATER function.
  EXPECT_EQ(int_parameters(s.get_id(), {GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_COMPARE_FUNC}),
            (std::vector<GLint>{GL_COMPARE_REF_TO_TEXTURE, GL_GREATER}));
}

// A fresh GL sampler object is the reference for the defaults.
TEST_F(SamplerLoaderTest, DefaultsAreGLs) {
  GL::Sampler ours;
  // A fresh Sampler marks nothing, so its object must already hold GL's defaults; these are read
  // from a newly generated raw GL sampler, which is deleted afterwards.
  EXPECT_EQ(ours.get_changes(), 0u);
  GLuint fresh = 0;
  reinterpret_cast<PFNGLGENSAMPLERSPROC>(GL::get_proc_address("glGenSamplers"))(1, &fresh);
  std::vector<GLenum> names = filter_and_wrap;
  names.push_back(GL_TEXTURE_COMPARE_MODE);
  names.push_back(GL_TEXTURE_COMPARE_FUNC);
  EXPECT_EQ(int_parameters(ours.get_id(), names), int_parameters(fresh, names));
  reinterpret_cast<PFNGLDELETESAMPLERSPROC>(GL::get_proc_address("glDeleteSamplers"))(1, &fresh);
}

TEST_F(SamplerLoaderTest, RefusedStatements) {
  // The int one past the device limit must give out_of_range, while 0.5, below 1, gives
  // invalid_argument instead.
  float limit = QelTest::gl_device().get_info().limits.max_anisotropy;
  struct Case { std::string text, error; };
  const Case cases[] = {
    {"mag_filter LINEAR_MIPMAP_LINEAR;", "s.samp:1: std::invalid_argument (Sampler::set_mag_filter)"},
    {"max_anisotropy 0.5;", "s.samp:1: std::invalid_argument (Sampler::set_max_anisotropy)"},
    {Qel::format("max_anisotropy %d;", static_cast<int>(limit) + 1),
     "s.samp:1: std::out_of_range (Sampler::set_max_anisotropy)"},
    {"filter BILINEAR;", "s.samp:1: Qel::lexical_error (conversion of 'BILINEAR' to TextureFilter)"},
    {"wrap CLAMP;", "s.samp:1: Qel::lexical_error (conversion of 'CLAMP' to TextureWrap)"},
  };
  for (const Case &c: cases) {
    GL::Sampler s;
    EXPECT_EQ(error_text([&] { load(s, c.text); }), c.error) << c.text;
    // Each refused statement leaves the mask at 0, so nothing is marked to be sent later.
    EXPECT_EQ(s.get_changes(), 0u) << c.text;
  }
}

// Binds one unchanged sampler 10000 times, alternating with another state; counted in
// SamplerLoaderPaths.
TEST_F(SamplerLoaderTest, RebindingAnUnchangedSampler) {
  // Normal runs skip this; SamplerLoaderPaths reruns it under tracing.
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in SamplerLoaderPaths";
  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 1, 1, 1);
  GL::Sampler sampler;
  GL::PipelineState with, without;
  with.set_texture(0, &texture, &sampler);
  // Applying the state without the texture between each apply of the state with it lets the trace
  // show a sampler bind for each iteration.
  for (int i = 0; i < 10000; ++i) {
    with.apply();
    without.apply();
  }
  GL::PipelineState::reset_gl_state();
}

TEST(SamplerLoaderPaths, RebindingSendsNoParameters) {
  auto calls = QelTest::trace_tests("SamplerLoaderTest.RebindingAnUnchangedSampler", QelTest::gl_paths[0]);
  // At least 10000 binds, since setup may add more; no glSamplerParameter call at all shows that
  // binding an unchanged sampler sends no parameters.
  EXPECT_GE(QelTest::count_calls(calls, "glBindSampler(unit = 0, sampler = "), 10000);
  EXPECT_EQ(QelTest::count_calls(calls, "glSamplerParameter"), 0);
}

}  // namespace sampler_loader_test
}  // namespace
