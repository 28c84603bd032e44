// One module compiled for a program in every desktop and ES language version: each stage
// either passes glslangValidator at the version and extensions it asks for, or carries
// the errors that say what the target lacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/glsl/compiler.h"
#include "tests/gl/glsl/pass_helpers.h"
#include "tests/gl/support/glsl_target_fixture.h"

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

// The driver's compile of the fixture for a target; errors of the conversions for the
// target stay with their stages, where these tests read them.
class CompiledModule {
public:
  explicit CompiledModule(const Features &target) : compiler(target) {
    compiler.set_source(glsl_target_fixture, "targets.glsl");
    compiler.compile(Compiler::PROGRAM);
  }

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

TEST(GlslTargets, EveryStagePassesGlslangOrSaysWhatTheTargetLacks) {
  for (const TargetCase &c : target_cases) {
    Features target = Features::from_api_version(c.api, c.api_version);
    CompiledModule compiled(target);
    const std::pair<Stage::Type, const char *> stages[] = {
        {Stage::VERTEX, c.vertex_errors}, {Stage::GEOMETRY, c.geometry_errors}, {Stage::FRAGMENT, c.fragment_errors}};
    for (const auto &[type, errors] : stages) {
      std::string where = std::string(Stage::get_stage_name(type)) + " for " + (c.api == ES ? "ES " : "GL ") +
                          std::to_string(c.api_version.major) + "." + std::to_string(c.api_version.minor);
      EXPECT_EQ(compiled.errors(type), errors) << where;
      std::string text = compiled.glsl(type);
      if (*errors || !glslang_knows(text))
        continue;
      GlslangResult result = run_glslang(text, type);
      EXPECT_EQ(result.exit_code, 0) << where << "\n" << text << "\n" << result.log;
    }
  }
}

TEST(GlslTargets, ReportsLayoutQualifiersBefore140) {
  Features target = Features::from_api_version(GL, {3, 0});
  target.arb_uniform_buffer_object = true;
  CompiledModule compiled(target);
  EXPECT_EQ(compiled.errors(Stage::VERTEX), "Layout qualifiers require GLSL 1.40\n");
}

}  // namespace
