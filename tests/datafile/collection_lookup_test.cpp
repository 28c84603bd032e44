// Getting a held item must cost one map look-up: no source is asked and nothing is
// allocated. Allocations are counted by replacing the global operator new of this test
// program while a test switches counting on.
#include "datafile/collection.h"

#include "datafile/collection_item_type.h"
#include "strings/format.h"
#include "tests/datafile/collection_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
bool counting = false;
long allocations = 0;

void *allocate(std::size_t size) {
  if (counting)
    ++allocations;
  return std::malloc(size ? size : 1);
}
}  // namespace

void *operator new(std::size_t size) {
  if (void *p = allocate(size))
    return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }

using namespace Qel::DataFile;
using QelTest::FakeSource;
using QelTest::Shape;
using QelTest::Square;
using QelTest::Widget;

namespace {

TEST(CollectionLookup, HeldItemsCostNoSourceAndNoAllocation) {
  std::vector<std::string> log;
  FakeSource source("src", log);
  Collection coll;
  coll.add_type<Widget>().suffix(".w");
  coll.add_type<Square>().base<Shape>();
  coll.add_source(source);
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) {
    // Long enough that a copy of the name would allocate.
    names.push_back(Qel::format("a-rather-long-widget-name-%d.w", i));
    source.files[names.back()] = Qel::format("size %d;", i);
    coll.get<Widget>(names.back());
  }
  coll.add("a-rather-long-square-name", new Square);
  log.clear();

  counting = true;
  long sum = 0;
  for (const auto &name : names) {
    sum += coll.get<Widget>(name).size;
    sum += coll.find<Widget>(name)->size;
    sum += coll.get_item(name, nullptr).check_type<Qel::RefPtr<Widget>>();
  }
  // Through the extractor of the item's type.
  Shape &shape = coll.get<Shape>("a-rather-long-square-name");
  counting = false;

  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(sum, 2 * (49 * 50 / 2) + 50);
  EXPECT_EQ(shape.kind(), "square");
}

// The counter itself works, or the test above proves nothing.
TEST(CollectionLookup, CounterSeesAllocations) {
  counting = true;
  std::string *s = new std::string("x");
  counting = false;
  delete s;
  EXPECT_GE(allocations, 1);
  allocations = 0;
}

}  // namespace
