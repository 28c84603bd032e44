/*
 * Tests Path's normalisation, component access, joining, comparison, text output, subpath, name
 * helpers and relations, first against hand-worked tables and then against Python's posixpath on
 * random inputs. Each table row feeds one loop that checks every accessor against the same
 * expected text. The Python tests write one input per line to a script through run_python and read
 * back one output line per input. Each output goes through from_python_norm, which maps Python's
 * spelling onto this class's conventions, before the two texts are compared.
 */
#include "fs/path.h"

#include "strings/format.h"
#include "tests/fs/fs_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace path_test {

namespace {

using Qel::FS::Path;
using Strings = std::vector<std::string>;

// Copies each component yielded by the iterator, in order, into a vector so that whole component
// lists can be compared with EXPECT_EQ.
Strings components(const Path &p) {
  return Strings(p.begin(), p.end());
}

// text is the constructor input, want is the expected str(), and parts is the expected component
// list. The root counts as the component "/", and every nonempty relative path begins with "." or
// "..".
struct NormCase {
  std::string text;
  std::string want;
  Strings parts;
};

// A worked example: in "a/../..", "a" and ".." cancel to ".", and the last ".." climbs out, which
// gives "..". "/.." stays "/" because nothing climbs above the root. A backslash is a separator
// just as "/" is.
const NormCase norm_cases[] = {
    {"", "", {}},
    {"/", "/", {"/"}},
    {"\\", "/", {"/"}},
    {"//", "/", {"/"}},
    {"/usr//lib/", "/usr/lib", {"/", "usr", "lib"}},
    {"a", "./a", {".", "a"}},
    {"a\\b", "./a/b", {".", "a", "b"}},
    {"./a/./b", "./a/b", {".", "a", "b"}},
    {".", ".", {"."}},
    {"./.", ".", {"."}},
    {"x/..", ".", {"."}},
    {"a/../..", "..", {".."}},
    {"../../a", "../../a", {"..", "..", "a"}},
    {"/..", "/", {"/"}},
    {"/a/../..", "/", {"/"}},
    {"/a/../../b", "/b", {"/", "b"}},
    {"...", "./...", {".", "..."}},
    // Further cases, worked by hand from the normalisation rules.
    {"a/", "./a", {".", "a"}},
    {"a//b", "./a/b", {".", "a", "b"}},
    {"\\\\x\\", "/x", {"/", "x"}},
    {"/a/b/..", "/a", {"/", "a"}},
    {"../a/..", "..", {".."}},
    {"../a/../..", "../..", {"..", ".."}},
    {"a/b/../../..", "..", {".."}},
    {"/usr/../", "/", {"/"}},
    {"./..", "..", {".."}},
    {"a/./../b", "./b", {".", "b"}},
    {".hidden", "./.hidden", {".", ".hidden"}},
};

TEST(PathConstruction, NormalisesTextAndSplitsComponents) {
  for (const NormCase &c : norm_cases) {
    Path p(c.text);
    EXPECT_EQ(p.str(), c.want) << "'" << c.text << "'";
    EXPECT_STREQ(p.c_str(), c.want.c_str()) << c.text;
    EXPECT_EQ(p.empty(), c.want.empty()) << c.text;
    EXPECT_EQ(p.is_absolute(), !c.want.empty() && c.want[0] == '/') << c.text;
    EXPECT_EQ(p.size(), static_cast<int>(c.parts.size())) << c.text;
    EXPECT_EQ(components(p), c.parts) << c.text;

    // The iterator owns the text it hands out, so std::reverse_iterator cannot wrap it.
    Strings backwards;
    // Uses prefix decrement from end() down to begin() and inserts each component at the front, so
    // the result comes out in forward order and can be compared with parts directly.
    for (Path::Iterator it = p.end(); it != p.begin();)
      backwards.insert(backwards.begin(), *--it);
    EXPECT_EQ(backwards, c.parts) << c.text;

    // For "/usr/lib", n is 3, so valid indexes run from -3 to 2.
    int n = static_cast<int>(c.parts.size());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(p[i], c.parts[i]) << c.text << " [" << i << "]";
      // A negative index counts from the end: i - n names the same component as i, so p[-n] is the
      // first component.
      EXPECT_EQ(p[i - n], c.parts[i]) << c.text << " [" << i - n << "]";
    }
    // n and -n - 1 are the first indexes past each end, so both must throw.
    EXPECT_THROW(p[n], std::invalid_argument) << c.text;
    EXPECT_THROW(p[-n - 1], std::invalid_argument) << c.text;

    // Normalising twice changes nothing.
    EXPECT_EQ(Path(p.str()).str(), p.str()) << c.text;
  }
}

// The copy must not share state with its source: appending to b leaves a unchanged, and assigning
// b to a replaces all of a's components.
TEST(PathConstruction, DefaultIsEmptyAndCopiesAreIndependent) {
  Path empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0);
  EXPECT_TRUE(empty.begin() == empty.end());

  Path a("/x/y");
  Path b(a);
  // "z" normalises to "./z", and appending it to "/x/y" drops the leading "." to give "/x/y/z".
  b /= Path("z");
  EXPECT_EQ(a.str(), "/x/y");
  EXPECT_EQ(b.str(), "/x/y/z");
  a = b;
  EXPECT_EQ(components(a), (Strings{"/", "x", "y", "z"}));
}

// The exception text is the operation's name. usr has the three components "/", "usr" and "lib",
// so 3 and -4 are the first indexes outside the range.
TEST(PathComponents, IndexOutOfRangeThrowsTheOperationName) {
  Path usr("/usr/lib");
  EXPECT_EQ(usr[-3], "/");
  for (int index : {3, -4, 100, -100}) {
    try {
      (void)usr[index];
      ADD_FAILURE() << index;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "Path::operator[]");
    }
  }
  EXPECT_THROW(Path()[0], std::invalid_argument);
  EXPECT_THROW(Path()[-1], std::invalid_argument);
  // "a" normalises to "./a", so index 0 is "." and index -1 is "a".
  EXPECT_EQ(Path("a")[0], ".");
  EXPECT_EQ(Path("a")[-1], "a");
  EXPECT_EQ(usr.str(), "/usr/lib");
}

// Checks that the iterator meets the standard bidirectional concept, that it can fill a standard
// container, and how it behaves at both ends.
TEST(PathComponents, IteratorIsBidirectionalAndFeedsContainers) {
  static_assert(std::bidirectional_iterator<Path::Iterator>);
  Path p("/a/bc/d");
  std::deque<std::string> queue(p.begin(), p.end());
  EXPECT_EQ(Strings(queue.begin(), queue.end()), (Strings{"/", "a", "bc", "d"}));

  Path::Iterator it = p.end();
  // Dereferencing end() gives an empty string instead of failing.
  EXPECT_TRUE((*it).empty());
  --it;
  EXPECT_EQ(*it, "d");
  EXPECT_EQ(it->size(), 1u);
  // Post-decrement returns the position it had before it moved.
  Path::Iterator old = it--;
  EXPECT_EQ(*old, "d");
  EXPECT_EQ(*it, "bc");
  EXPECT_EQ(*it++, "bc");
  EXPECT_EQ(*it, "d");
  EXPECT_EQ(std::distance(p.begin(), p.end()), 4);

  // The root alone steps back onto itself from the end.
  Path root("/");
  // "/" has exactly one component, so one step back from end() lands on begin().
  Path::Iterator r = root.end();
  --r;
  EXPECT_TRUE(r == root.begin());
  EXPECT_EQ(*r, "/");
  ++r;
  EXPECT_TRUE(r == root.end());
}

// Two input texts and the expected text of the result.
struct BinaryCase {
  std::string a, b, want;
};

// An absolute right side replaces the left. A relative one is appended and its ".." steps climb.
// For "/a" / "../../b", the first ".." goes from /a up to /, the second stays at the root, and
// then "b" gives "/b". An empty side adds nothing, so "" / "" stays empty while "" / "b" becomes
// "./b".
TEST(PathJoin, AbsoluteReplacesRelativeAppendsAndClimbs) {
  const BinaryCase cases[] = {
      {"a", "/b", "/b"},
      {"", "b", "./b"},
      {"/a", "../../b", "/b"},
      {"a", "", "./a"},
      {"", "", ""},
      {"", "..", ".."},
      {"/", "a/b", "/a/b"},
      {"/a/b", "./c", "/a/b/c"},
      {"..", "../x", "../../x"},
      {"./a", "..", "."},
      {"./a", "../..", ".."},
      {"/a", ".", "/a"},
  };
  // operator/ and /= must produce the same text, and their components must match those of the
  // expected text once it is normalised.
  for (const BinaryCase &c : cases) {
    EXPECT_EQ((Path(c.a) / Path(c.b)).str(), c.want) << c.a << " / " << c.b;
    Path joined(c.a);
    joined /= Path(c.b);
    EXPECT_EQ(joined.str(), c.want) << c.a << " /= " << c.b;
    EXPECT_EQ(components(joined), components(Path(c.want))) << c.a << " / " << c.b;
  }
}

// Equality and ordering use the normalised text byte by byte. That makes "a/" equal to "./a", and
// it puts "/B" before "/a" because uppercase ASCII letters sort before lowercase ones.
TEST(PathCompare, ComparesNormalisedTextBytewise) {
  EXPECT_TRUE(Path("a") == Path("./a"));
  EXPECT_TRUE(Path("a/") == Path("a"));
  EXPECT_FALSE(Path("/a") == Path("./a"));
  EXPECT_TRUE(Path("/a") < Path("/a/b"));
  EXPECT_TRUE(Path("/a/b") > Path("/a"));
  EXPECT_TRUE(Path("/B") < Path("/a"));
  EXPECT_FALSE(Path("/a") < Path("/a"));
  EXPECT_FALSE(Path("/a") > Path("/a"));
}

// "usr\\lib/" is written as "./usr/lib", and an empty Path writes nothing. In the format call,
// "%-6s" pads "/b" to six characters on the left, and "%4s" right-aligns "/" in four.
TEST(PathText, WritesItsTextToAStream) {
  std::ostringstream out;
  out << Path("usr\\lib/") << '|' << Path();
  EXPECT_EQ(out.str(), "./usr/lib|");
  // Through the stream, so width and alignment apply as to any text.
  EXPECT_EQ(Qel::format("%s %-6s|%4s", Path("a"), Path("/b//"), Path("/")), "./a /b    |   /");
}

// subpath takes count components starting at start, and a count of -1 means "to the end". A result
// that does not begin at the root is relative. For "/a/b/c", with components "/", "a", "b" and
// "c", start 1 and count 2 give "./a/b". A count that runs past the end is cut short, so start 3
// and count 5 give "./c". A start past the end, a negative start or a count of 0 gives the empty
// path.
TEST(PathSubpath, TakesComponentsFromStartForCount) {
  struct Case {
    std::string path;
    int start, count;
    std::string want;
  } const cases[] = {
      {"/a/b/c", 1, 2, "./a/b"},
      {"/a/b/c", 0, 2, "/a"},
      {"/a/b/c", 0, -1, "/a/b/c"},
      {"/a/b/c", 2, -1, "./b/c"},
      {"/a/b/c", 3, 5, "./c"},
      {"/a/b/c", 4, 1, ""},
      {"/a/b/c", 9, 1, ""},
      {"/a/b/c", 1, 0, ""},
      {"/a/b/c", -1, 3, ""},
      {"../../a", 0, 2, "../.."},
      {"../../a", 1, 2, "../a"},
      {"./x/y", 0, 1, "."},
      {"", 0, 1, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Path(c.path).subpath(c.start, c.count).str(), c.want)
        << c.path << " " << c.start << " " << c.count;
}

// get_file_name returns the last component. get_directory maps "/a" to "/", "." and ".." to ".",
// and "../a/b" to "../a".
TEST(PathNames, FileNameDirectoryAndExtension) {
  const std::pair<std::string, std::string> file_names[] = {
      {"/", "/"}, {"", ""}, {"/usr/lib", "lib"}, {"a", "a"}, {"..", ".."}, {".", "."},
  };
  for (const auto &[path, want] : file_names)
    EXPECT_EQ(Qel::FS::get_file_name(Path(path)), want) << path;

  const std::pair<std::string, std::string> directories[] = {
      {"..", "."}, {"", ""}, {".", "."}, {"/", "/"}, {"/a", "/"},
      {"./a", "."}, {"/a/b", "/a"}, {"../..", ".."}, {"../a/b", "../a"},
  };
  for (const auto &[path, want] : directories)
    EXPECT_EQ(Qel::FS::get_directory(Path(path)).str(), want) << path;

  // The extension helpers work on the raw text from the last ".", slashes included, so
  // "dir.d/file" splits into "dir" and ".d/file". A leading dot counts too, which is why
  // ".profile" strips to empty.
  struct Ext {
    std::string name, stripped, extension;
  } const extensions[] = {
      {"archive.tar.gz", "archive.tar", ".gz"},
      {".profile", "", ".profile"},
      {"dir.d/file", "dir", ".d/file"},
      {"plain", "plain", ""},
      {"", "", ""},
      {"trailing.", "trailing", "."},
  };
  for (const Ext &e : extensions) {
    EXPECT_EQ(Qel::FS::strip_extension(e.name), e.stripped) << e.name;
    EXPECT_EQ(Qel::FS::get_extension(e.name), e.extension) << e.name;
  }
}

// relative(a, b) is the path that leads from b to a: from "/a/d", one ".." and then "b/c" reach
// "/a/b/c". Equal paths give the empty path. common_ancestor is empty when one path is absolute
// and the other relative. descendant_depth counts the components below the ancestor, gives 0 for
// the same path and gives -1 when the path is not below the ancestor.
TEST(PathRelations, RelativeCommonAncestorAndDepth) {
  const BinaryCase relatives[] = {
      {"/a/b/c", "/a/d", "../b/c"},
      {"/a/b", "/a", "./b"},
      {"/a", "/a", ""},
      {"/", "/a/b", "../.."},
      {"./x", "./y/z", "../../x"},
      {"../a", "..", "./a"},
  };
  for (const BinaryCase &c : relatives)
    EXPECT_EQ(Qel::FS::relative(Path(c.a), Path(c.b)).str(), c.want) << c.a << " from " << c.b;

  const BinaryCase ancestors[] = {
      {"/a/b", "/a/c", "/a"},
      {"/a", "a", ""},
      {"/x", "/y", "/"},
      {"./a/b", "./a/b/c", "./a/b"},
      {"", "/a", ""},
  };
  for (const BinaryCase &c : ancestors)
    EXPECT_EQ(Qel::FS::common_ancestor(Path(c.a), Path(c.b)).str(), c.want) << c.a << " & " << c.b;

  struct Depth {
    std::string path, ancestor;
    int want;
  } const depths[] = {
      {"/a/b/c", "/a", 2},     {"/a/b/c", "/a/b/c", 0}, {"/a/b/c", "/a/x", -1},
      {"/a/b/c", "/a/b/c/d", -1}, {"/a", "/", 1},        {"./a", ".", 1},
  };
  for (const Depth &d : depths)
    EXPECT_EQ(Qel::FS::descendant_depth(Path(d.path), Path(d.ancestor)), d.want)
        << d.path << " below " << d.ancestor;
}

// Mixing an absolute and a relative path throws invalid_argument, with the function name as the
// message.
TEST(PathRelations, MixingAbsoluteAndRelativeThrows) {
  try {
    Qel::FS::relative(Path("a"), Path("/a"));
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "FS::relative");
  }
  try {
    Qel::FS::descendant_depth(Path("/a"), Path("a"));
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "FS::descendant_depth");
  }
}

// Random path texts over a small alphabet, so that dots, repeated separators and
// climbs out of the path are frequent.
std::string random_path(std::mt19937 &rng, bool absolute) {
  // Half of the separator choices are a single "/". The rest add doubled, backslash and mixed
  // separators to test how runs of separators collapse.
  static const char *const names[] = {"a", "b", "cd", ".", "..", "...", ".x", "y."};
  static const char *const seps[] = {"/", "/", "/", "//", "\\", "/\\"};
  std::string text;
  if (absolute)
    text = seps[rng() % 6];
  // With n == 0, an absolute path is just a separator and a relative one is the empty text.
  int n = static_cast<int>(rng() % 7);
  for (int i = 0; i < n; ++i) {
    if (i > 0)
      text += seps[rng() % 6];
    text += names[rng() % 8];
  }
  if (n > 0 && rng() % 4 == 0)
    text += "/";
  return text;
}

// posixpath treats a backslash as an ordinary character, so the text Python receives has each
// backslash replaced with "/".
std::string python_text(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// What our normalised text is for a Python result, given the differences we make by
// design: a leading "//" is the root, a relative path starts with "." or "..", and the
// empty text stays empty.
std::string from_python_norm(const std::string &input, const std::string &py) {
  // Python normalises "" to ".", but this class keeps empty text empty, so an empty input is
  // answered before py is looked at.
  if (input.empty())
    return "";
  // posixpath.normpath keeps exactly two leading slashes, which here mean the root, so "//a" maps
  // to "/a".
  if (py.rfind("//", 0) == 0)
    return py.substr(1);
  if (py[0] == '/' || py == "." || py == ".." || py.rfind("../", 0) == 0)
    return py;
  // Whatever is left is a relative name, and this class writes it with a leading "./". For
  // example, "a/b" becomes "./a/b" and "..." becomes "./...", since "..." neither equals ".." nor
  // starts with "../".
  return "./" + py;
}

TEST(PathPython, NormalisationAgreesWithNormpath) {
  // A fixed seed gives the same inputs on every run, so a failure can be reproduced. Two inputs in
  // three are absolute.
  std::mt19937 rng(8110);
  Strings inputs;
  for (int i = 0; i < 3000; ++i)
    inputs.push_back(random_path(rng, i % 3 != 0));
  inputs.push_back("");
  Strings py_inputs;
  for (const std::string &in : inputs)
    py_inputs.push_back(python_text(in));
  Strings out = QelTest::run_python(
      "import sys, posixpath\n"
      "for line in sys.stdin:\n"
      "    print(posixpath.normpath(line.rstrip('\\n')))\n",
      py_inputs);
  // The script prints one line per input. Checking the count first stops the loop from indexing
  // past out.
  ASSERT_EQ(out.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(Path(inputs[i]).str(), from_python_norm(inputs[i], out[i])) << "'" << inputs[i] << "'";
}

// Python returns '' when both sides are empty, to match Path("") / Path(""). from_python_norm is
// given a + b, so only a pair of empty inputs maps to empty text.
TEST(PathPython, JoiningAgreesWithNormpathOfJoin) {
  std::mt19937 rng(2110);
  Strings pairs;
  std::vector<std::pair<std::string, std::string>> inputs;
  for (int i = 0; i < 2000; ++i) {
    std::string a = random_path(rng, i % 2 == 0);
    std::string b = random_path(rng, i % 5 == 0);
    inputs.emplace_back(a, b);
    pairs.push_back(python_text(a) + "\t" + python_text(b));
  }
  Strings out = QelTest::run_python(
      "import sys, posixpath\n"
      "for line in sys.stdin:\n"
      "    a, b = line.rstrip('\\n').split('\\t')\n"
      "    print(posixpath.normpath(posixpath.join(a, b)) if a + b else '')\n",
      pairs);
  ASSERT_EQ(out.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto &[a, b] = inputs[i];
    EXPECT_EQ((Path(a) / Path(b)).str(), from_python_norm(a + b, out[i])) << "'" << a << "' / '" << b << "'";
  }
}

TEST(PathPython, RelativeAncestorAndDepthAgreeWithRelpath) {
  std::mt19937 rng(1108);
  std::vector<std::pair<std::string, std::string>> inputs;
  Strings pairs;
  for (int i = 0; i < 2000; ++i) {
    std::string a = random_path(rng, true);
    // Often a descendant or an ancestor of the first, so the walks go deep.
    std::string b;
    switch (rng() % 3) {
    case 0: b = random_path(rng, true); break;
    case 1: b = a + "/" + random_path(rng, false); break;
    // subpath(0, k) with k from 0 to 3 makes b an ancestor of a. A k of 0 gives the empty text,
    // which the next step turns into "/".
    default: b = Path(a).subpath(0, static_cast<int>(rng() % 4)).str(); break;
    }
    // Both paths must be absolute, because relative and descendant_depth throw when absolute and
    // relative paths are mixed.
    if (b.empty() || b[0] != '/')
      b = "/" + b;
    // The swap makes ancestors and descendants show up on either side.
    if (rng() % 2)
      std::swap(a, b);
    inputs.emplace_back(a, b);
    pairs.push_back(python_text(a) + "\t" + python_text(b));
  }
  Strings out = QelTest::run_python(
      "import sys, posixpath\n"
      "for line in sys.stdin:\n"
      "    a, b = line.rstrip('\\n').split('\\t')\n"
      "    print(posixpath.relpath(a, b) + '\\t' + posixpath.commonpath([posixpath.normpath(a), posixpath.normpath(b)]))\n",
      pairs);
  ASSERT_EQ(out.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto &[a, b] = inputs[i];
    std::string::size_type tab = out[i].find('\t');
    ASSERT_NE(tab, std::string::npos) << out[i];
    std::string rel = out[i].substr(0, tab);
    std::string common = out[i].substr(tab + 1);

    // Python names the same path "."; ours is the empty path.
    std::string want_rel = rel == "." ? "" : from_python_norm(rel, rel);
    Path got = Qel::FS::relative(Path(a), Path(b));
    EXPECT_EQ(got.str(), want_rel) << "'" << a << "' from '" << b << "'";

    EXPECT_EQ(Qel::FS::common_ancestor(Path(a), Path(b)).str(), from_python_norm(common, common))
        << "'" << a << "' & '" << b << "'";

    // Below the base exactly when the relative path does not climb; its depth is the
    // number of names in it.
    int want_depth = -1;
    // For example, "." gives 0, ".." or "../x" gives -1, and "b/c" has one slash and so gives
    // depth 2.
    if (rel == ".")
      want_depth = 0;
    else if (rel != ".." && rel.rfind("../", 0) != 0)
      want_depth = static_cast<int>(std::count(rel.begin(), rel.end(), '/')) + 1;
    EXPECT_EQ(Qel::FS::descendant_depth(Path(a), Path(b)), want_depth) << "'" << a << "' below '" << b << "'";
  }
}

}  // namespace

}  // namespace path_test
}  // namespace
