/*
 * Exercises Qel::Variant, a type-erased holder, through typed access (check_type, value,
 * get_type), copying and moving, the choice between inline and heap storage, and equality. The
 * fixture resets the shared Tracked::alive counter before each test. In TearDown it requires the
 * counter back at zero and, where the heap probe is available, live heap bytes equal to their
 * starting value, so a test that leaks or double-destroys a held object fails without a check of
 * its own. Each helper type isolates one behaviour: counting lifetimes, forcing heap storage,
 * lacking ==, or throwing on copy.
 */
#include "core/variant.h"

#include "core/except.h"
#include "core/refptr.h"
#include "tests/core/heap_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace {
namespace variant_test {

namespace {

// Every constructor raises alive and the destructor lowers it. Declaring the copy constructor
// suppresses the implicit move, so moves also go through it and are counted.
struct Tracked {
  static int alive;
  explicit Tracked(int v) : value(v) { ++alive; }
  Tracked(const Tracked &other) : value(other.value) { ++alive; }
  ~Tracked() { --alive; }
  int value;
};
int Tracked::alive = 0;

// Small and nothrow-movable, so held inline, but with a move of its own.
struct InlineTracked {
  // Shares Tracked::alive so the same TearDown check catches a lost or doubled InlineTracked.
  explicit InlineTracked(int v) : value(v) { ++Tracked::alive; }
  InlineTracked(const InlineTracked &other) noexcept : value(other.value) { ++Tracked::alive; }
  ~InlineTracked() { --Tracked::alive; }
  int value;
};

// Too big for the inline storage.
struct Big {
  // The heap test expects exactly sizeof(Big) more live bytes for each holder of one of these.
  double values[4] = {1, 2, 3, 4};
  bool operator==(const Big &) const = default;
};

// No equality operator at all.
struct Opaque {
  int value = 0;
};

struct ThrowsOnCopy {
  ThrowsOnCopy() = default;
  // Moving does not throw, so a holder can be built from a temporary; the exception appears only
  // when an assignment copies the held value.
  ThrowsOnCopy(const ThrowsOnCopy &) { throw std::runtime_error("copy"); }
  ThrowsOnCopy(ThrowsOnCopy &&) noexcept = default;
};

class VariantTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tracked::alive = 0;
    // Without the probe heap_at_start stays 0 and every heap comparison below is skipped.
    if (QelTest::heap_probe_available())
      heap_at_start = QelTest::live_heap_bytes();
  }
  void TearDown() override {
    EXPECT_EQ(Tracked::alive, 0);
    if (QelTest::heap_probe_available()) {
      EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start);
    }
  }
  std::size_t heap_at_start = 0;
};

TEST_F(VariantTest, ReadsOnlyAsTheHeldType) {
  Qel::Variant v(std::int64_t(42));
  EXPECT_TRUE(v.check_type<std::int64_t>());
  EXPECT_FALSE(v.check_type<int>());
  EXPECT_EQ(v.get_type(), typeid(std::int64_t));
  EXPECT_EQ(v.value<std::int64_t>(), 42);
  try {
    v.value<int>();
    FAIL() << "no type_mismatch";
  } catch (const Qel::type_mismatch &e) {
    // The message names the requested type first and the held type second, each as its demangled
    // name.
    EXPECT_STREQ(e.what(), "expected: int\nactual: long");
  }
  v.value<std::int64_t>() = 7;
  const Qel::Variant &cv = v;
  EXPECT_EQ(cv.value<std::int64_t>(), 7);
  EXPECT_THROW(cv.value<double>(), Qel::type_mismatch);
}

TEST_F(VariantTest, EmptyHolderReportsVoid) {
  Qel::Variant v;
  EXPECT_EQ(v.get_type(), typeid(void));
  EXPECT_FALSE(v.check_type<int>());
  try {
    v.value<std::string>();
    FAIL() << "no type_mismatch";
  } catch (const Qel::type_mismatch &e) {
    EXPECT_STREQ(e.what(), "expected: std::__cxx11::basic_string<char, std::char_traits<char>, "
                           "std::allocator<char> >\nactual: void");
  }
}

TEST_F(VariantTest, CopiedStringIsIndependentAndMovedFromHolderIsEmpty) {
  Qel::Variant a(std::string("first"));
  Qel::Variant b(a);
  b.value<std::string>() += " changed";
  EXPECT_EQ(a.value<std::string>(), "first");
  EXPECT_EQ(b.value<std::string>(), "first changed");

  Qel::Variant c(std::move(a));
  // A moved-from holder reports void, not a moved-from string.
  EXPECT_EQ(a.get_type(), typeid(void));
  EXPECT_FALSE(a.check_type<std::string>());
  EXPECT_EQ(c.value<std::string>(), "first");

  b = std::move(c);
  EXPECT_EQ(c.get_type(), typeid(void));
  EXPECT_EQ(b.value<std::string>(), "first");
}

TEST_F(VariantTest, SmallValuesStayInlineAndLargeOnesAreAllocated) {
  // Checked before the probe test so the size holds even where heap statistics are unavailable.
  EXPECT_EQ(sizeof(Qel::Variant), 24u);
  if (!QelTest::heap_probe_available())
    GTEST_SKIP() << "needs the sanitizer's heap statistics";
  {
    Qel::Variant small(3.5);
    Qel::Variant pointer(static_cast<void *>(&small));
    Qel::Variant copy = small;
    // A double, a pointer and a copy of the double all fit inline, so no heap bytes are added.
    EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start);
  }
  {
    Qel::Variant big(Big{});
    EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start + sizeof(Big));
    Qel::Variant copy = big;
    EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start + 2 * sizeof(Big));
    EXPECT_TRUE(copy == big);
    Qel::Variant moved = std::move(big);
    // A move hands over the existing block, so live bytes stay at two Bigs rather than three.
    EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start + 2 * sizeof(Big));
  }
}

TEST_F(VariantTest, HeldRefPtrSharesItsObjectWithoutAllocating) {
  Qel::RefPtr<Tracked> ptr(new Tracked(5));
  Qel::Variant first(ptr);
  // After the reset, first holds the only reference and keeps the Tracked alive.
  ptr.reset();
  std::size_t heap_before_copy = QelTest::heap_probe_available() ? QelTest::live_heap_bytes() : 0;
  {
    Qel::Variant second(first);
    if (QelTest::heap_probe_available()) {
      // Copying a held RefPtr copies the pointer within the holder, adding no heap bytes.
      EXPECT_EQ(QelTest::live_heap_bytes(), heap_before_copy);
    }
    EXPECT_EQ(second.value<Qel::RefPtr<Tracked>>().get(), first.value<Qel::RefPtr<Tracked>>().get());
    // Holders of one RefPtr never compare equal: the pointer has no ==.
    EXPECT_FALSE(first == second);
    first = Qel::Variant();
    // Clearing first drops one reference; second still keeps the object, so alive stays 1.
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(second.value<Qel::RefPtr<Tracked>>()->value, 5);
    first = std::move(second);
  }
  // The move left no owner behind in the moved-from holder.
  EXPECT_EQ(Tracked::alive, 1);
  // Assigning an int replaces the last RefPtr, destroying the Tracked, so alive drops to 0.
  first = 0;
  EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(VariantTest, MovedFromHolderOfARefPtrKeepsNoOwner) {
  Qel::RefPtr<Tracked> ptr(new Tracked(1));
  Qel::Variant source(std::move(ptr));
  {
    Qel::Variant target(std::move(source));
    EXPECT_EQ(source.get_type(), typeid(void));
  }
  // Only the target ever owned it: it is gone with the target.
  EXPECT_EQ(Tracked::alive, 0);
}

// Plain inline values and allocated ones move by their bytes, others by their own
// move; every way leaves the source empty and each value owned once.
TEST_F(VariantTest, EveryKindOfValueMovesOutAndLeavesTheSourceEmpty) {
  {
    Qel::Variant source(std::int64_t(-5));
    Qel::Variant target(std::move(source));
    EXPECT_EQ(source.get_type(), typeid(void));
    EXPECT_EQ(target.value<std::int64_t>(), -5);
    source = std::move(target);
    EXPECT_EQ(target.get_type(), typeid(void));
    EXPECT_EQ(source.value<std::int64_t>(), -5);
  }
  {
    Qel::Variant source(Big{});
    Qel::Variant target(Tracked(3));
    // The target held a Tracked; move assignment must destroy it (alive 0) and take over the
    // heap-held Big.
    target = std::move(source);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(source.get_type(), typeid(void));
    EXPECT_TRUE(target == Qel::Variant(Big{}));
  }
  {
    Qel::Variant source(InlineTracked(4));
    Qel::Variant target(std::move(source));
    // One live instance: the source's value was destroyed after the move, leaving only the
    // target's.
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(source.get_type(), typeid(void));
    EXPECT_EQ(target.value<InlineTracked>().value, 4);
    if (QelTest::heap_probe_available()) {
      EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start);
    }
  }
}

TEST_F(VariantTest, AssignmentDestroysTheOldValue) {
  Qel::Variant v(Tracked(1));
  EXPECT_EQ(Tracked::alive, 1);
  v = Tracked(2);
  EXPECT_EQ(Tracked::alive, 1);
  EXPECT_EQ(v.value<Tracked>().value, 2);
  Qel::Variant &alias = v;
  // Self-assignment through an alias must leave the value intact rather than destroying it first.
  v = alias;
  EXPECT_EQ(v.value<Tracked>().value, 2);
  v = std::string("text");
  EXPECT_EQ(Tracked::alive, 0);
  v = Qel::Variant();
  EXPECT_EQ(v.get_type(), typeid(void));
}

TEST_F(VariantTest, FailedCopyKeepsTheOldValue) {
  Qel::Variant v(std::string("kept"));
  Qel::Variant thrower{ThrowsOnCopy()};  // moved in, so no throw yet
  EXPECT_TRUE(thrower.check_type<ThrowsOnCopy>());
  // The copy throws while building the new value, and the old string must still be there
  // afterwards.
  EXPECT_THROW(v = thrower, std::runtime_error);
  EXPECT_EQ(v.value<std::string>(), "kept");
}

TEST_F(VariantTest, EqualityNeedsTheSameTypeAndEqualValues) {
  const double nan = std::nan("");
  struct Case {
    Qel::Variant a, b;
    bool equal;
    const char *what;
  };
  const Case cases[] = {
      {std::int64_t(3), std::int64_t(3), true, "equal integers"},
      {std::int64_t(3), std::int64_t(4), false, "different integers"},
      {std::int64_t(3), 3, false, "long against int"},
      {2.5f, 2.5f, true, "equal floats"},
      {nan, nan, false, "NaN"},
      {std::string("a"), std::string("a"), true, "equal strings"},
      {std::string("a"), std::string("b"), false, "different strings"},
      {Big{}, Big{}, true, "allocated values"},
      {Opaque{}, Opaque{}, false, "type without =="},
      {Qel::Variant(), Qel::Variant(), true, "two empty holders"},
      {Qel::Variant(), 0, false, "empty against int"},
      {true, true, true, "bools"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    // Both orders are checked, so equality must be symmetric in every case.
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
  }
}

}  // namespace

}  // namespace variant_test
}  // namespace
