/*
 * Checks at compile time that a class deriving from Qel::NonCopyable loses copying and copy
 * assignment, and at run time that the base is polymorphic, so typeid sees the derived type.
 */
#include "core/noncopyable.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <typeinfo>

namespace {
namespace noncopyable_test {

namespace {

class Owner : public Qel::NonCopyable {};

TEST(NonCopyable, DerivedClassesCannotBeCopiedOrAssigned) {
  static_assert(!std::is_copy_constructible_v<Owner>);
  static_assert(!std::is_copy_assignable_v<Owner>);
  static_assert(std::is_polymorphic_v<Qel::NonCopyable>);
  Owner owner;
  const Qel::NonCopyable &base = owner;
  EXPECT_EQ(typeid(base), typeid(Owner));
}

}  // namespace

}  // namespace noncopyable_test
}  // namespace
