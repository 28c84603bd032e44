/*
 * Checks the map helpers: get_item hands back a reference into the map, and get_item,
 * insert_unique and remove_existing report a missing or duplicate key with Qel::key_error, leaving
 * the map unchanged.
 */
#include "core/maputils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {
namespace maputils_test {

namespace {

using Map = std::map<std::string, int>;

TEST(GetItem, ReturnsAReferenceToTheStoredValue) {
  Map map{{"a", 1}};
  Qel::get_item(map, "a") = 5;
  EXPECT_EQ(map["a"], 5);
  const Map &cmap = map;
  const int &value = Qel::get_item(cmap, "a");
  // Equal addresses show the const overload refers to the stored element and not to a copy.
  EXPECT_EQ(&value, &map["a"]);
}

TEST(GetItem, MissingKeyIsAKeyError) {
  Map empty;
  try {
    Qel::get_item(empty, "x");
    ADD_FAILURE() << "no exception";
  } catch (const Qel::key_error &e) {
    EXPECT_STREQ(e.what(), "\"x\"");
  }
  std::map<int, int> numbers;
  try {
    // The cast picks the const overload; an int key's message is its type and value.
    Qel::get_item(static_cast<const std::map<int, int> &>(numbers), 7);
    ADD_FAILURE() << "no exception";
  } catch (const Qel::key_error &e) {
    EXPECT_STREQ(e.what(), "int(7)");
  }
}

TEST(InsertUnique, SecondInsertionFailsAndKeepsTheFirstValue) {
  Map map;
  Qel::insert_unique(map, "a", 1);
  EXPECT_THROW(Qel::insert_unique(map, "a", 2), Qel::key_error);
  EXPECT_EQ(map, (Map{{"a", 1}}));
}

TEST(RemoveExisting, RemovesPresentKeysOnly) {
  Map map{{"a", 1}, {"b", 2}};
  Qel::remove_existing(map, "a");
  EXPECT_EQ(map, (Map{{"b", 2}}));
  EXPECT_THROW(Qel::remove_existing(map, "a"), Qel::key_error);
  EXPECT_EQ(map, (Map{{"b", 2}}));
}

}  // namespace

}  // namespace maputils_test
}  // namespace
