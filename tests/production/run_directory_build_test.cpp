// The build step that makes the music and assembles the run directory and its pack runs
// only when one of its inputs changed: after a build, building its target again runs
// neither the music script nor make-pack. (A dry run cannot tell: the check of the
// source globs always stands before it.)
#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {
namespace run_directory_build_test {

namespace {

TEST(RunDirectoryBuild, AnUnchangedRebuildRemakesNeitherMusicNorPack) {
  if (access((QelTest::binary_dir() + "/build.ninja").c_str(), F_OK) != 0)
    GTEST_SKIP() << "the build tree is not Ninja's";
  const std::string log = QelTest::shell_output("ninja -C '" + QelTest::binary_dir() + "' production_run 2>&1");
  EXPECT_EQ(log.find("Making the production's music"), std::string::npos) << log;
  EXPECT_EQ(log.find("Packing the production's data"), std::string::npos) << log;
  EXPECT_EQ(log.find("make-pack"), std::string::npos) << log;
}

}  // namespace

}  // namespace run_directory_build_test
}  // namespace
