// One module compiled for a program in every desktop and ES language version: each stage
// either passes glslangValidator at the version and extensions it asks for, or carries
// the errors that say what the target lacks, and then the compilation fails with them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "tests/gl/glsl/pass_helpers.h"
#include "tests/gl/support/glsl_target_fixture.h"
#include "tests/support/text_pattern.h"

namespace {
namespace glsl_targets_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::GL::Version;

struct TargetCase {
  Qel::GL::GraphicsApi api;
  Version api_version;
  // Errors of the vertex, geometry and fragment stages, one per line.
  const char *vertex_errors;
  const char *geometry_errors;
  const char *fragment_errors;
};

constexpr Qel::GL::GraphicsApi GL = Qel::GL::OPENGL;
constexpr Qel::GL::GraphicsApi ES = Qel::GL::OPENGL_ES;

const char *const no_geometry = "Stage geometry is not supported\n";
const char *const no_bitfield = "Function bitfieldReverse is not supported\n";

const TargetCase target_cases[] = {
    {GL, {2, 0}, "", no_geometry, ""},
    {GL, {2, 1}, "", no_geometry, ""},
    {GL, {3, 0}, "", no_geometry, ""},
    {GL, {3, 1}, "", no_geometry, ""},
    {GL, {3, 2}, "", no_bitfield, ""},
    {GL, {3, 3}, "", no_bitfield, ""},
    {GL, {4, 0}, "", "", ""},
    {GL, {4, 3}, "", "", ""},
    {GL, {4, 5}, "", "", ""},
    {ES, {2, 0}, "", no_geometry, ""},
    {ES, {3, 0}, "", no_geometry, ""},
    {ES, {3, 1}, "", no_geometry, ""},
    {ES, {3, 2}, "", "", ""},
};

// The driver's compile of a module for a target; errors of the conversions for the
// target stay with their stages, where these tests read them.
class CompiledModule {
public:
  explicit CompiledModule(const Features &target, const char *source = glsl_target_fixture) : compiler(target) {
    compiler.set_source(source, "targets.glsl");
    try {
      compiler.compile(Compiler::PROGRAM);
    } catch (const invalid_shader_source &error) {
      failure = error.what();
    }
  }

  // What the failed compile threw; empty after a compile that succeeded.
  std::string failure;

  std::string glsl(Stage::Type type) const { return compiler.get_stage_glsl(type); }

  // The messages of the stage's errors, one per line.
  std::string errors(Stage::Type type) {
    std::string text;
    for (const Stage &stage : compiler.get_module()->stages)
      if (stage.type == type)
        for (const Diagnostic &diagnostic : stage.diagnostics)
          if (diagnostic.severity == Diagnostic::ERR)
            text += diagnostic.message + "\n";
    return text;
  }

private:
  Compiler compiler;
};

// glslang 12.0 knows neither extension; Mesa checks stages that ask for them.
bool glslang_knows(const std::string &text) {
  return text.find("GL_EXT_gpu_shader4") == std::string::npos &&
         text.find("GL_EXT_texture_array") == std::string::npos;
}

// Whether the text has the line "targets.glsl:<line>: <message>" with a line of the module.
bool located(const std::string &text, const std::string &message) {
  static const QelTest::TextPattern place("targets\\.glsl:([1-9][0-9]*): (.*)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (const auto match = place.match(line); match && (*match)[2] == message)
      return true;
  return false;
}

TEST(GlslTargets, EveryStagePassesGlslangOrSaysWhatTheTargetLacks) {
  for (const TargetCase &c : target_cases) {
    Features target = Features::from_api_version(c.api, c.api_version);
    CompiledModule compiled(target);
    const std::pair<Stage::Type, const char *> stages[] = {
        {Stage::VERTEX, c.vertex_errors}, {Stage::GEOMETRY, c.geometry_errors}, {Stage::FRAGMENT, c.fragment_errors}};
    std::string target_name = std::string(c.api == ES ? "ES " : "GL ") + std::to_string(c.api_version.major) + "." +
                              std::to_string(c.api_version.minor);
    bool lacking = false;
    for (const auto &[type, errors] : stages) {
      EXPECT_EQ(compiled.errors(type), errors) << Stage::get_stage_name(type) << " for " << target_name;
      // Each error of the failed compile names its place in the module.
      std::istringstream messages(errors);
      for (std::string message; std::getline(messages, message);)
        EXPECT_TRUE(located(compiled.failure, message)) << target_name << "\n" << compiled.failure;
      lacking = lacking || *errors;
    }
    EXPECT_EQ(compiled.failure.empty(), !lacking) << target_name << "\n" << compiled.failure;
    // Where the geometry stage is what the target lacks, the other two compile without it.
    CompiledModule checked(target, lacking ? glsl_target_fixture_without_geometry : glsl_target_fixture);
    EXPECT_EQ(checked.failure, "") << target_name;
    for (const auto &[type, errors] : stages) {
      if (lacking && type == Stage::GEOMETRY)
        continue;
      std::string text = checked.glsl(type);
      if (!glslang_knows(text))
        continue;
      GlslangResult result = run_glslang(text, type);
      EXPECT_EQ(result.exit_code, 0) << Stage::get_stage_name(type) << " for " << target_name << "\n"
                                     << text << "\n" << result.log;
    }
  }
}

TEST(GlslTargets, ReportsLayoutQualifiersBefore140) {
  Features target = Features::from_api_version(GL, {3, 0});
  target.arb_uniform_buffer_object = true;
  CompiledModule compiled(target);
  EXPECT_EQ(compiled.errors(Stage::VERTEX), "Layout qualifiers require GLSL 1.40\n");
  // At the block that keeps its layout.
  EXPECT_NE(compiled.failure.find("targets.glsl:1: Layout qualifiers require GLSL 1.40"), std::string::npos)
      << compiled.failure;
}

}  // namespace

}  // namespace glsl_targets_test
}  // namespace
