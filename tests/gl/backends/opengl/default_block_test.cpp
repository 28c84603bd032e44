// The default block drawn whatever locations its uniforms have: the compiler's explicit
// ones, or the driver's where explicit uniform locations are missing.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/support/subprocess.h"

namespace {
namespace default_block_test {

namespace {

struct EnvironmentCase {
  const char *what;
  std::vector<std::string> settings;  // NAME=value
};

const EnvironmentCase environment_cases[] = {
  {"explicit locations", {}},
  {"driver's locations",
   {"QELGL_FORCE_VERSION=3.3", "QELGL_FORCE_GLSL_VERSION=3.30",
    "QELGL_DISABLE_EXTENSIONS=GL_ARB_explicit_uniform_location"}},
};

TEST(DefaultBlock, AMatrixAndAVectorReachTheShaderWhateverTheirLocations) {
  for (const EnvironmentCase &c: environment_cases) {
    QelTest::ProgramRun run;
    run.program = QelTest::test_program("default_block_main");
    run.args = {run.program};
    // The back end's variables are unset in a test run.
    run.env = QelTest::environment_with({});
    run.env.insert(run.env.end(), c.settings.begin(), c.settings.end());
    QelTest::ProgramResult result = QelTest::run_program(run);
    // m * c = (0.2 + 0.2, 0.4 + 0.4, 0.4, 1): 0.4 × 255 = 102, 0.8 × 255 = 204.
    EXPECT_EQ(result.out, "pixel 102 204 102 255\n") << c.what << "; " << result.err;
    EXPECT_EQ(result.exit_code, 0) << c.what;
  }
}

}  // namespace

}  // namespace default_block_test
}  // namespace
