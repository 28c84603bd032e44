#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/gl/glsl/spirv_helpers.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

namespace {
namespace spirv_golden_test {

namespace {

using namespace QelTest;

// Each source in tests/gl/glsl/spirv_golden compiles in mode SPIRV to a module that
// spirv-val accepts and that spirv-dis shows as the committed text beside it. After a
// deliberate change, QEL_WRITE_GOLDEN=1 rewrites the texts, which are then read through
// before they are committed.
const char *const golden_names[] = {"interface", "control_flow", "textures", "compute", "calls"};

std::string golden_path(const std::string &name, const char *suffix) {
  return QelTest::source_dir() + "/tests/gl/glsl/spirv_golden/" + name + suffix;
}

TEST(SpirVGolden, ModulesValidateAndDisassembleToTheCommittedText) {
  for (const char *name : golden_names) {
    Qel::GL::SL::SpirVWords words = spirv_of(read_bytes(golden_path(name, ".glsl")));
    SpirVCheck check = validate_spirv(words);
    EXPECT_EQ(check.exit_code, 0) << name << "\n" << check.text;
    std::string text = disassemble_spirv(words);
    if (std::getenv("QEL_WRITE_GOLDEN"))
      write_bytes(golden_path(name, ".spvasm"), text);
    EXPECT_EQ(text, read_bytes(golden_path(name, ".spvasm"))) << name;
  }
}

}  // namespace

}  // namespace spirv_golden_test
}  // namespace
