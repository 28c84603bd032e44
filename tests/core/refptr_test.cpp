/*
 * Tests Qel::RefPtr, a shared owning pointer. Counted and Derived count their live objects; the
 * fixture zeroes those counters before each test and requires them back at zero afterwards. When
 * the sanitizer heap probe exists it also requires the live heap bytes to equal those at the
 * start, so a count block left behind or never freed fails the test.
 */
#include "core/refptr.h"

#include "tests/core/heap_probe.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
namespace refptr_test {

namespace {

// Counts the live objects of the test classes; the deriving class checks that
// deletion goes through the virtual destructor.
struct Counted {
  // Raised by each constructor and lowered by each destructor; a leaked object leaves it above
  // zero in TearDown.
  static int alive;
  explicit Counted(int v = 0) : value(v) { ++alive; }
  Counted(const Counted &) = delete;
  virtual ~Counted() { --alive; }
  int value;
};
int Counted::alive = 0;

struct Derived : Counted {
  static int alive_derived;
  Derived() : Counted(7) { ++alive_derived; }
  ~Derived() override { --alive_derived; }
};
int Derived::alive_derived = 0;

class RefPtrTest : public ::testing::Test {
protected:
  void SetUp() override {
    Counted::alive = 0;
    Derived::alive_derived = 0;
    // Taken at the start of each test so TearDown compares only what that test allocated and
    // freed.
    if (QelTest::heap_probe_available())
      heap_at_start = QelTest::live_heap_bytes();
  }
  void TearDown() override {
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Derived::alive_derived, 0);
    // Every object and count block the test made has been freed again.
    if (QelTest::heap_probe_available()) {
      EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start);
    }
  }
  std::size_t heap_at_start = 0;
};

TEST_F(RefPtrTest, NullPointerIsEmptyAndAllocatesNothing) {
  {
    Qel::RefPtr<Counted> p(nullptr);
    EXPECT_FALSE(p);
    EXPECT_EQ(p.get(), nullptr);
    // A RefPtr built from nullptr must not allocate a count block: the heap is unchanged while it
    // lives.
    if (QelTest::heap_probe_available()) {
      EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start);
    }
    Qel::RefPtr<Counted> copy = p;
    EXPECT_FALSE(copy);
  }
  Qel::RefPtr<Counted> defaulted;
  EXPECT_FALSE(defaulted);
}

TEST_F(RefPtrTest, LastOfTwoCopiesDeletesTheObject) {
  // Heap-allocated so each pointer can be destroyed at a chosen point; destroying the first must
  // leave the object alive.
  auto *first = new Qel::RefPtr<Counted>(new Counted(3));
  auto *second = new Qel::RefPtr<Counted>(*first);
  EXPECT_EQ(first->get(), second->get());
  EXPECT_EQ((*second)->value, 3);
  EXPECT_EQ(Counted::alive, 1);
  delete first;
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ((**second).value, 3);
  delete second;
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RefPtrTest, UseCountFollowsCopiesAndReleases) {
  Qel::RefPtr<Counted> empty;
  EXPECT_EQ(empty.use_count(), 0u);
  Qel::RefPtr<Counted> p(new Counted(4));
  EXPECT_EQ(p.use_count(), 1u);
  {
    Qel::RefPtr<Counted> copy = p;
    Qel::RefPtr<Counted> other = copy;
    EXPECT_EQ(p.use_count(), 3u);
    EXPECT_EQ(other.use_count(), 3u);
  }
  EXPECT_EQ(p.use_count(), 1u);
}

TEST_F(RefPtrTest, AssignmentReleasesTheOldObjectAndSharesTheNew) {
  Qel::RefPtr<Counted> a(new Counted(1));
  Qel::RefPtr<Counted> b(new Counted(2));
  Counted *second = b.get();
  // a was the only owner of Counted(1), so this assignment deletes it and the live count drops
  // from 2 to 1.
  a = b;
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(a.get(), second);
  b.reset();
  EXPECT_FALSE(b);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(a->value, 2);
  a = Qel::RefPtr<Counted>();
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RefPtrTest, SelfAssignmentKeepsObjectAndCount) {
  Qel::RefPtr<Counted> p(new Counted(5));
  Qel::RefPtr<Counted> &alias = p;
  p = alias;
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(p->value, 5);
  {
    Qel::RefPtr<Counted> copy = p;
    p = copy;  // assignment from a copy of itself
    copy = p;
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 1);
  // std::move(alias) is p itself, so this is a self-move assignment.
  p = std::move(alias);  // self-move leaves it intact too
  EXPECT_EQ(p->value, 5);
  // The count is still exactly one: dropping the only pointer deletes the object.
  p.reset();
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RefPtrTest, ReleaseOnTheOnlyOwnerKeepsTheObjectAndFreesTheBlock) {
  Counted *object = new Counted(9);
  // Measured with the object already allocated: once release has run and p is gone, only the count
  // block may have been freed, so the level must return to this value.
  std::size_t heap_with_object = QelTest::heap_probe_available() ? QelTest::live_heap_bytes() : 0;
  {
    Qel::RefPtr<Counted> p(object);
    EXPECT_EQ(p.release(), object);
    EXPECT_FALSE(p);
    EXPECT_EQ(p.get(), nullptr);
  }
  EXPECT_EQ(Counted::alive, 1);
  if (QelTest::heap_probe_available()) {
    EXPECT_EQ(QelTest::live_heap_bytes(), heap_with_object);
  }
  // release handed ownership back, so the test deletes the object itself for TearDown's checks.
  delete object;
}

TEST_F(RefPtrTest, BasePointerDeletesThroughTheVirtualDestructor) {
  Qel::RefPtr<Derived> derived(new Derived);
  // Converting to RefPtr<Counted> shares ownership of the same object, so resetting derived leaves
  // it alive.
  Qel::RefPtr<Counted> base = derived;
  EXPECT_EQ(base.get(), derived.get());
  derived.reset();
  EXPECT_EQ(Derived::alive_derived, 1);
  EXPECT_EQ(base->value, 7);
  Qel::RefPtr<Counted> other(new Counted);
  // other's Counted is deleted; alive_derived is now 2, one Derived held by base and one by other.
  other = Qel::RefPtr<Derived>(new Derived);
  EXPECT_EQ(Derived::alive_derived, 2);
  // base held the last share of the first Derived, so it is deleted through the virtual
  // destructor, alive_derived falls to 1, and the move empties other.
  base = std::move(other);
  EXPECT_FALSE(other);
  EXPECT_EQ(Derived::alive_derived, 1);
  base.reset();
  EXPECT_EQ(Derived::alive_derived, 0);
}

TEST_F(RefPtrTest, MovingHandsTheReferenceOver) {
  Qel::RefPtr<Counted> a(new Counted(4));
  Qel::RefPtr<Counted> b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b->value, 4);
  Qel::RefPtr<Counted> c(new Counted(8));
  c = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(c->value, 4);
}

TEST_F(RefPtrTest, ResetTakesANewObject) {
  Qel::RefPtr<Counted> p(new Counted(1));
  Qel::RefPtr<Counted> keep = p;
  // reset drops only p's share: keep still owns Counted(1) while p takes Counted(2), so two
  // objects are alive.
  p.reset(new Counted(2));
  EXPECT_EQ(Counted::alive, 2);
  EXPECT_EQ(keep->value, 1);
  EXPECT_EQ(p->value, 2);
}

}  // namespace

}  // namespace refptr_test
}  // namespace
