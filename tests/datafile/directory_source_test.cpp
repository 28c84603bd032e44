/*
 * Tests DirectorySource as the source of a Collection. add_directory lists a directory's entries
 * when called, and items are then found, opened and loaded by exact entry name. The fixture
 * registers Gadget and Widget and adds the source to the collection. get_names picks names by
 * suffix for each type, while is_loadable and open go by name alone. Each test builds its files in
 * a ScratchDir.
 */
#include "datafile/directory_source.h"

#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "io/except.h"
#include "tests/datafile/collection_helpers.h"
#include "tests/datafile/source_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {
namespace directory_source_test {

using Qel::DataFile::Collection;
using Qel::DataFile::DirectorySource;
using QelTest::Gadget;
using QelTest::ScratchDir;
using QelTest::Widget;
using QelTest::read_bytes;
using QelTest::write_bytes;

namespace {

// Appends up to 100 bytes per call until do_read returns 0.
std::string read_all(Qel::IO::Base &stream) {
  std::string text;
  char buffer[100];
  while (std::size_t n = stream.do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

// Gadgets are ".gadget" files, widgets ".widget" files.
class DirectorySourceTest : public testing::Test {
protected:
  // The fixture keeps pointers to both registered types for get_names and is_loadable.
  DirectorySourceTest() {
    gadget = &collection.add_type<Gadget>().keyword("gadget");
    widget = &collection.add_type<Widget>().keyword("widget");
    collection.add_source(source);
  }

  std::string make_dir(const std::string &name) {
    std::string path = dir / name;
    ::mkdir(path.c_str(), 0777);
    return path;
  }
  std::list<std::string> names(const Qel::DataFile::CollectionItemTypeBase &type) const {
    return source.get_names(type);
  }

  ScratchDir dir;
  Collection collection;
  DirectorySource source;
  const Qel::DataFile::CollectionItemTypeBase *gadget;
  const Qel::DataFile::CollectionItemTypeBase *widget;
};

// The item name is the file name with its suffix. A name that was never listed gives a null stream
// and no item.
TEST_F(DirectorySourceTest, LoadsItemsAndLeavesTheirFilesIntact) {
  std::string a = make_dir("a");
  const std::string text = "label \"from a\";\n";
  write_bytes(a + "/one.gadget", text);
  source.add_directory(a, false);

  EXPECT_EQ(collection.get<Gadget>("one.gadget").label, "from a");
  // Opened for reading with the create and truncate flags: the file must be untouched.
  EXPECT_EQ(read_bytes(a + "/one.gadget"), text);

  std::unique_ptr<Qel::IO::Seekable> stream(source.open("one.gadget"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(read_all(*stream), text);
  stream.reset();
  EXPECT_EQ(read_bytes(a + "/one.gadget"), text);

  EXPECT_EQ(source.open("two.gadget"), nullptr);
  EXPECT_EQ(collection.find<Gadget>("two.gadget"), nullptr);
}

// With replace true the later directory serves a name both hold; with false the earlier one keeps
// it. A name held only by the first directory is served either way.
TEST_F(DirectorySourceTest, ReplaceDecidesWhichDirectoryServesAName) {
  struct Case {
    bool replace;
    const char *want;
  };
  for (const Case c : {Case{true, "second"}, Case{false, "first"}}) {
    SCOPED_TRACE(c.replace);
    ScratchDir root;
    ::mkdir((root / "1").c_str(), 0777);
    ::mkdir((root / "2").c_str(), 0777);
    write_bytes(root / "1/same.gadget", "label first;");
    write_bytes(root / "2/same.gadget", "label second;");
    write_bytes(root / "1/only.gadget", "label only;");
    DirectorySource src;
    src.add_directory(root / "1", false);
    src.add_directory(root / "2", c.replace);
    std::unique_ptr<Qel::IO::Seekable> same(src.open("same.gadget"));
    EXPECT_EQ(read_all(*same), std::string("label ") + c.want + ";");
    std::unique_ptr<Qel::IO::Seekable> only(src.open("only.gadget"));
    EXPECT_EQ(read_all(*only), "label only;");
  }
}

// A subdirectory with a gadget suffix is listed as an entry, but nothing inside it is listed.
TEST_F(DirectorySourceTest, SubdirectoriesAreEntriesButNotEntered) {
  std::string a = make_dir("a");
  ::mkdir((a + "/nested.gadget").c_str(), 0777);
  write_bytes(a + "/nested.gadget/inner.gadget", "label inner;");
  write_bytes(a + "/x.widget", "size 3;");
  source.add_directory(a, true);

  EXPECT_EQ(names(*gadget), (std::list<std::string>{"nested.gadget"}));
  EXPECT_FALSE(source.is_loadable(*gadget, "inner.gadget"));
  // The type plays no part in is_loadable; get_names goes by suffix.
  EXPECT_TRUE(source.is_loadable(*gadget, "x.widget"));
  EXPECT_EQ(names(*widget), (std::list<std::string>{"x.widget"}));
  EXPECT_EQ(collection.get<Widget>("x.widget").size, 3);
}

// Lookup is case sensitive and takes no path, so a name with a directory part is neither loadable
// nor opened.
TEST_F(DirectorySourceTest, NamesMatchExactly) {
  std::string a = make_dir("a");
  write_bytes(a + "/Mixed.gadget", "label m;");
  source.add_directory(a, false);
  EXPECT_TRUE(source.is_loadable(*gadget, "Mixed.gadget"));
  EXPECT_FALSE(source.is_loadable(*gadget, "mixed.gadget"));
  EXPECT_FALSE(source.is_loadable(*gadget, "a/Mixed.gadget"));
  EXPECT_EQ(source.open("a/Mixed.gadget"), nullptr);
}

// An empty directory adds nothing. A missing one throws system_error and leaves the earlier
// listing in place.
TEST_F(DirectorySourceTest, EmptyOrMissingDirectoriesChangeNothing) {
  std::string a = make_dir("a");
  write_bytes(a + "/one.gadget", "label \"one\";");
  source.add_directory(a, false);
  source.add_directory(make_dir("empty"), true);
  EXPECT_THROW(source.add_directory(dir / "missing", true), Qel::system_error);
  EXPECT_EQ(names(*gadget), (std::list<std::string>{"one.gadget"}));
  EXPECT_EQ(collection.get<Gadget>("one.gadget").label, "one");
}

TEST_F(DirectorySourceTest, ErrorsNameTheFile) {
  std::string a = make_dir("a");
  write_bytes(a + "/bad.gadget", "\nlabel 5;\n");
  write_bytes(a + "/gone.gadget", "label gone;");
  source.add_directory(a, false);

  try {
    collection.get<Gadget>("bad.gadget");
    ADD_FAILURE() << "loaded";
  } catch (const Qel::DataFile::data_error &e) {
    EXPECT_EQ(e.get_source(), a + "/bad.gadget");
    EXPECT_EQ(e.get_line(), 2);
  }
  EXPECT_EQ(collection.find_item("bad.gadget", nullptr), nullptr);

  // Removed after the listing: found by name, then missing when opened.
  std::remove((a + "/gone.gadget").c_str());
  EXPECT_TRUE(source.is_loadable(*gadget, "gone.gadget"));
  EXPECT_THROW(collection.get<Gadget>("gone.gadget"), Qel::IO::file_not_found);
  EXPECT_THROW(source.open("gone.gadget"), Qel::IO::file_not_found);
}

// The listing is fixed in add_directory, so a file written afterwards is neither loadable nor
// opened.
TEST_F(DirectorySourceTest, FilesAddedAfterTheListingAreNotSeen) {
  std::string a = make_dir("a");
  source.add_directory(a, false);
  write_bytes(a + "/late.gadget", "label late;");
  EXPECT_FALSE(source.is_loadable(*gadget, "late.gadget"));
  EXPECT_EQ(source.open("late.gadget"), nullptr);
}

}  // namespace

}  // namespace directory_source_test
}  // namespace
