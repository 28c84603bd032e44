/*
 * Tests PackSource, which serves the members of pack files as data-file sources. A pack is an
 * index of file statements with slices and optional object declarations, followed by the member
 * bytes. The fixture registers gadget and widget types in a Collection backed by the source and
 * builds packs by running make-pack on scratch files. Tests check listing, opening, loading items
 * and objects, shadowing between packs, filters, copies, and the errors for bad indexes and
 * ranges. Streams from open() belong to the caller and read apart from each other and from the
 * source.
 */
#include "datafile/pack_source.h"

#include "datafile/collection.h"
#include "datafile/except.h"
#include "datafile/raw_data.h"
#include "io/except.h"
#include "io/memory.h"
#include "strings/regex.h"
#include "tests/datafile/binary_helpers.h"
#include "tests/datafile/collection_helpers.h"
#include "tests/datafile/loader_helpers.h"
#include "tests/datafile/source_helpers.h"
#include "tests/support/project_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {
namespace pack_source_test {

using Qel::DataFile::Collection;
using Qel::DataFile::PackSource;
using QelTest::Gadget;
using QelTest::ScratchDir;
using QelTest::Widget;
using QelTest::failure;
using QelTest::read_bytes;
using QelTest::shell_quote;
using QelTest::write_bytes;

namespace {

std::string read_all(Qel::IO::Base &stream) {
  std::string text;
  char buffer[1000];
  // Reads 1000-byte chunks until do_read returns 0, so an empty member yields an empty string.
  while (std::size_t n = stream.do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

std::string open_text(PackSource &source, const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> stream(source.open(name));
  return stream ? read_all(*stream) : "<none>";
}

// Gadgets are ".gadget" files, widgets ".widget" files; packs are built by make-pack
// from files written into a scratch directory.
class PackSourceTest : public testing::Test {
protected:
  PackSourceTest() {
    // Gadgets and widgets are matched to the statement keywords gadget and widget; the source is
    // added once here, and add_pack_file calls fill it later.
    gadget = &collection.add_type<Gadget>().keyword("gadget");
    widget = &collection.add_type<Widget>().keyword("widget");
    collection.add_source(source);
  }

  // Writes the files (name, content) and packs them; the pack's path.
  std::string pack(const std::string &pack_name, const std::vector<std::pair<std::string, std::string>> &contents,
                   const std::vector<std::string> &options = {}) {
    // Options go before the output path. Each content is written to a scratch file packed as
    // name=file, and counter keeps those files distinct across calls.
    std::string command = shell_quote(QelTest::binary_dir() + "/tools/make-pack");
    for (const std::string &option : options)
      command += " " + shell_quote(option);
    std::string pack_path = dir / pack_name;
    command += " " + shell_quote(pack_path);
    for (const auto &[name, content] : contents) {
      std::string file = dir / ("in-" + pack_name + "-" + std::to_string(counter++));
      write_bytes(file, content);
      command += " " + shell_quote(name + "=" + file);
    }
    int status = std::system(command.c_str());
    // A failed run throws, so no test goes on with a pack that was never written.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("make-pack failed: " + command);
    return pack_path;
  }
  std::list<std::string> files() const {
    std::list<std::string> names;
    // name:size pairs in list_files order, which the tests expect sorted by name.
    for (const auto &info : source.list_files())
      names.push_back(info.name + ":" + std::to_string(info.size));
    return names;
  }

  ScratchDir dir;
  int counter = 0;
  Collection collection;
  PackSource source;
  const Qel::DataFile::CollectionItemTypeBase *gadget;
  const Qel::DataFile::CollectionItemTypeBase *widget;
};

TEST_F(PackSourceTest, OpensMembersWithTheirExactBytes) {
  std::string binary;
  // i * 131 % 251 gives byte values 0 to 250 over 100000 bytes, so a shifted offset shows up as a
  // mismatch.
  for (int i = 0; i < 100000; ++i)
    binary += static_cast<char>(i * 131 % 251);
  std::string path = pack("p.qdp", {{"big.raw", binary}, {"a.gadget", "label \"a\";"}, {"empty.raw", ""}});
  source.add_pack_file(path);

  // Sorted by name, not by packing order; sizes are slice lengths, and label "a"; is 5+1+3+1 = 10
  // bytes.
  EXPECT_EQ(files(), (std::list<std::string>{"a.gadget:10", "big.raw:100000", "empty.raw:0"}));
  EXPECT_TRUE(open_text(source, "big.raw") == binary);
  EXPECT_EQ(open_text(source, "a.gadget"), "label \"a\";");
  EXPECT_EQ(open_text(source, "empty.raw"), "");
  EXPECT_EQ(open_text(source, "missing.raw"), "<none>");

  // Each stream has the pack file to itself: reads interleave without disturbing each
  // other, and outlive the source.
  std::unique_ptr<Qel::IO::Seekable> one(source.open("big.raw"));
  std::unique_ptr<Qel::IO::Seekable> two(source.open("a.gadget"));
  {
    // A second source over the same file supplies stream three. Swapping it into one and
    // destroying that source shows the stream does not depend on it.
    PackSource gone;
    gone.add_pack_file(path);
    std::unique_ptr<Qel::IO::Seekable> three(gone.open("big.raw"));
    one.swap(three);
  }
  char buffer[5];
  ASSERT_EQ(one->do_read(buffer, 5), 5u);
  EXPECT_EQ(std::string(buffer, 5), binary.substr(0, 5));
  EXPECT_EQ(read_all(*two), "label \"a\";");
  // END counts from the member's end, not the pack's: 100000 − 3 = 99997.
  EXPECT_EQ(one->seek(-3, Qel::IO::END), 99997);
  EXPECT_EQ(read_all(*one), binary.substr(99997));
}

TEST_F(PackSourceTest, FilesWithoutObjectsAreItemsUnderTheirOwnNames) {
  source.add_pack_file(pack("p.qdp", {{"a.gadget", "label \"packed\";"}, {"b.widget", "size 12;"}}));
  EXPECT_TRUE(source.is_loadable(*gadget, "a.gadget"));
  EXPECT_TRUE(source.is_loadable(*widget, "a.gadget"));  // for every type
  EXPECT_FALSE(source.is_loadable(*gadget, "c.gadget"));
  // get_names lists a file without objects only for the type whose suffix it carries.
  EXPECT_EQ(source.get_names(*gadget), (std::list<std::string>{"a.gadget"}));
  EXPECT_EQ(source.get_names(*widget), (std::list<std::string>{"b.widget"}));
  EXPECT_EQ(collection.get<Gadget>("a.gadget").label, "packed");
  EXPECT_EQ(collection.get<Widget>("b.widget").size, 12);
}

TEST_F(PackSourceTest, InlineObjectsLoadWithTheirWholeFile) {
  std::string path = pack("p.qdp",
                          {{"defs.qdc", "gadget \"g.one\" { label \"one\"; };\nwidget \"w\" { size 4; };\n"},
                           {"raw.data", "label \"x\";"}},
                          {"-s", ".qdc", "--object=raw.data:blob:"});
  source.add_pack_file(path);

  // An object with a keyword belongs to that type alone, whatever its suffix.
  EXPECT_TRUE(source.is_loadable(*gadget, "g.one"));
  EXPECT_FALSE(source.is_loadable(*widget, "g.one"));
  EXPECT_TRUE(source.is_loadable(*widget, "w"));
  EXPECT_EQ(source.get_names(*gadget), (std::list<std::string>{"g.one"}));
  EXPECT_EQ(source.get_names(*widget), (std::list<std::string>{"w"}));
  // A file with objects is no item itself, but it opens.
  EXPECT_FALSE(source.is_loadable(*gadget, "defs.qdc"));
  EXPECT_FALSE(source.is_loadable(*gadget, "raw.data"));
  EXPECT_EQ(open_text(source, "defs.qdc").substr(0, 6), "gadget");
  // A declared object without keyword is loadable as any type; listed only by suffix.
  EXPECT_TRUE(source.is_loadable(*widget, "blob"));

  EXPECT_EQ(collection.get<Gadget>("g.one").label, "one");
  // Loading one object brought in every item of its file.
  ASSERT_NE(collection.find_item("w", nullptr), nullptr);
  EXPECT_EQ(collection.get<Widget>("w").size, 4);
}

// The index promises "g.two" between two items its file defines.
TEST_F(PackSourceTest, AnObjectItsFileLacksIsMissingOnEveryRequest) {
  source.add_pack_file(pack("p.qdp", {{"defs.qdc", "gadget \"g.one\" { label \"one\"; };\n"
                                                   "gadget \"g.three\" { label \"three\"; };\n"}},
                            {"-s", ".qdc", "--object=defs.qdc:g.two:gadget"}));
  // Each of three requests fails with the quoted name, so later requests fail the same way as the
  // first.
  for (int request = 1; request <= 3; ++request)
    EXPECT_EQ(failure([&] { collection.get<Gadget>("g.two"); }), "\"g.two\"") << "request " << request;
  EXPECT_EQ(collection.get<Gadget>("g.three").label, "three");
  // Once the file is loaded, g.two is dropped from is_loadable and get_names, while g.three, which
  // the file does define, stays.
  EXPECT_FALSE(source.is_loadable(*gadget, "g.two"));
  EXPECT_EQ(source.get_names(*gadget), (std::list<std::string>{"g.one", "g.three"}));
}

TEST_F(PackSourceTest, LaterPacksShadowEarlierOnes) {
  std::string first = pack("first.qdp", {{"x.gadget", "label \"first\";"}, {"only.gadget", "label \"only\";"}});
  std::string second = pack("second.qdp", {{"x.gadget", "label \"second\";"}});
  source.add_pack_file(first);
  source.add_pack_file(second);
  // Lookups try the most recently added pack first; names it lacks fall through to earlier packs.
  EXPECT_EQ(open_text(source, "x.gadget"), "label \"second\";");
  EXPECT_EQ(open_text(source, "only.gadget"), "label \"only\";");
  EXPECT_EQ(collection.get<Gadget>("x.gadget").label, "second");

  // Added again, the first pack serves its names once more, without its index being
  // read: the file is gone by then.
  std::remove(first.c_str());
  source.add_pack_file(first);
  PackSource copy(source);
  EXPECT_THROW(copy.open("x.gadget"), Qel::IO::file_not_found);
  // x.gadget:14 is the length of label "first"; (5+1+7+1). The second pack's copy would be 15, so
  // the re-added first pack shadows it again.
  EXPECT_EQ(files(), (std::list<std::string>{"only.gadget:13", "x.gadget:14"}));  // x from the first pack
}

TEST_F(PackSourceTest, FiltersChooseTheFilesRegistered) {
  std::string path = pack("p.qdp", {{"a.gadget", "label \"a\";"},
                                    {"ba.gadget", "label \"ba\";"},
                                    {"c.widget", "size 1;"},
                                    {"gadget.txt", "text"}});
  struct Case {
    const char *filter;
    std::list<std::string> want;
  };
  // A filter is a regular expression searched in each name; an empty filter keeps every file.
  const Case cases[] = {
      {"", {"a.gadget", "ba.gadget", "c.widget", "gadget.txt"}},
      {"a", {"a.gadget", "ba.gadget", "gadget.txt"}},  // anywhere in the name
      {"^a", {"a.gadget"}},                           // anchored when written so
      {"\\.gadget$", {"a.gadget", "ba.gadget"}},
      {"^zzz", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filter);
    PackSource filtered;
    filtered.add_pack_file(path, c.filter);
    std::list<std::string> names;
    for (const auto &info : filtered.list_files())
      names.push_back(info.name);
    EXPECT_EQ(names, c.want);
  }

  // A filter that matches nothing still reads the index: adding the pack again later
  // registers its files without opening it.
  PackSource later;
  later.add_pack_file(path, "^zzz");
  EXPECT_TRUE(later.list_files().empty());
  std::string moved = path + ".moved";
  // The rename makes the path unopenable. The later add still lists c.widget because the index for
  // that path was kept from the first add; only the filter is new.
  std::rename(path.c_str(), moved.c_str());
  later.add_pack_file(path, "widget");
  ASSERT_EQ(later.list_files().size(), 1u);
  EXPECT_EQ(later.list_files()[0].name, "c.widget");
  std::rename(moved.c_str(), path.c_str());

  // A bad filter changes nothing.
  EXPECT_THROW(source.add_pack_file(path, "(a"), Qel::bad_regex);
  EXPECT_TRUE(source.list_files().empty());
  source.add_pack_file(path, "^c");
  // "size 1;" is 7 bytes.
  EXPECT_EQ(files(), (std::list<std::string>{"c.widget:7"}));
}

TEST_F(PackSourceTest, ErrorsNameThePackAndTheMember) {
  std::string path = pack("p.qdp", {{"good.gadget", "label \"ok\";"}, {"bad.gadget", "label \"ok\";\nlabel 3;"}});
  source.add_pack_file(path);
  try {
    collection.get<Gadget>("bad.gadget");
    ADD_FAILURE() << "loaded";
  } catch (const Qel::DataFile::data_error &e) {
    EXPECT_EQ(e.get_source(), path + "/bad.gadget");
    EXPECT_EQ(e.get_line(), 2);
  }
  EXPECT_EQ(collection.find_item("bad.gadget", nullptr), nullptr);
  EXPECT_EQ(collection.get<Gadget>("good.gadget").label, "ok");

  EXPECT_THROW(source.add_pack_file(dir / "missing.qdp"), Qel::IO::file_not_found);

  // Index errors name the pack and the line.
  const std::pair<const char *, const char *> indexes[] = {
      {"file \"a\" { slice 0 1; };\nfile 7;\n", ":2: "},
      {"file \"a\" { slice 0 1; };\nbogus 1;\n", ":2: "},
      {"file \"a\" {\n  slice \"x\" 1;\n};\n", ":2: "},
      {"file \"a\" { slice 0 1; object \"x\"; };\n", ":1: "},
  };
  for (const auto &[index, where] : indexes) {
    SCOPED_TRACE(index);
    std::string bad = dir / "bad.qdp";
    write_bytes(bad, index);
    PackSource fresh;
    try {
      fresh.add_pack_file(bad);
      ADD_FAILURE() << "added";
    } catch (const Qel::DataFile::data_error &e) {
      // Compares only the path plus four characters, ":2: " or ":1: ".
      EXPECT_EQ(std::string(e.what()).substr(0, bad.size() + 4), bad + where);
    }
    // A failed index registers no file, not even those parsed before the error.
    EXPECT_TRUE(fresh.list_files().empty());
  }
}

TEST_F(PackSourceTest, AFailedIndexIsReadAfreshWhenThePackIsAddedAgain) {
  std::string path = dir / "p.qdp";
  // The first file is read before the index fails on its second.
  write_bytes(path, "file \"stale.gadget\" { slice 0 3; };\nfile 7;\n");
  EXPECT_THROW(source.add_pack_file(path), Qel::DataFile::data_error);
  EXPECT_TRUE(source.list_files().empty());
  EXPECT_EQ(source.open("stale.gadget"), nullptr);

  std::string repaired = pack("repaired.qdp", {{"fresh.gadget", "label \"fresh\";"}});
  // The repaired pack replaces the file at the same path; the failed index was not kept, so this
  // add reads the new one (label "fresh"; is 14 bytes).
  std::rename(repaired.c_str(), path.c_str());
  source.add_pack_file(path);
  EXPECT_EQ(files(), (std::list<std::string>{"fresh.gadget:14"}));
  EXPECT_EQ(collection.get<Gadget>("fresh.gadget").label, "fresh");
}

TEST_F(PackSourceTest, IndexFormWithoutBaseOffsetAndWithUnreadTail) {
  // Offsets count from the start of the pack; nothing after "__end" is parsed, and a
  // file without "slice" is empty.
  std::string index = "file \"a.gadget\" { slice 64 13; };\nfile \"nothing\";\n__end;\n";
  ASSERT_LE(index.size(), 64u);
  // Padding with '}' up to byte 64 and junk after the member would break parsing if anything past
  // __end were read.
  std::string text = index + std::string(64 - index.size(), '}') + "label \"tail\";{{{ not an index";
  std::string path = dir / "hand.qdp";
  write_bytes(path, text);
  source.add_pack_file(path);
  EXPECT_EQ(open_text(source, "a.gadget"), "label \"tail\";");
  // A file without a slice opens empty and lists with size 0.
  EXPECT_EQ(open_text(source, "nothing"), "");
  EXPECT_EQ(collection.get<Gadget>("a.gadget").label, "tail");
  EXPECT_EQ(files(), (std::list<std::string>{"a.gadget:13", "nothing:0"}));
}

TEST_F(PackSourceTest, BinaryIndexesLoadDirectly) {
  const std::string item = "label \"bin\";";
  const std::string defs = "gadget \"g2\" { label \"two\"; };";
  QelTest::BinaryWriter w;
  // The statements are base_offset 200; a.gadget sliced from 0; defs.qdc right after it, declaring
  // object g2 as a gadget; and __end.
  w.kwd(1, "file", "s").kwd(2, "slice", "ii").kwd(3, "object", "ss").kwd(4, "base_offset", "i").kwd(5, "__end", "");
  w.varint(4).varint(200).varint(0);
  w.varint(1).string("a.gadget").varint(1);
  w.varint(2).varint(0).varint(static_cast<long>(item.size())).varint(0);
  w.varint(1).string("defs.qdc").varint(2);
  w.varint(2).varint(static_cast<long>(item.size())).varint(static_cast<long>(defs.size())).varint(0);
  w.varint(3).string("g2").string("gadget").varint(0);
  w.varint(5).varint(0);
  ASSERT_LE(w.bytes.size(), 200u);
  std::string path = dir / "binary.qdp";
  // Padding the index to 200 bytes puts the members at base_offset, and slice offsets count from
  // there.
  write_bytes(path, w.bytes + std::string(200 - w.bytes.size(), '\xff') + item + defs);

  source.add_pack_file(path);
  EXPECT_EQ(files(), (std::list<std::string>{"a.gadget:" + std::to_string(item.size()),
                                             "defs.qdc:" + std::to_string(defs.size())}));
  // a.gadget is listed by its suffix and g2 by its declared keyword; defs.qdc, which declares
  // objects, is not an item.
  EXPECT_EQ(source.get_names(*gadget), (std::list<std::string>{"a.gadget", "g2"}));
  EXPECT_EQ(collection.get<Gadget>("a.gadget").label, "bin");
  EXPECT_EQ(collection.get<Gadget>("g2").label, "two");
}

TEST_F(PackSourceTest, RangesThatCannotBeOpenedAreInvalidArguments) {
  // Adding each pack succeeds; opening x throws invalid_argument from the Slice constructor. In
  // the last case 9223372036854775000 + 1000 exceeds 9223372036854775807 by 193.
  const char *indexes[] = {
      "file \"x\" { slice -1 2; };",
      "file \"x\" { slice 0 -2; };",
      "base_offset -5; file \"x\" { slice 1 1; };",
      // The start, or the start plus the length, beyond a 64-bit offset.
      "base_offset 9223372036854775807; file \"x\" { slice 1 1; };",
      "file \"x\" { slice 9223372036854775000 1000; };",
  };
  for (const char *index : indexes) {
    SCOPED_TRACE(index);
    std::string path = dir / "r.qdp";
    write_bytes(path, index);
    PackSource ranges;
    ranges.add_pack_file(path);
    EXPECT_EQ(failure([&] { std::unique_ptr<Qel::IO::Seekable>(ranges.open("x")); }), "Slice::Slice");
    EXPECT_THROW(std::unique_ptr<Qel::IO::Seekable>(ranges.open("x")), std::invalid_argument);
  }
}

TEST_F(PackSourceTest, MembersEndWhereThePackEnds) {
  // Index and blob header both claim 2 TiB over 3 real bytes: the member ends with the
  // pack, so the blob fails as short without asking for the memory it claims.
  std::string blob = std::string("QDR\x01\0\0\x02\0\0\0\0\0\0\0", 14) + "abc";
  std::string index = "file \"huge.raw\" { slice 64 2199023255566; };\n__end;\n";
  ASSERT_LE(index.size(), 64u);
  // The blob is 14 header bytes plus "abc", placed at offset 64, far short of the slice length.
  std::string bytes = index + std::string(64 - index.size(), ' ') + blob;
  std::string path = dir / "forged.qdp";
  write_bytes(path, bytes);
  Qel::IO::Memory memory(bytes.data(), bytes.size());

  // A pack added by path and one added from a memory stream must cut the member short at the same
  // point.
  const std::pair<const char *, std::function<void(PackSource &)>> ways[] = {
      {"file", [&](PackSource &packs) { packs.add_pack_file(path); }},
      {"stream", [&](PackSource &packs) { packs.add_pack_io(memory, "forged.qdp"); }},
  };
  for (const auto &[way, add] : ways) {
    SCOPED_TRACE(way);
    Collection blobs;
    PackSource packs;
    blobs.add_source(packs);
    add(packs);
    {
      std::unique_ptr<Qel::IO::Seekable> member(packs.open("huge.raw"));
      // 17 = 14 + 3, the bytes actually present after offset 64, not the slice length.
      EXPECT_EQ(member->seek(0, Qel::IO::END), 17);
    }
    Qel::DataFile::RawData raw;
    raw.open_file(blobs, "huge.raw");
    // get_size reports the size the blob claims, while load fails as truncated.
    EXPECT_EQ(raw.get_size(), std::uint64_t(1) << 41);
    EXPECT_EQ(failure([&] { raw.load(); }), "huge.raw: Truncated data");
  }
}

TEST_F(PackSourceTest, PacksReadFromAStream) {
  std::string bytes = read_bytes(pack("p.qdp", {{"a.gadget", "label \"io\";"}, {"b.raw", "raw bytes"}}));
  Qel::IO::Memory stream(bytes.data(), bytes.size());
  source.add_pack_io(stream, "memory.qdp");
  EXPECT_EQ(open_text(source, "b.raw"), "raw bytes");
  EXPECT_EQ(collection.get<Gadget>("a.gadget").label, "io");
  try {
    source.add_pack_io(stream, "other name", "(");
    ADD_FAILURE() << "added";
  } catch (const Qel::bad_regex &) {
  }
  // The same stream under another name is the same pack: its index is not read again.
  stream.seek(0, Qel::IO::END);
  source.add_pack_io(stream, "other name", "raw");
  // Sizes are label "io"; (11) and "raw bytes" (9); a.gadget stays from the first add despite the
  // "raw" filter.
  EXPECT_EQ(files(), (std::list<std::string>{"a.gadget:11", "b.raw:9"}));
  EXPECT_EQ(open_text(source, "b.raw"), "raw bytes");
}

TEST_F(PackSourceTest, CopiesStandOnTheirOwn) {
  std::string path = pack("p.qdp", {{"a.gadget", "label \"copied\";"}, {"b.raw", "bee"}});
  auto original = std::make_unique<PackSource>();
  original->add_pack_file(path);
  PackSource copy(*original);
  PackSource assigned;
  assigned = *original;
  // The copy and the assigned source must work after the original is destroyed.
  original.reset();

  for (PackSource *s : {&copy, &assigned}) {
    EXPECT_EQ(open_text(*s, "b.raw"), "bee");
    EXPECT_TRUE(s->is_loadable(*gadget, "a.gadget"));
  }
  Collection other;
  other.add_type<Gadget>().keyword("gadget");
  other.add_source(copy);
  EXPECT_EQ(other.get<Gadget>("a.gadget").label, "copied");
}

TEST(PackSourceFile, FullNameIsPackSlashFile) {
  PackSource::Pack pack("dir/p.qdp", nullptr);
  PackSource::File file(pack, "sub/a.gadget");
  // The full name is the pack name, a slash, then the member name; the Pack here is built with
  // nullptr.
  EXPECT_EQ(file.get_full_name(), "dir/p.qdp/sub/a.gadget");
}

}  // namespace

}  // namespace pack_source_test
}  // namespace
