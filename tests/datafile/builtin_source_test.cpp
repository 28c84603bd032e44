/*
 * Tests BuiltinSource, which serves in-memory blocks registered by name with add_file. A later
 * add_file under the same name replaces the earlier block. open returns a stream that reads the
 * block in place, or null for unknown names. As a source in a Collection it loads items through
 * the collection's types, and errors carry the item name as their source.
 */
#include "datafile/builtin_source.h"

#include "datafile/collection.h"
#include "datafile/except.h"
#include "tests/datafile/collection_helpers.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <string>

namespace {
namespace builtin_source_test {

using Qel::DataFile::BuiltinSource;
using Qel::DataFile::Collection;
using QelTest::Gadget;
using QelTest::Widget;

namespace {

std::string read_all(Qel::IO::Base &stream) {
  std::string text;
  char buffer[3];
  // The three-byte buffer forces several reads per block, exercising the stream position across
  // calls.
  while (std::size_t n = stream.do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

std::string open_text(BuiltinSource &source, const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> stream(source.open(name));
  if (!stream)
    return "<none>";
  return read_all(*stream);
}

const char first_text[] = "label first;";
const char second_text[] = "label second;";
// A block with bytes a zero-terminated view would cut short.
const char binary[] = {'a', '\0', 'b', '\0'};

TEST(BuiltinSource, OpensBlocksAsTheyWereRegistered) {
  BuiltinSource source;
  source.add_file("twice.gadget", first_text);
  source.add_file("twice.gadget", second_text);
  // The one-argument add_file takes the text up to its terminating zero.
  source.add_file("text.gadget", first_text);  // without its terminating zero
  source.add_file("binary.raw", binary, sizeof(binary));
  source.add_file("empty.gadget", "", 0);
  // A null pointer with length 0 is accepted and reads as empty; without a length it throws, as
  // checked at the end.
  source.add_file("null.raw", nullptr, 0);

  EXPECT_EQ(open_text(source, "twice.gadget"), "label second;");
  EXPECT_EQ(open_text(source, "text.gadget"), "label first;");
  EXPECT_EQ(open_text(source, "binary.raw"), std::string("a\0b\0", 4));
  EXPECT_EQ(open_text(source, "empty.gadget"), "");
  EXPECT_EQ(open_text(source, "null.raw"), "");
  EXPECT_EQ(open_text(source, "missing.gadget"), "<none>");
  EXPECT_THROW(source.add_file("bad", nullptr), std::invalid_argument);
}

TEST(BuiltinSource, StreamsReadTheBlockInPlaceAndIndependently) {
  // Static so the block outlives both streams, which read it in place.
  static char block[] = "abcdef";
  BuiltinSource source;
  source.add_file("b", block, 6);
  std::unique_ptr<Qel::IO::Seekable> one(source.open("b")), two(source.open("b"));
  char buffer[4];
  ASSERT_EQ(one->do_read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // Not copied: a change to the program's block shows in every stream.
  block[4] = 'X';
  EXPECT_EQ(read_all(*two), "abcdXf");
  // one had already read four bytes, so it resumes at "X"; two started from the beginning on its
  // own.
  EXPECT_EQ(read_all(*one), "Xf");
  EXPECT_EQ(one->tell(), 6);
  block[4] = 'e';
}

TEST(BuiltinSource, ServesACollectionByNameAndSuffix) {
  Collection collection;
  auto &gadget = collection.add_type<Gadget>().keyword("gadget");
  auto &widget = collection.add_type<Widget>().keyword("widget");
  BuiltinSource source;
  source.add_file("a.gadget", "label \"built in\";");
  source.add_file("b.widget", "size 7;");
  source.add_file("bad.gadget", "label 1;\nlabel;");
  collection.add_source(source);

  // is_loadable only checks that the name was registered, ignoring the type's suffix.
  EXPECT_TRUE(source.is_loadable(gadget, "b.widget"));  // whatever the type
  EXPECT_FALSE(source.is_loadable(gadget, "c.gadget"));
  EXPECT_EQ(source.get_names(gadget), (std::list<std::string>{"a.gadget", "bad.gadget"}));
  EXPECT_EQ(source.get_names(widget), (std::list<std::string>{"b.widget"}));

  EXPECT_EQ(collection.get<Gadget>("a.gadget").label, "built in");
  EXPECT_EQ(collection.get<Widget>("b.widget").size, 7);
  try {
    collection.get<Gadget>("bad.gadget");
    ADD_FAILURE() << "loaded";
  } catch (const Qel::DataFile::data_error &e) {
    EXPECT_EQ(e.get_source(), "bad.gadget");  // the built-in name is the source
    EXPECT_EQ(e.get_line(), 1);
  }
}

}  // namespace

}  // namespace builtin_source_test
}  // namespace
