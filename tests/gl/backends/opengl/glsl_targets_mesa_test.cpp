// The target fixture compiled for every desktop language version, its stages compiled by
// Mesa: in a compatibility-profile context where a stage's "#version" is below 1.40 (a
// core context refuses those), in a core one otherwise. A target that lacks what the
// geometry stage needs fails the compile; its other stages come from the fixture without
// that stage. A target that keeps all three stages is linked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gl/glsl/compiler.h"
#include "gl/glsl/except.h"
#include "tests/gl/support/glsl_target_fixture.h"
#include "tests/support/subprocess.h"

namespace {
namespace glsl_targets_mesa_test {

namespace {

using namespace Qel::GL::SL;
using Qel::GL::Version;

struct MesaTarget {
  Version api_version;
  // The stages without errors, by suffix, in the order the compiler writes them.
  const char *stages;
};

// Geometry stages need 1.50, and bitfieldReverse 4.00.
const MesaTarget mesa_targets[] = {
    {{2, 0}, "vert,frag"},      {{2, 1}, "vert,frag"},      {{3, 0}, "vert,frag"},
    {{3, 1}, "vert,frag"},      {{3, 2}, "vert,frag"},      {{3, 3}, "vert,frag"},
    {{4, 0}, "vert,geom,frag"}, {{4, 3}, "vert,geom,frag"}, {{4, 5}, "vert,geom,frag"},
};

const char *suffix_of(Stage::Type type) {
  switch (type) {
  case Stage::VERTEX:
    return "vert";
  case Stage::GEOMETRY:
    return "geom";
  case Stage::FRAGMENT:
    return "frag";
  default:
    return "other";
  }
}

bool has_error(const Stage &stage) {
  for (const Diagnostic &diagnostic : stage.diagnostics)
    if (diagnostic.severity == Diagnostic::ERR)
      return true;
  return false;
}

// Mesa's core profile takes "#version 140" and later only; no "#version" means 1.10.
bool needs_compatibility(const std::string &glsl) {
  return !glsl.starts_with("#version ") || glsl.compare(9, 3, "140") < 0;
}

std::string version_name(const Version &version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

// What glsl_compile_main printed, by file or program.
std::map<std::string, std::string> run_mesa(const std::string &profile, const std::vector<std::string> &arguments,
                                            const std::string &dir) {
  QelTest::ProgramRun run;
  run.program = QelTest::test_program("glsl_compile_main");
  run.args = {run.program, profile};
  run.args.insert(run.args.end(), arguments.begin(), arguments.end());
  run.cwd = dir;
  QelTest::ProgramResult result = QelTest::run_program(run);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::map<std::string, std::string> outcomes;
  std::size_t start = 0;
  while (start < result.out.size()) {
    std::size_t end = result.out.find('\n', start);
    std::string line = result.out.substr(start, end - start);
    std::size_t blank = line.find(' ');
    outcomes[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    start = end == std::string::npos ? result.out.size() : end + 1;
  }
  return outcomes;
}

// What one context compiles: the stage files, the arguments naming them, and of those the
// programs it links.
struct ContextRun {
  std::vector<std::string> files;
  std::vector<std::string> arguments;
  std::vector<std::string> programs;
};

TEST(GlslTargetsMesa, EveryDesktopStageCompilesInMesa) {
  QelTest::ScratchDir dir;
  std::map<std::string, ContextRun> runs;
  for (const MesaTarget &target : mesa_targets) {
    Compiler compiler(Features::from_api_version(Qel::GL::OPENGL, target.api_version));
    compiler.set_source(QelTest::glsl_target_fixture, "targets.glsl");
    try {
      compiler.compile(Compiler::PROGRAM);
    } catch (const invalid_shader_source &) {
      EXPECT_TRUE(std::any_of(compiler.get_module()->stages.begin(), compiler.get_module()->stages.end(), has_error));
      compiler.set_source(QelTest::glsl_target_fixture_without_geometry, "targets.glsl");
      compiler.compile(Compiler::PROGRAM);
    }
    std::string stages;
    std::vector<std::string> files;
    bool compatibility = false;
    for (const Stage &stage : compiler.get_module()->stages) {
      if (has_error(stage))
        continue;
      std::string file = version_name(target.api_version) + "." + suffix_of(stage.type);
      std::string glsl = compiler.get_stage_glsl(stage.type);
      QelTest::write_bytes(dir / file, glsl);
      compatibility = compatibility || needs_compatibility(glsl);
      stages += (stages.empty() ? "" : ",") + std::string(suffix_of(stage.type));
      files.push_back(file);
    }
    EXPECT_EQ(stages, target.stages) << version_name(target.api_version);
    // Without its geometry stage the fixture's vertex outputs do not meet its fragment
    // inputs, so only whole programs link.
    ContextRun &run = runs[compatibility ? "compat" : "core"];
    if (files.size() == 3) {
      run.programs.push_back(files[0] + "," + files[1] + "," + files[2]);
      run.arguments.push_back(run.programs.back());
    } else {
      run.arguments.insert(run.arguments.end(), files.begin(), files.end());
    }
    run.files.insert(run.files.end(), files.begin(), files.end());
  }
  for (const auto &[profile, run] : runs) {
    std::map<std::string, std::string> outcomes = run_mesa(profile, run.arguments, dir.str());
    for (const std::string &file : run.files)
      EXPECT_EQ(outcomes[file], "compiled") << file << " in a " << profile << " context:\n"
                                            << QelTest::read_bytes(dir / file);
    for (const std::string &program : run.programs)
      EXPECT_EQ(outcomes[program], "linked") << program << " in a " << profile << " context";
  }
  // Both kinds of context were used.
  EXPECT_EQ(runs.size(), 2u);
}

}  // namespace

}  // namespace glsl_targets_mesa_test
}  // namespace
