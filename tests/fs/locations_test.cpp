#include "fs/locations.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/except.h"
#include "tests/fs/fs_helpers.h"

namespace {
namespace locations_test {

using Qel::FS::Path;
using QelTest::ScratchDir;

namespace {

// Sets PATH for one test and puts the old value back.
class PathVariable {
public:
  explicit PathVariable(const std::optional<std::string> &value) {
    if (const char *old = std::getenv("PATH"))
      saved = old;
    set(value);
  }
  ~PathVariable() { set(saved); }
  void set(const std::optional<std::string> &value) {
    if (value)
      ::setenv("PATH", value->c_str(), 1);
    else
      ::unsetenv("PATH");
  }

private:
  std::optional<std::string> saved;
};

// A scratch tree with the directories d1 (empty), d2 and d3 that both hold "tool".
class Locations : public ::testing::Test {
protected:
  void SetUp() override {
    QelTest::make_dir(dir / "d1");
    QelTest::make_dir(dir / "d2");
    QelTest::make_dir(dir / "d3");
    QelTest::make_dir(dir / "real");
    QelTest::write_bytes(dir / "real/tool", "");
    QelTest::make_symlink("../real/tool", dir / "d2/tool");
    QelTest::write_bytes(dir / "d3/tool", "");  // not executable: existence is enough
  }

  ScratchDir dir;
};

}  // namespace

TEST_F(Locations, FindInPathTakesTheFirstDirectoryHoldingTheNameAndResolvesIt) {
  PathVariable path("::" + (dir / "nothere") + ":" + (dir / "d1") + ":" + (dir / "d2") + ":" + (dir / "d3"));
  EXPECT_EQ(Qel::FS::find_in_path("tool"), Path(dir / "real/tool"));

  path.set(dir / "d3");
  EXPECT_EQ(Qel::FS::find_in_path("tool"), Path(dir / "d3/tool"));
  EXPECT_EQ(Qel::FS::find_in_path("missing"), Path());
}

TEST_F(Locations, FindInPathWithoutPathFindsNothing) {
  for (const std::optional<std::string> &value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    PathVariable path(value);
    EXPECT_EQ(Qel::FS::find_in_path("sh"), Path());
  }
}

TEST_F(Locations, FindInDirectoriesJoinsTheNameAsAPath) {
  std::vector<Path> dirs{Path(dir / "d1"), Path(dir.str())};
  EXPECT_EQ(Qel::FS::find_in_directories("d3/tool", dirs), Path(dir / "d3/tool"));
  // An absolute name replaces each directory.
  EXPECT_EQ(Qel::FS::find_in_directories(dir / "d2/tool", {Path("/nowhere")}), Path(dir / "real/tool"));
  EXPECT_EQ(Qel::FS::find_in_directories("tool", {}), Path());
}

// The kept command and directory are process-wide, so their whole story is one test.
TEST_F(Locations, ProgramDirectoryIsKeptPerCommand) {
  // The first call with the empty command matches the initially empty kept command.
  EXPECT_EQ(Qel::FS::get_program_directory(""), Path());

  PathVariable path(dir / "d1:" + (dir / "d2"));
  const Path &kept = Qel::FS::get_program_directory("tool");
  EXPECT_EQ(kept, Path(dir / "real"));

  // The same command again is answered from what was kept, whatever PATH says now.
  path.set(dir / "d3");
  EXPECT_EQ(&Qel::FS::get_program_directory("tool"), &kept);
  EXPECT_EQ(kept, Path(dir / "real"));

  // Another command replaces the kept directory under the earlier reference.
  Qel::FS::get_program_directory(dir / "d2/tool");
  EXPECT_EQ(kept, Path(dir / "real"));
  Qel::FS::get_program_directory("/opt/demo/bin/demo");
  EXPECT_EQ(kept, Path("/opt/demo/bin"));

  // A bare name found nowhere resolves against the current directory.
  Qel::FS::get_program_directory("no-such-tool");
  EXPECT_EQ(kept, Path(QelTest::run_command("pwd -P").at(0)));

  // A failed resolution leaves the kept values alone.
  QelTest::make_symlink("loop", dir / "loop");
  Qel::FS::get_program_directory("/opt/demo/bin/demo");
  EXPECT_THROW(Qel::FS::get_program_directory(dir / "loop/x"), std::runtime_error);
  EXPECT_EQ(kept, Path("/opt/demo/bin"));
}

TEST(ProgramLocations, InstallationDirectoriesNeedTheStartupCommand) {
  // This test program never runs the application frame.
  for (auto function : {Qel::FS::get_config_directory, Qel::FS::get_data_directory,
                        Qel::FS::get_library_directory}) {
    try {
      function();
      FAIL() << "no error";
    } catch (const Qel::invalid_state &error) {
      EXPECT_STREQ(error.what(), "no startup command");
    }
  }
}

}  // namespace locations_test
}  // namespace
