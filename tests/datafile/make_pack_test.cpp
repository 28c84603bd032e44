// The pack tool, read back with the data-file parser: the index it writes and the bytes
// where the index says they are.

#include "datafile/parser.h"
#include "io/memory.h"
#include "tests/datafile/source_helpers.h"
#include "tests/support/project_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
namespace make_pack_test {

using QelTest::ScratchDir;
using QelTest::read_bytes;
using QelTest::shell_quote;
using QelTest::write_bytes;

namespace {

// Path of the built make-pack executable in the binary directory; every test runs it as a child
// process through the shell.
std::string tool() { return QelTest::binary_dir() + "/tools/make-pack"; }

// Runs the tool with the words; its exit status.
int make_pack(const std::vector<std::string> &words) {
  // Each word is quoted for the shell, so names holding quotes, backslashes, line feeds or spaces
  // reach the tool unchanged as single arguments.
  std::string command = shell_quote(tool());
  for (const std::string &word : words)
    command += " " + shell_quote(word);
  // Standard error is thrown away, because several tests expect the tool to fail and check only
  // its exit status.
  command += " 2>/dev/null";
  int status = std::system(command.c_str());
  // A child that did not exit normally, for example one ended by a signal, yields -1 instead of an
  // exit code, so it never counts as success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pack's index as read back: base_offset plus an entry's offset locates that member's bytes,
// files maps each name to its entry, and order keeps names in the order the index lists them,
// which iterating the map would lose.
struct Index {
  // Stays 0 when the index has no base_offset statement.
  long base_offset = 0;
  // Name: offset, length and "name:keyword" of each object.
  struct Entry {
    // -1 is left for a file statement that had no slice sub-statement.
    long offset = -1;
    long length = -1;
    std::vector<std::string> objects;
  };
  std::map<std::string, Entry> files;
  std::vector<std::string> order;
};

// Parses the pack from memory until parse() returns a statement whose valid flag is false. Every
// statement other than base_offset must be a file with a single string argument.
Index read_index(const std::string &pack) {
  Qel::IO::Memory stream(pack.data(), pack.size());
  Qel::DataFile::Parser parser(stream, "pack");
  Index index;
  for (;;) {
    Qel::DataFile::Statement st = parser.parse();
    if (!st.valid)
      break;
    if (st.keyword == "base_offset") {
      index.base_offset = st.args.at(0).get<long>();
      continue;
    }
    EXPECT_EQ(st.keyword, "file");
    EXPECT_EQ(st.get_signature(), "s");
    // operator[] creates the entry. A name listed twice would share one entry but appear twice in
    // order, so the order comparisons would catch it.
    Index::Entry &entry = index.files[st.args.at(0).get<std::string>()];
    index.order.push_back(st.args.at(0).get<std::string>());
    // Sub-statements are a slice with two integers (offset, length) or any number of objects with
    // two strings. Objects are stored joined as "name:keyword" so whole lists compare in one
    // expression.
    for (const auto &sub : st.sub) {
      if (sub.keyword == "slice") {
        EXPECT_EQ(sub.get_signature(), "ii");
        entry.offset = sub.args.at(0).get<long>();
        entry.length = sub.args.at(1).get<long>();
      } else {
        EXPECT_EQ(sub.keyword, "object");
        EXPECT_EQ(sub.get_signature(), "ss");
        entry.objects.push_back(sub.args.at(0).get<std::string>() + ":" + sub.args.at(1).get<std::string>());
      }
    }
  }
  return index;
}

// Cuts the member out of the raw pack at base_offset + offset for length bytes; files.at throws
// std::out_of_range for a name the index does not list.
std::string member(const std::string &pack, const Index &index, const std::string &name) {
  const Index::Entry &entry = index.files.at(name);
  return pack.substr(index.base_offset + entry.offset, entry.length);
}

TEST(MakePack, WritesTheIndexAndEveryFileWhereTheIndexSaysItIs) {
  ScratchDir dir;
  write_bytes(dir / "plain.txt", "hello\n");
  write_bytes(dir / "empty.bin", "");
  std::string binary;
  // i * 31 % 256 runs through all 256 byte values because 31 is odd, so the member holds zero
  // bytes and high bytes; 70000 bytes is more than a 16-bit length can hold.
  for (int i = 0; i < 70000; ++i)
    binary += static_cast<char>(i * 31 % 256);
  write_bytes(dir / "big.bin", binary);
  // Names the index must quote: a quote, a backslash, a line feed, UTF-8.
  write_bytes(dir / "odd", "odd bytes");
  ::mkdir((dir / "sub").c_str(), 0777);
  write_bytes(dir / "sub/one.tex", "one");
  write_bytes(dir / "sub/two.tex", "two");
  ::mkdir((dir / "sub/deeper").c_str(), 0777);
  // Lies one level below a -d directory, so it must be missing from the expected names.
  write_bytes(dir / "sub/deeper/hidden.tex", "not packed");

  std::string pack_file = dir / "out.qdp";
  // The output path comes first. -d packs a directory's files, a plain path packs under its base
  // name, and name=path packs under another name (here a name with a quote, a backslash, a line
  // feed, a space and UTF-8 bytes). --object=file:name:keyword declares an object, and an empty
  // keyword is accepted.
  ASSERT_EQ(make_pack({pack_file, "-d", dir / "sub", dir / "plain.txt", dir / "empty.bin", dir / "big.bin",
                       "we\"ird\\na\nme \xc3\xa9=" + dir / "odd", "copy.txt=" + dir / "plain.txt",
                       "--object=big.bin:first.raw:", "--object=big.bin:second.raw:raw"}),
            0);
  std::string pack = read_bytes(pack_file);
  Index index = read_index(pack);

  // Sorted by name whether a file came from -d or from an argument. copy.txt is its own entry
  // although its bytes equal plain.txt's.
  const std::vector<std::string> names = {"big.bin", "copy.txt", "empty.bin", "one.tex", "plain.txt", "two.tex",
                                          "we\"ird\\na\nme \xc3\xa9"};
  EXPECT_EQ(index.order, names);  // name order, subdirectories not entered
  EXPECT_EQ(member(pack, index, "plain.txt"), "hello\n");
  EXPECT_EQ(member(pack, index, "copy.txt"), "hello\n");
  EXPECT_EQ(member(pack, index, "empty.bin"), "");
  // Compared with == inside EXPECT_TRUE, so a failure does not print two 70000-byte strings.
  EXPECT_TRUE(member(pack, index, "big.bin") == binary);
  EXPECT_EQ(member(pack, index, "one.tex"), "one");
  EXPECT_EQ(member(pack, index, "two.tex"), "two");
  EXPECT_EQ(member(pack, index, "we\"ird\\na\nme \xc3\xa9"), "odd bytes");
  // Objects keep the order of their --object options; the trailing colon records an empty keyword.
  EXPECT_EQ(index.files.at("big.bin").objects, (std::vector<std::string>{"first.raw:", "second.raw:raw"}));
  EXPECT_TRUE(index.files.at("plain.txt").objects.empty());

  // The data begins right behind "__end;": the index's own size is base_offset.
  EXPECT_EQ(pack.substr(index.base_offset - 7, 7), "__end;\n");
  // Members lie back to back with no padding: pack size = index size + 6+6+0+70000+3+3+9 = index
  // size + 70027. Counting copy.txt too shows that equal contents are stored twice.
  long total = 0;
  for (const auto &[name, entry] : index.files)
    total += entry.length;
  EXPECT_EQ(static_cast<long>(pack.size()), index.base_offset + total);
}

TEST(MakePack, LaterFilesOfTheSameNameReplaceEarlierOnes) {
  ScratchDir dir;
  ::mkdir((dir / "a").c_str(), 0777);
  ::mkdir((dir / "b").c_str(), 0777);
  write_bytes(dir / "a/x.tex", "from a");
  write_bytes(dir / "a/y.tex", "only a");
  write_bytes(dir / "b/x.tex", "from b");
  write_bytes(dir / "z.tex", "argument");
  // The second -d replaces a's x.tex with b's. The y.tex= argument comes after both directories
  // and replaces a's y.tex. Each name appears once in the index.
  ASSERT_EQ(make_pack({dir / "p.qdp", "-d", dir / "a", "-d", dir / "b", "y.tex=" + dir / "z.tex"}), 0);
  std::string pack = read_bytes(dir / "p.qdp");
  Index index = read_index(pack);
  EXPECT_EQ(index.order, (std::vector<std::string>{"x.tex", "y.tex"}));
  EXPECT_EQ(member(pack, index, "x.tex"), "from b");
  EXPECT_EQ(member(pack, index, "y.tex"), "argument");
}

TEST(MakePack, ScannedCollectionFilesDeclareTheirItemsAsObjects) {
  ScratchDir dir;
  write_bytes(dir / "defs.qdc",
              "// two items\nmaterial \"red.mat\" { color 1 0 0; };\nmesh \"box\"\n{\n  vertices 8;\n};\n");
  write_bytes(dir / "notes.txt", "mesh \"not scanned\";");
  // Only files ending in the -s suffix are scanned. The two statements of defs.qdc become objects
  // in file order, across the comment and the multi-line block. notes.txt holds a statement too
  // but gets no objects.
  ASSERT_EQ(make_pack({dir / "p.qdp", "-s", ".qdc", dir / "defs.qdc", dir / "notes.txt"}), 0);
  Index index = read_index(read_bytes(dir / "p.qdp"));
  EXPECT_EQ(index.files.at("defs.qdc").objects, (std::vector<std::string>{"red.mat:material", "box:mesh"}));
  EXPECT_TRUE(index.files.at("notes.txt").objects.empty());
}

TEST(MakePack, BadRequestsFailAndLeaveNoPack) {
  ScratchDir dir;
  write_bytes(dir / "a.txt", "a");
  write_bytes(dir / "bad.qdc", "mesh 1 2;");
  // The requests are: a missing input; an --object with only two fields; an object for a file that
  // is not packed; a missing directory; a scanned file the tool rejects; an empty name before "=";
  // no arguments at all.
  const std::vector<std::vector<std::string>> requests = {
      {dir / "p.qdp", dir / "missing.txt"},
      {dir / "p.qdp", dir / "a.txt", "--object=a.txt:only-two"},
      {dir / "p.qdp", dir / "a.txt", "--object=nothing.txt:x:y"},
      {dir / "p.qdp", "-d", dir / "no-such-dir"},
      {dir / "p.qdp", "-s", ".qdc", dir / "bad.qdc"},
      {dir / "p.qdp", "=" + dir / "a.txt"},
      {},
  };
  for (const auto &words : requests) {
    EXPECT_NE(make_pack(words), 0) << testing::PrintToString(words);
    // access returns nonzero when the path does not exist, so neither the pack nor its .tmp file
    // may be left behind after a failure.
    EXPECT_NE(::access((dir / "p.qdp").c_str(), F_OK), 0);
    EXPECT_NE(::access((dir / "p.qdp.tmp").c_str(), F_OK), 0);
  }
}

}  // namespace

}  // namespace make_pack_test
}  // namespace
