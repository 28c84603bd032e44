/*
 * Checks the Qel::FS directory calls against the system, against Python's os.listdir and
 * re.search, and against `realpath -m`, in a ScratchDir that each test uses as its current
 * directory. InTempDir switches into the scratch directory and back. expect_system_error pins the
 * exact "call: strerror" message that a failing call throws. RealPathTree adds a fixed tree of
 * relative, absolute, dotted, dangling and chained links, used to test real_path's lexical
 * handling of ".." and its limit of 64 links across a whole path.
 */
#include "fs/dir.h"

#include "core/except.h"
#include "fs/stat.h"
#include "strings/regex.h"
#include "tests/fs/fs_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
namespace dir_test {

namespace {

using Qel::FS::Path;
using QelTest::ScratchDir;
using Strings = std::vector<std::string>;

// A temporary directory that is also the current one while the test runs.
class InTempDir : public ::testing::Test {
protected:
  // The old directory is saved before the chdir so that TearDown can return to it; tmp, as a
  // member, already exists here. A failed ASSERT ends the test before its body runs.
  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(::getcwd(buf, sizeof(buf)), nullptr);
    saved_cwd = buf;
    ASSERT_EQ(::chdir(tmp.str().c_str()), 0);
  }
  // Returns to the saved directory, so the next test starts from the same current directory.
  void TearDown() override { ASSERT_EQ(::chdir(saved_cwd.c_str()), 0); }

  ScratchDir tmp;
  std::string saved_cwd;
};

Strings sorted(Strings v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Runs call and records a failure if it returns normally. Only Qel::system_error is caught, and
// its what() must equal want exactly; any other exception escapes and fails the test.
void expect_system_error(const std::function<void()> &call, const std::string &want, const char *what) {
  try {
    call();
    ADD_FAILURE() << what << " did not throw";
  } catch (const Qel::system_error &e) {
    EXPECT_EQ(std::string(e.what()), want) << what;
  }
}

// Each call is made to fail with a known errno, and the thrown message must read "<call name>:
// <strerror(errno)>", for example "rmdir: " followed by the text for ENOTEMPTY.
TEST_F(InTempDir, SingleCallsThrowWithTheCallName) {
  QelTest::write_bytes("file", "");
  QelTest::make_dir("dir");
  QelTest::write_bytes("dir/inside", "");
  struct Case {
    const char *what;
    std::function<void()> call;
    std::string context;
    int error;
  } const cases[] = {
      {"mkdir existing", [] { Qel::FS::mkdir(Path("dir"), 0755); }, "mkdir", EEXIST},
      {"rmdir non-empty", [] { Qel::FS::rmdir(Path("dir")); }, "rmdir", ENOTEMPTY},
      {"unlink missing", [] { Qel::FS::unlink(Path("missing")); }, "unlink", ENOENT},
      {"rename missing", [] { Qel::FS::rename(Path("missing"), Path("other")); }, "rename", ENOENT},
      {"readlink of a file", [] { Qel::FS::readlink(Path("file")); }, "readlink", EINVAL},
      {"chdir to a file", [] { Qel::FS::chdir(Path("file")); }, "chdir", ENOTDIR},
  };
  // A case that doesn't throw is reported by its what text and does not stop the loop.
  for (const Case &c : cases)
    expect_system_error(c.call, c.context + ": " + std::strerror(c.error), c.what);
}

// Mode 0700 has to leave no group or other bits set; a umask can only remove bits, so 0077 masked
// out must be zero.
TEST_F(InTempDir, SingleCallsDoTheirWork) {
  Qel::FS::mkdir(Path("made"), 0700);
  struct stat st;
  ASSERT_EQ(::stat("made", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u);

  QelTest::write_bytes("a", "");
  Qel::FS::rename(Path("a"), Path("made/b"));
  EXPECT_FALSE(Qel::FS::exists(Path("a")));
  EXPECT_TRUE(Qel::FS::exists(Path("made/b")));
  Qel::FS::unlink(Path("made/b"));
  Qel::FS::rmdir(Path("made"));
  EXPECT_FALSE(Qel::FS::exists(Path("made")));
}

// readlink returns the target as a normalised path: "x" gets "./", doubled and trailing slashes
// go, and "." components are dropped, while a leading ".." stays.
TEST_F(InTempDir, ReadlinkNormalisesTheTarget) {
  QelTest::make_symlink("x", "rel");
  QelTest::make_symlink("/a//b/", "abs");
  QelTest::make_symlink("../up/./y", "up");
  EXPECT_EQ(Qel::FS::readlink(Path("rel")).str(), "./x");
  EXPECT_EQ(Qel::FS::readlink(Path("abs")).str(), "/a/b");
  EXPECT_EQ(Qel::FS::readlink(Path("up")).str(), "../up/y");
}

// Right after SetUp, getcwd must be exactly tmp.
TEST_F(InTempDir, GetcwdAndChdir) {
  EXPECT_EQ(Qel::FS::getcwd().str(), tmp.str());
  QelTest::make_dir("sub");
  Qel::FS::chdir(Path("sub"));
  EXPECT_EQ(Qel::FS::getcwd().str(), tmp / "sub");
}

// Six levels of 200 characters plus their slashes add 1206 bytes to tmp's path, so getcwd has to
// fail with ERANGE.
TEST_F(InTempDir, GetcwdFailsBeyondItsBuffer) {
  // Deep enough that the directory's path no longer fits 1024 bytes.
  std::string name(200, 'd');
  for (int i = 0; i < 6; ++i) {
    QelTest::make_dir(name);
    ASSERT_EQ(::chdir(name.c_str()), 0);
  }
  expect_system_error([] { Qel::FS::getcwd(); }, std::string("getcwd: ") + std::strerror(ERANGE), "getcwd");
}

// A path that already exists throughout, reached by a relative path, an absolute path, through the
// link alink, or given as "." or "/", must not throw.
TEST_F(InTempDir, MakeDirectoriesCreatesTheMissingOnes) {
  Qel::FS::make_directories(Path("a/b/c"), 0755);
  EXPECT_EQ(Qel::FS::stat(Path("a/b/c")).get_type(), Qel::FS::DIRECTORY);
  // Existing directories, through a link too, are passed over.
  QelTest::make_symlink("a", "alink");
  Qel::FS::make_directories(Path("alink/b/c"), 0755);
  Qel::FS::make_directories(Path(tmp / "alink/b/d"), 0755);
  EXPECT_EQ(Qel::FS::stat(Path("a/b/d")).get_type(), Qel::FS::DIRECTORY);
  Qel::FS::make_directories(Path("."), 0755);
  Qel::FS::make_directories(Path("/"), 0755);
}

// not_a_directory carries the path of the blocking file, with "./" before it when the call was
// relative and absolute otherwise; the file itself stays a regular file.
TEST_F(InTempDir, MakeDirectoriesStopsAtAFile) {
  QelTest::make_dir("a");
  QelTest::write_bytes("a/b", "");
  try {
    Qel::FS::make_directories(Path("a/b/c"), 0755);
    ADD_FAILURE();
  } catch (const Qel::FS::not_a_directory &e) {
    EXPECT_STREQ(e.what(), "./a/b");
  }
  Qel::FS::make_directories(Path("x/y"), 0755);
  QelTest::write_bytes("x/y/f", "");
  try {
    Qel::FS::make_directories(Path(tmp / "x/y/f/g"), 0755);
    ADD_FAILURE();
  } catch (const Qel::FS::not_a_directory &e) {
    EXPECT_EQ(e.what(), tmp / "x/y/f");
  }
  EXPECT_EQ(Qel::FS::stat(Path("x/y/f")).get_type(), Qel::FS::REGULAR);
}

// Returns bare entry names, including hidden ones and directories but not "." or "..". The order
// isn't fixed, hence sorted(). An empty pattern filters nothing.
TEST_F(InTempDir, ListDirectoryFiltersByPattern) {
  QelTest::make_dir("d");
  for (const char *name : {"d/x.qdc", "d/y.txt", "d/.hidden", "d/qdc"})
    QelTest::write_bytes(name, "");
  QelTest::make_dir("d/sub.qdc");
  EXPECT_EQ(sorted(Qel::FS::list_directory(Path("d"), "\\.qdc$")), (Strings{"sub.qdc", "x.qdc"}));
  EXPECT_EQ(sorted(Qel::FS::list_directory(Path("d"))), (Strings{".hidden", "qdc", "sub.qdc", "x.qdc", "y.txt"}));
  EXPECT_EQ(sorted(Qel::FS::list_directory(Path("d"), "")), sorted(Qel::FS::list_directory(Path("d"))));
  // The pattern matches anywhere in the name unless anchored.
  EXPECT_EQ(sorted(Qel::FS::list_directory(Path("d"), "dc")), (Strings{"qdc", "sub.qdc", "x.qdc"}));
  EXPECT_EQ(sorted(Qel::FS::list_directory(Path("d"), "id")), (Strings{".hidden"}));
  EXPECT_EQ(sorted(Qel::FS::list_directory(Path("d"), "^qdc$")), (Strings{"qdc"}));
  QelTest::make_dir("empty");
  EXPECT_TRUE(Qel::FS::list_directory(Path("empty")).empty());
}

// Since 7919 shares no factor with 1000, i * 7919 % 1000 gives 300 distinct numbers. Every third i
// gets ".png" and the rest ".qdc". The Python output is the full sorted list, a "--" line, then
// the names that match the regex.
TEST_F(InTempDir, ListDirectoryAgreesWithPythonListdir) {
  QelTest::make_dir("many");
  for (int i = 0; i < 300; ++i)
    QelTest::write_bytes("many/n" + std::to_string(i * 7919 % 1000) + (i % 3 ? ".qdc" : ".png"), "");
  Strings want = QelTest::run_python(
      "import os, re\n"
      "for n in sorted(os.listdir('many')):\n"
      "    print(n)\n"
      "print('--')\n"
      "for n in sorted(n for n in os.listdir('many') if re.search(r'^n1.*\\.png$', n)):\n"
      "    print(n)\n",
      {});
  Strings all = sorted(Qel::FS::list_directory(Path("many")));
  all.push_back("--");
  Strings filtered = sorted(Qel::FS::list_directory(Path("many"), "^n1.*\\.png$"));
  all.insert(all.end(), filtered.begin(), filtered.end());
  EXPECT_EQ(all, want);
}

// opendir failures name "opendir" as the call. The malformed "(x" throws bad_regex even for a
// missing directory, so the pattern is compiled first.
TEST_F(InTempDir, ListDirectoryErrors) {
  QelTest::write_bytes("file", "");
  expect_system_error([] { Qel::FS::list_directory(Path("file")); }, std::string("opendir: ") + std::strerror(ENOTDIR),
                      "file");
  expect_system_error([] { Qel::FS::list_directory(Path("missing")); },
                      std::string("opendir: ") + std::strerror(ENOENT), "missing");
  // A bad pattern fails before the directory is looked at.
  EXPECT_THROW(Qel::FS::list_directory(Path("missing"), "(x"), Qel::bad_regex);
}

// The tree holds a link to a directory outside it, a dangling link and a dot file.
// keep/inner/precious must survive, so remove_tree unlinks links instead of going into them.
TEST_F(InTempDir, RemoveTreeRemovesLinksNotTheirTargets) {
  Qel::FS::make_directories(Path("keep/inner"), 0755);
  QelTest::write_bytes("keep/inner/precious", "data");
  Qel::FS::make_directories(Path("tree/a/b"), 0755);
  QelTest::write_bytes("tree/a/b/f", "");
  QelTest::write_bytes("tree/.dot", "");
  QelTest::make_symlink(tmp / "keep", "tree/a/dirlink");
  QelTest::make_symlink("nowhere", "tree/dangling");
  Qel::FS::remove_tree(Path("tree"));
  EXPECT_FALSE(Qel::FS::exists(Path("tree")));
  EXPECT_EQ(Qel::FS::lstat(Path("tree")).exists(), false);
  EXPECT_EQ(sorted(Qel::FS::list_directory(Path("keep/inner"))), (Strings{"precious"}));
  // Removing a tree that is already gone is not a no-op: it fails in opendir with ENOENT.
  expect_system_error([] { Qel::FS::remove_tree(Path("tree")); }, std::string("opendir: ") + std::strerror(ENOENT),
                      "removed tree");
}

// A tree of links of every kind the resolution meets.
class RealPathTree : public InTempDir {
protected:
  // The base SetUp runs first, so every relative path below is created inside tmp.
  void SetUp() override {
    InTempDir::SetUp();
    Qel::FS::make_directories(Path("t/var/deep/er"), 0755);
    Qel::FS::make_directories(Path("var"), 0755);
    QelTest::write_bytes("t/file", "");
    QelTest::write_bytes("var/x", "");
    QelTest::make_symlink("../var", "t/link");           // relative, climbing
    QelTest::make_symlink(tmp / "t/var", "t/abs");       // absolute
    QelTest::make_symlink("var/deep", "t/down");         // relative, descending
    QelTest::make_symlink("./../t/./link/", "t/messy");  // relative with dots
    QelTest::make_symlink("down/er/../..", "t/back");    // through another link, then up
    QelTest::make_symlink("nowhere/at/all", "t/dangling");
    QelTest::make_symlink("file", "t/filelink");
    QelTest::make_symlink("/", "t/root");
    // A chain c0 -> c1 -> ... -> c64 -> t/var: c64 is one link, c0 sixty-five.
    QelTest::make_symlink(tmp / "t/var", "t/c64");
    // Links with odd i point at "c<i+1>" by relative name, and those with even i by absolute path,
    // so the chain mixes both kinds. Resolving c1 follows c1 to c64, which is 64 links.
    for (int i = 63; i >= 0; --i)
      QelTest::make_symlink(i % 2 ? "c" + std::to_string(i + 1) : tmp / ("t/c" + std::to_string(i + 1)),
                            "t/c" + std::to_string(i));
  }
};

// `realpath -m` accepts missing components and prints one line per argument, in order. Each query
// is single-quoted, and the empty query is passed as ".".
TEST_F(RealPathTree, AgreesWithRealpathMissingAllowed) {
  Strings queries = {
      "t/link/x",  "t/link",        "t/abs/deep", "t/down/er",       "t/messy/x", "t/dangling",    "t/dangling/y/../z", "t/filelink", "t/root",     "t/root/tmp/..",
      "t/missing/../link/x", "./t/./var//deep/", "t/c1", "t/c1/deep/er", "t/c10/../link", "t/var/deep/er/../../..",
      "..",        ".",             "",     "t/nothere/link",
  };
  Strings absolute;
  for (const std::string &q : queries)
    absolute.push_back(tmp / q);
  absolute.push_back("/");
  absolute.push_back("/..");
  std::string command = "realpath -m --";
  Strings all = queries;
  all.insert(all.end(), absolute.begin(), absolute.end());
  for (const std::string &q : all)
    command += " '" + (q.empty() ? std::string(".") : q) + "'";
  Strings want = QelTest::run_command(command);
  // The sizes must match, or want[i] could be read out of range in the loop.
  ASSERT_EQ(want.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(Qel::FS::real_path(Path(all[i])).str(), want[i]) << "'" << all[i] << "'";
}

TEST_F(RealPathTree, DotDotIsLexicalBeforeLinksAreResolved) {
  // A path and a link's target are normalised as paths first, so a ".." after a link
  // removes the link's name instead of climbing from its target, unlike realpath.
  // t/link/../file is the path ./t/file.
  EXPECT_EQ(Qel::FS::real_path(Path("t/link/../file")).str(), tmp / "t/file");
  // The target down/er/../.. is the path ".", the link's own directory.
  EXPECT_EQ(Qel::FS::real_path(Path("t/back")).str(), tmp / "t");
  // Since t/back resolves to t, t/back/var is t/var.
  EXPECT_EQ(Qel::FS::real_path(Path("t/back/var")).str(), tmp / "t/var");
}

// t/c1 is exactly 64 links and resolves; t/c0 is 65 and throws with the message "too many symbolic
// links".
TEST_F(RealPathTree, SixtyFourLinksResolveAndSixtyFiveDoNot) {
  EXPECT_EQ(Qel::FS::real_path(Path("t/c1")).str(), tmp / "t/var");
  try {
    Qel::FS::real_path(Path("t/c0"));
    ADD_FAILURE();
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "too many symbolic links");
  }
  // The count runs over the whole path, not per component: t/var/c is one link, then
  // the 63 of c2; through t/abs it is one more.
  QelTest::make_symlink("../c2", "t/var/c");
  EXPECT_EQ(Qel::FS::real_path(Path("t/var/c/deep")).str(), tmp / "t/var/deep");
  EXPECT_THROW(Qel::FS::real_path(Path("t/abs/c")), std::runtime_error);
  // Lexically t/abs/../c3 is t/c3, so abs is never followed; c3 to c64 is 62 links.
  EXPECT_EQ(Qel::FS::real_path(Path("t/abs/../c3")).str(), tmp / "t/var");
}

// self points at itself, and ping and pong point at each other; t/../self/z becomes self/z before
// any link is read.
TEST_F(RealPathTree, LoopsEndWithTooManyLinks) {
  QelTest::make_symlink("self", "self");
  QelTest::make_symlink("pong", "ping");
  QelTest::make_symlink("ping/x", "pong");
  for (const char *p : {"self", "ping", "pong/y", "t/../self/z"}) {
    try {
      Qel::FS::real_path(Path(p));
      ADD_FAILURE() << p;
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), "too many symbolic links") << p;
    }
  }
}

// lstat's message names the full absolute path that failed, and through filelink that path is the
// link's target t/file.
TEST_F(RealPathTree, ComponentBelowAFileThrows) {
  std::string file = tmp / "t/file";
  expect_system_error([] { Qel::FS::real_path(Path("t/file/x")); },
                      "lstat(" + file + "/x): " + std::strerror(ENOTDIR), "below a file");
  expect_system_error([] { Qel::FS::real_path(Path("t/filelink/x")); },
                      "lstat(" + file + "/x): " + std::strerror(ENOTDIR), "below a link to a file");
}

// A relative path starts from the current directory after chdir, and ".." from "/" stays "/".
TEST_F(RealPathTree, RelativePathsStartFromTheCurrentDirectory) {
  EXPECT_EQ(Qel::FS::real_path(Path("t/link/x")).str(), tmp / "var/x");
  Qel::FS::chdir(Path("t"));
  EXPECT_EQ(Qel::FS::real_path(Path("link/x")).str(), tmp / "var/x");
  Qel::FS::chdir(Path("/"));
  EXPECT_EQ(Qel::FS::real_path(Path("..")).str(), "/");
}

// Root skips permission checks, so the test can only run for other users. Mode 0 on t/var makes
// lstat of an entry inside it fail with EACCES.
TEST_F(RealPathTree, UnsearchableDirectoryThrows) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root searches every directory";
  ASSERT_EQ(::chmod("t/var", 0), 0);
  expect_system_error([] { Qel::FS::real_path(Path("t/var/deep")); },
                      "lstat(" + (tmp / "t/var/deep") + "): " + std::strerror(EACCES), "unsearchable");
  ::chmod("t/var", 0755);
}

// Each existing component is matched case-insensitively and given its spelling on disk. From the
// first missing component on, the rest stays as given. A relative result starts with "./", except
// "../X", "." and "", which come back unchanged.
TEST_F(InTempDir, MatchExistingCaseFindsEntriesIgnoringCase) {
  Qel::FS::make_directories(Path("data/Sub"), 0755);
  QelTest::write_bytes("data/Sub/File.txt", "");
  QelTest::write_bytes("plain", "");
  struct Case {
    std::string given, want;
  } const cases[] = {
      {"DATA", "./data"},
      {"./Data/sub/FILE.TXT", "./data/Sub/File.txt"},
      {"data/SUB/nothere/FILE.TXT", "./data/Sub/nothere/FILE.TXT"},
      {"NOTHERE/data", "./NOTHERE/data"},
      {"../X", "../X"},
      {".", "."},
      {"", ""},
      {tmp / "DATA/sub", tmp / "data/Sub"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Qel::FS::match_existing_case(Path(c.given)).str(), c.want) << c.given;
  // A file where a directory is needed fails when the next component is looked for.
  expect_system_error([] { Qel::FS::match_existing_case(Path("PLAIN/x")); },
                      std::string("opendir: ") + std::strerror(ENOTDIR), "below a file");
}

// When every case spelling exists, the name given exactly is the one chosen.
TEST_F(InTempDir, MatchExistingCasePrefersTheExactSpelling) {
  for (const char *name : {"ab", "AB", "Ab", "aB"})
    QelTest::write_bytes(name, "");
  for (const char *name : {"ab", "AB", "Ab", "aB"})
    EXPECT_EQ(Qel::FS::match_existing_case(Path(name)).str(), std::string("./") + name);
}

}  // namespace

}  // namespace dir_test
}  // namespace
