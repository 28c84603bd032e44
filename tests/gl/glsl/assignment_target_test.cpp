/*
 * Tests Assignment::Target, which names what an assignment writes: a declaration plus a chain of
 * one-byte steps. Each step byte holds the step kind in its top two bits and the index in the low
 * six. The chain keeps seven bytes while chain_len keeps counting. The tests check that encoding,
 * then the ordering operator (declaration address, then stored bytes, then length), then
 * targets_overlap, which every row checks in both argument orders. target builds a Target from a
 * step list on one of two static declarations.
 */
#include "gl/glsl/syntax.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {
namespace assignment_target_test {

namespace {

using namespace Qel::GL::SL;
using Target = Assignment::Target;

// The kind and index of one add_to_chain call.
struct Step {
  Target::ChainType kind;
  std::uint32_t index;
};

// Two declarations give two distinct addresses for the ordering and overlap rows that compare
// different declarations.
VariableDeclaration declarations[2];

// Steps are added in list order, so the first listed step ends up in chain[0].
Target target(std::initializer_list<Step> steps, VariableDeclaration *declaration = &declarations[0]) {
  Target t;
  t.declaration = declaration;
  for (const Step &s : steps)
    t.add_to_chain(s.kind, s.index);
  return t;
}

constexpr auto MEMBER = Target::MEMBER, SWIZZLE = Target::SWIZZLE, ARRAY = Target::ARRAY;

// MEMBER packs as 0x40, SWIZZLE as 0x80 and ARRAY as 0xC0, each ORed with the index: member 1
// gives 0x41, swizzle mask 5 gives 0x85 and array 2 gives 0xC2.
TEST(AssignmentTarget, AddToChainStoresKindAndIndexInOneByte) {
  Target t = target({{MEMBER, 1}, {SWIZZLE, 0x05}, {ARRAY, 2}, {ARRAY, 63}, {ARRAY, 200},
                     {ARRAY, std::uint32_t(-1)}});
  EXPECT_EQ(t.chain_len, 6);
  // 0xFF: the index 200 and a negative literal both read as unknown, 63.
  const std::vector<int> want = {0x41, 0x85, 0xC2, 0xFF, 0xFF, 0xFF, 0x00};
  // Seven bytes are read. After six steps the seventh is still 0.
  EXPECT_EQ(std::vector<int>(t.chain, t.chain + 7), want);
}

// Eight member steps: chain_len reaches 8, but the chain keeps only 0x40 to 0x46, and index 7 is
// dropped.
TEST(AssignmentTarget, AddToChainKeepsSevenStepsAndCountsOn) {
  Target t = target({});
  for (std::uint32_t i = 0; i < 8; ++i)
    t.add_to_chain(MEMBER, i);
  EXPECT_EQ(t.chain_len, 8);
  const std::vector<int> want = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
  EXPECT_EQ(std::vector<int>(t.chain, t.chain + 7), want);
}

// A row with both expectations false means the two targets are equivalent under operator<.
struct OrderCase {
  Target a;
  Target b;
  bool a_first;
  bool b_first;
};

// The long targets share the same seven stored steps. eight adds a member (length 8), nine adds
// two array steps (length 9), and other_eight adds a swizzle (length 8) that is never stored.
std::vector<OrderCase> order_cases() {
  const std::initializer_list<Step> seven = {{MEMBER, 0}, {MEMBER, 1}, {MEMBER, 2}, {MEMBER, 3},
                                             {MEMBER, 4}, {MEMBER, 5}, {MEMBER, 6}};
  Target eight = target(seven), nine = target(seven);
  eight.add_to_chain(MEMBER, 7);
  nine.add_to_chain(ARRAY, 1);
  nine.add_to_chain(ARRAY, 2);
  Target other_eight = target(seven);
  other_eight.add_to_chain(SWIZZLE, 3);
  // Member 1 (0x41) sorts before member 2 (0x42). A chain sorts before any chain it is a prefix
  // of, the empty chain included, and identical chains give false both ways.
  return {
      {target({{MEMBER, 1}}), target({{MEMBER, 2}}), true, false},
      // Bytes compare unsigned: a member step (0x4_) before a swizzle (0x8_).
      {target({{MEMBER, 5}}), target({{SWIZZLE, 1}}), true, false},
      {target({{MEMBER, 1}}), target({{MEMBER, 1}, {ARRAY, 0}}), true, false},
      {target({}), target({{ARRAY, 3}}), true, false},
      {target({{ARRAY, 3}}), target({{ARRAY, 3}}), false, false},
      // Agreeing on the seven stored steps: the shorter first; equal lengths are equivalent.
      {eight, nine, true, false},
      {eight, other_eight, false, false},
      // Declarations order by address before any step.
      {target({{MEMBER, 9}}, &declarations[0]), target({{MEMBER, 1}}, &declarations[1]), true, false},
  };
}

TEST(AssignmentTarget, OrdersByDeclarationThenStepsThenLength) {
  int row = 0;
  for (const auto &c : order_cases()) {
    // Testing both directions also checks that no pair reports each side as first.
    EXPECT_EQ(c.a < c.b, c.a_first) << "row " << row;
    EXPECT_EQ(c.b < c.a, c.b_first) << "row " << row;
    ++row;
  }
}

struct OverlapCase {
  Target a;
  Target b;
  bool overlap;
};

// eighth_one and eighth_two differ only in their eighth step, which the chain does not keep.
std::vector<OverlapCase> overlap_cases() {
  const std::initializer_list<Step> seven = {{MEMBER, 0}, {MEMBER, 0}, {MEMBER, 0}, {MEMBER, 0},
                                             {MEMBER, 0}, {MEMBER, 0}, {MEMBER, 0}};
  Target eighth_one = target(seven), eighth_two = target(seven);
  eighth_one.add_to_chain(MEMBER, 1);
  eighth_two.add_to_chain(MEMBER, 2);
  // Member index 63 (unknown) overlaps any member, and array 63 overlaps any array. A member and
  // an array step with equal indices do not overlap. Swizzle masks overlap when they share a bit:
  // 0x03 and 0x0C share none, 0x03 and 0x06 share 0x02. Mask 0x05 overlaps array index 2 but not
  // index 1. Different declarations never overlap, even with empty chains.
  return {
      {target({{MEMBER, 1}}), target({{MEMBER, 2}}), false},
      {target({{MEMBER, 1}}), target({{MEMBER, 1}}), true},
      {target({{MEMBER, 63}}), target({{MEMBER, 5}}), true},
      {target({{MEMBER, 2}}), target({{ARRAY, 2}}), false},
      {target({{MEMBER, 63}}), target({{ARRAY, 63}}), false},
      {target({{ARRAY, 1}}), target({{ARRAY, 63}}), true},
      {target({{SWIZZLE, 0x03}}), target({{SWIZZLE, 0x0C}}), false},
      {target({{SWIZZLE, 0x03}}), target({{SWIZZLE, 0x06}}), true},
      {target({{SWIZZLE, 0x05}}), target({{ARRAY, 2}}), true},
      {target({{SWIZZLE, 0x05}}), target({{ARRAY, 1}}), false},
      {target({{ARRAY, 1}}), target({{SWIZZLE, 0x05}}), false},
      {target({{SWIZZLE, 0x01}}), target({{ARRAY, 63}}), true},
      {target({{SWIZZLE, 0x01}}), target({{ARRAY, 4}}), true},
      {target({{SWIZZLE, 0x01}}), target({{MEMBER, 3}}), true},
      // An empty chain or a prefix reaches all that lies below it.
      {target({}), target({{MEMBER, 3}, {SWIZZLE, 1}}), true},
      {target({{MEMBER, 3}}), target({{MEMBER, 3}, {SWIZZLE, 1}}), true},
      {target({{MEMBER, 3}, {SWIZZLE, 1}}), target({{MEMBER, 4}}), false},
      {target({{ARRAY, 0}, {SWIZZLE, 0x02}}), target({{ARRAY, 0}, {SWIZZLE, 0x01}}), false},
      // Steps past the seventh are not stored and may overlap.
      {eighth_one, eighth_two, true},
      {target({}, &declarations[0]), target({}, &declarations[1]), false},
  };
}

TEST(AssignmentTarget, OverlapFollowsTheStepKinds) {
  int row = 0;
  for (const auto &c : overlap_cases()) {
    EXPECT_EQ(targets_overlap(c.a, c.b), c.overlap) << "row " << row;
    EXPECT_EQ(targets_overlap(c.b, c.a), c.overlap) << "row " << row << " swapped";
    ++row;
  }
}

}  // namespace

}  // namespace assignment_target_test
}  // namespace
