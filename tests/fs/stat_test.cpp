/*
 * Checks the Stat values from stat and lstat on a scratch tree that holds a file, a larger file, a
 * directory, three symbolic links and a FIFO. Each field is compared with Python's os.stat and
 * os.lstat through one text line per query. Further tests cover link kinds, missing entries,
 * truncation of the modify time, the text of errors, copying, and the fallbacks for owner names.
 * Every fixture builds its tree fresh in its own ScratchDir.
 */
#include "fs/stat.h"

#include "core/except.h"
#include "tests/fs/fs_helpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
namespace stat_test {

namespace {

using Qel::FS::Path;
using QelTest::ScratchDir;

// A small tree with one entry of each kind the status tells apart.
class StatTree : public ::testing::Test {
protected:
  void SetUp() override {
    QelTest::write_bytes(tmp / "file", "x");
    QelTest::write_bytes(tmp / "big", std::string(70000, 'b'));
    QelTest::make_dir(tmp / "dir");
    QelTest::make_symlink("file", tmp / "link");
    // Unlike "link", this link holds an absolute target, and "dangling" names an entry that does
    // not exist.
    QelTest::make_symlink(tmp / "dir", tmp / "dirlink");
    QelTest::make_symlink("nowhere", tmp / "dangling");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
  }

  ScratchDir tmp;
};

// "missing" is never created, and the empty name makes the query path the scratch directory
// itself.
const char *const tree_entries[] = {"file", "big", "dir", "link", "dirlink", "dangling", "fifo", "missing", ""};

// Builds "missing" or six fields separated by spaces, in the same order as the Python script
// prints them, so that each query compares as one string.
std::string describe(const Qel::FS::Stat &s) {
  if (!s.exists())
    return "missing";
  return std::to_string(s.get_type()) + " " + std::to_string(s.get_size()) + " " +
         std::to_string(s.get_alloc_size()) + " " + std::to_string(s.get_modify_time()) + " " +
         s.get_owner() + " " + s.get_group();
}

// The script maps regular files, directories and links to 1, 2 and 3 and everything else to 0. The
// allocated size is st_blocks * 512, and the modify time is whole seconds times 1000000. An owner
// or group with no database entry is printed as its number.
TEST_F(StatTree, FieldsAgreeWithPythonOsStat) {
  std::vector<std::string> queries;
  for (const char *name : tree_entries) {
    queries.push_back("s " + (tmp / name));
    queries.push_back("l " + (tmp / name));
  }
  std::vector<std::string> want = QelTest::run_python(
      "import sys, os, stat, pwd, grp\n"
      "KINDS = {stat.S_IFREG: 1, stat.S_IFDIR: 2, stat.S_IFLNK: 3}\n"
      "def name(lookup, i, attr):\n"
      "    try:\n"
      "        return getattr(lookup(i), attr)\n"
      "    except KeyError:\n"
      "        return str(i)\n"
      "for line in sys.stdin:\n"
      "    mode, path = line.rstrip('\\n').split(' ', 1)\n"
      "    try:\n"
      "        st = os.stat(path) if mode == 's' else os.lstat(path)\n"
      "    except FileNotFoundError:\n"
      "        print('missing')\n"
      "        continue\n"
      "    print(KINDS.get(stat.S_IFMT(st.st_mode), 0), st.st_size, st.st_blocks * 512,\n"
      "          st.st_mtime_ns // 10**9 * 1000000, name(pwd.getpwuid, st.st_uid, 'pw_name'),\n"
      "          name(grp.getgrgid, st.st_gid, 'gr_name'))\n",
      queries);
  ASSERT_EQ(want.size(), queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    Path p(queries[i].substr(2));
    // An "s" query follows links through stat, and an "l" query reports the link itself through
    // lstat.
    Qel::FS::Stat got = queries[i][0] == 's' ? Qel::FS::stat(p) : Qel::FS::lstat(p);
    EXPECT_EQ(describe(got), want[i]) << queries[i];
  }
}

TEST_F(StatTree, KindsOfLinksAndTheirTargets) {
  using namespace Qel::FS;
  EXPECT_EQ(lstat(Path(tmp / "link")).get_type(), SYMLINK);
  EXPECT_EQ(stat(Path(tmp / "link")).get_type(), REGULAR);
  EXPECT_EQ(stat(Path(tmp / "dirlink")).get_type(), DIRECTORY);
  EXPECT_EQ(lstat(Path(tmp / "dangling")).get_type(), SYMLINK);
  EXPECT_FALSE(stat(Path(tmp / "dangling")).exists());
  // A FIFO exists but has none of the known kinds, so it is UNKNOWN.
  EXPECT_EQ(stat(Path(tmp / "fifo")).get_type(), UNKNOWN);
  EXPECT_TRUE(stat(Path(tmp / "fifo")).exists());
  // The numeric values are fixed because the Python script prints them.
  EXPECT_EQ(static_cast<int>(UNKNOWN), 0);
  EXPECT_EQ(static_cast<int>(REGULAR), 1);
  EXPECT_EQ(static_cast<int>(DIRECTORY), 2);
  EXPECT_EQ(static_cast<int>(SYMLINK), 3);
}

// A missing entry yields a Stat result, not an exception, and each of its fields is the same as in
// a default-constructed Stat.
TEST_F(StatTree, MissingFileIsAResultWithEveryFieldEmpty) {
  for (const Qel::FS::Stat &s : {Qel::FS::stat(Path(tmp / "missing")), Qel::FS::lstat(Path(tmp / "missing")),
                                 Qel::FS::Stat()}) {
    EXPECT_FALSE(s.exists());
    EXPECT_EQ(s.get_type(), Qel::FS::UNKNOWN);
    EXPECT_EQ(s.get_size(), 0u);
    EXPECT_EQ(s.get_alloc_size(), 0u);
    EXPECT_EQ(s.get_modify_time(), 0);
    EXPECT_EQ(s.get_owner(), "");
    EXPECT_EQ(s.get_group(), "");
  }
}

TEST_F(StatTree, ExistsFollowsLinks) {
  EXPECT_TRUE(Qel::FS::exists(Path(tmp / "file")));
  EXPECT_TRUE(Qel::FS::exists(Path(tmp / "dir")));
  EXPECT_TRUE(Qel::FS::exists(Path(tmp / "link")));
  EXPECT_FALSE(Qel::FS::exists(Path(tmp / "dangling")));
  EXPECT_FALSE(Qel::FS::exists(Path(tmp / "missing")));
  // A path below a regular file counts as not existing here, while stat and lstat on such a path
  // throw, as the ENOTDIR test shows.
  EXPECT_FALSE(Qel::FS::exists(Path(tmp / "file/below")));
}

TEST_F(StatTree, ModifyTimeDropsTheFraction) {
  // 12.75 seconds past the epoch: 12 whole seconds, 12000000 microseconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12, 750000000}};
  // UTIME_OMIT leaves the access time as it is, and only the modification time is set.
  ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / "file").c_str(), times, 0), 0);
  EXPECT_EQ(Qel::FS::stat(Path(tmp / "file")).get_modify_time(), 12000000);
}

TEST_F(StatTree, ComponentBelowARegularFileThrowsWithThePath) {
  std::string below = tmp / "file/x";
  struct Case {
    Qel::FS::Stat (*query)(const Path &);
    std::string call;
  } const cases[] = {{Qel::FS::stat, "stat"}, {Qel::FS::lstat, "lstat"}};
  for (const Case &c : cases) {
    try {
      c.query(Path(below));
      ADD_FAILURE() << c.call;
    } catch (const Qel::system_error &e) {
      // The message has the form "call(path): " followed by the system's text for the error code,
      // and code() holds the errno value.
      EXPECT_EQ(std::string(e.what()), c.call + "(" + below + "): " + std::strerror(ENOTDIR));
      EXPECT_EQ(e.code(), ENOTDIR);
    }
  }
}

TEST_F(StatTree, CopiesKeepTheirNamesAndIds) {
  Qel::FS::Stat original = Qel::FS::stat(Path(tmp / "file"));
  Qel::FS::Stat copy(original);
  Qel::FS::Stat assigned;
  assigned = original;
  EXPECT_FALSE(copy.get_owner().empty());
  EXPECT_EQ(copy.get_owner(), original.get_owner());
  EXPECT_EQ(assigned.get_group(), original.get_group());
  EXPECT_EQ(assigned.get_size(), 1u);
  // Assigning a missing file's status drops the ids, so no names come back.
  assigned = Qel::FS::Stat();
  EXPECT_EQ(assigned.get_owner(), "");
  EXPECT_FALSE(assigned.exists());
}

TEST_F(StatTree, OwnerWithoutADatabaseEntryIsItsNumber) {
  // Only root can give a file to another owner, and uid 1234 must have no user entry for the
  // numeric fallback to show.
  if (::geteuid() != 0)
    GTEST_SKIP() << "changing a file's owner needs root";
  if (::getpwuid(1234))
    GTEST_SKIP() << "uid 1234 has a user entry here";
  // A gid of -1 leaves the group unchanged.
  ASSERT_EQ(::lchown((tmp / "file").c_str(), 1234, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(Qel::FS::stat(Path(tmp / "file")).get_owner(), "1234");
}

TEST_F(StatTree, UnsearchableDirectoryThrowsPermissionDenied) {
  // Root bypasses permission checks, so the EACCES case could not occur when running as root.
  if (::geteuid() == 0)
    GTEST_SKIP() << "root searches every directory";
  // Mode 0 removes search permission, so looking up any entry inside the directory fails with
  // EACCES.
  ASSERT_EQ(::chmod((tmp / "dir").c_str(), 0), 0);
  std::string inside = tmp / "dir/x";
  try {
    Qel::FS::lstat(Path(inside));
    ADD_FAILURE();
  } catch (const Qel::system_error &e) {
    EXPECT_EQ(std::string(e.what()), "lstat(" + inside + "): " + std::strerror(EACCES));
  }
  ::chmod((tmp / "dir").c_str(), 0755);
}

}  // namespace

}  // namespace stat_test
}  // namespace
