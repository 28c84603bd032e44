// SPIR-V specialization: what the copy keeps and drops for given values; every copy must
// pass spirv-val.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl/core/spirv_module.h"
#include "tests/gl/core/spirv_helpers.h"

namespace {
namespace spirv_specialize_test {

using namespace Qel::GL;
using QelTest::disassemble;
using QelTest::load_fixture;
using QelTest::validation_errors;

namespace {

// Loads a fixture and specializes it with the given values. It records a failure naming the
// fixture if validation reports anything for the copy, and returns only the copy.
std::unique_ptr<SpirVModule> specialized(const std::string &fixture, const SpirVModule::SpecializationValues &values) {
  auto module = load_fixture(fixture);
  auto copy = module->specialize(values);
  EXPECT_EQ(validation_errors(*copy), "") << fixture;
  return copy;
}

// Whether the module's reflection still lists a variable of that name.
bool has_variable(const SpirVModule &module, const std::string &name) {
  const auto &variables = module.get_variables();
  return std::any_of(variables.begin(), variables.end(), [&](const auto &v) { return v.name == name; });
}

// Names of the interface variables the entry point lists, in its order.
std::vector<std::string> interface_names(const SpirVModule::EntryPoint &entry) {
  std::vector<std::string> names;
  for (const SpirVModule::Variable *v : entry.globals)
    names.push_back(v->name);
  return names;
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(SpirVSpecialize, FalseRemovesTheSamplingBlockAndBakesTheConstant) {
  auto copy = specialized("normal_map", {{"use_normal_map", 0}});
  std::string code = disassemble(*copy);
  EXPECT_FALSE(has_variable(*copy, "normal_map"));
  EXPECT_FALSE(contains(code, "%normal_map")) << code;
  EXPECT_FALSE(contains(code, "OpImageSampleImplicitLod")) << code;
  ASSERT_EQ(copy->get_entry_points().size(), 1U);
  // Only colour is left in the interface once the sampler is gone.
  EXPECT_EQ(interface_names(copy->get_entry_points()[0]), std::vector<std::string>{"colour"});
  // The spec constant becomes a plain constant holding the chosen value, so its SpecId and the
  // conditional branch it fed both disappear.
  EXPECT_TRUE(contains(code, "%use_normal_map = OpConstantFalse %bool")) << code;
  EXPECT_FALSE(contains(code, "SpecId")) << code;
  EXPECT_FALSE(contains(code, "OpBranchConditional")) << code;
  EXPECT_TRUE(copy->get_spec_constants().empty());
  EXPECT_FALSE(copy->is_specializable());
}

TEST(SpirVSpecialize, TrueRemovesTheElseBlockAndKeepsTheSpecId) {
  auto module = load_fixture("normal_map");
  auto copy = specialized("normal_map", {{"use_normal_map", 1}});
  std::string code = disassemble(*copy);
  EXPECT_TRUE(has_variable(*copy, "normal_map"));
  EXPECT_TRUE(contains(code, "OpImageSampleImplicitLod")) << code;
  EXPECT_TRUE(contains(code, "OpDecorate %use_normal_map SpecId 1")) << code;
  // With value 1 the constant stays a spec constant, keeping its SpecId and its false default.
  EXPECT_TRUE(contains(code, "%use_normal_map = OpSpecConstantFalse %bool")) << code;
  ASSERT_EQ(copy->get_spec_constants().size(), 1U);
  // The else block, entered only when the constant is false, is gone.
  const auto &blocks = module->get_blocks();
  auto otherwise = std::find_if(blocks.begin(), blocks.end(),
                                [](const auto &b) { return b.condition && b.negate_condition; });
  ASSERT_NE(otherwise, blocks.end());
  // Exactly the else block is gone from the copy's block list.
  EXPECT_EQ(copy->get_blocks().size(), blocks.size() - 1);
  for (const auto &block : copy->get_blocks())
    EXPECT_NE(block.id, otherwise->id);
}

TEST(SpirVSpecialize, SelectionWithoutElseBecomesABranchToTheMerge) {
  auto module = load_fixture("tint");
  auto copy = specialized("tint", {{"use_tint", 0}});
  std::string code = disassemble(*copy);
  EXPECT_FALSE(has_variable(*copy, "tint"));
  EXPECT_FALSE(contains(code, "OpBranchConditional %use_tint")) << code;
  EXPECT_TRUE(contains(code, "%use_tint = OpConstantFalse %bool")) << code;
  // Only the then-block is removed.
  EXPECT_EQ(copy->get_blocks().size(), module->get_blocks().size() - 1);
  // The first block now goes straight to the block the then-block went to.
  const SpirVModule::InstructionBlock &entry = copy->get_blocks().front();
  const auto &then_block = *std::find_if(module->get_blocks().begin(), module->get_blocks().end(),
                                         [](const auto &b) { return b.condition != nullptr; });
  ASSERT_EQ(entry.successors.size(), 1U);
  // The merge block was the then-block's sole successor; it is now the entry block's only
  // successor.
  EXPECT_EQ(entry.successors[0]->id, then_block.successors.at(0)->id);
}

TEST(SpirVSpecialize, BothTargetsKeptLeavesTheSelection) {
  auto copy = specialized("tint", {{"use_tint", 1}});
  std::string code = disassemble(*copy);
  // With use_tint true, both the then-block and the merge stay reachable, so the conditional
  // branch stays.
  EXPECT_TRUE(contains(code, "OpBranchConditional %use_tint")) << code;
  EXPECT_TRUE(has_variable(*copy, "tint"));
}

TEST(SpirVSpecialize, NonBooleanZeroKeepsItsSpecId) {
  // levels is an integer constant. Setting it to 0 neither bakes it nor drops its SpecId, unlike
  // the boolean use_tint.
  auto copy = specialized("tint", {{"levels", 0}, {"use_tint", 0}});
  std::string code = disassemble(*copy);
  EXPECT_TRUE(contains(code, "OpDecorate %levels SpecId 2")) << code;
  const auto &constants = copy->get_spec_constants();
  EXPECT_TRUE(std::any_of(constants.begin(), constants.end(), [](const auto &c) { return c.name == "levels"; }));
}

TEST(SpirVSpecialize, NoValuesUseTheConstantsOwnValues) {
  auto module = load_fixture("normal_map");
  auto copy = specialized("normal_map", {});
  // use_normal_map defaults to false: the sampling block goes, the constant stays.
  EXPECT_FALSE(has_variable(*copy, "normal_map"));
  EXPECT_EQ(copy->get_spec_constants().size(), 1U);
  // collect_reachable_blocks takes values keyed by constant id, and use_normal_map has SpecId 1.
  // The default, false, drops the sampling block and the value 1 drops the else block, so each
  // leaves one block out.
  auto reachable = module->collect_reachable_blocks({});
  EXPECT_EQ(reachable.size(), module->get_blocks().size() - 1);
  EXPECT_EQ(module->collect_reachable_blocks({{1, 1}}).size(), module->get_blocks().size() - 1);
}

TEST(SpirVSpecialize, PhiWithOneKeptParentBecomesACopy) {
  auto copy = specialized("phi", {{"use_bright", 0}});
  std::string code = disassemble(*copy);
  EXPECT_FALSE(contains(code, "OpPhi")) << code;
  // The phi's one remaining incoming value, 0.5, is carried over by OpCopyObject.
  EXPECT_TRUE(contains(code, "OpCopyObject %float %float_0_5")) << code;
}

TEST(SpirVSpecialize, EntryPointWithoutInterfaceLeftGoesWithItsModes) {
  // With use_colour false, the fragment entry point loses colour, its only interface variable, and
  // is removed along with its OriginUpperLeft mode. The compute entry point stays with local size
  // 2 × 3 × 4.
  auto copy = specialized("entry_points", {{"use_colour", 0}});
  std::string code = disassemble(*copy);
  ASSERT_EQ(copy->get_entry_points().size(), 1U);
  EXPECT_EQ(copy->get_entry_points()[0].name, "compute_main");
  EXPECT_EQ(copy->get_entry_points()[0].compute_local_size, (std::array<std::uint32_t, 3>{2, 3, 4}));
  EXPECT_FALSE(contains(code, "OriginUpperLeft")) << code;
  EXPECT_FALSE(contains(code, "%colour")) << code;
}

TEST(SpirVSpecialize, EntryPointWithoutAnyInterfaceStays) {
  // With use_colour true both entry points stay, including the compute one that never had an
  // interface variable.
  auto copy = specialized("entry_points", {{"use_colour", 1}});
  EXPECT_EQ(copy->get_entry_points().size(), 2U);
}

// A fixture, the boolean constant to set, and the variables that must follow the guarded block.
struct KeptVariables {
  const char *fixture;
  const char *constant;
  std::vector<std::string> variables;
};

class SpecializeKeepsVariables: public testing::TestWithParam<KeptVariables> { };

// Variables reached through nested access chains, OpCopyMemory, image texel pointers and
// atomics stay with the block that names them, and go with it.
TEST_P(SpecializeKeepsVariables, NamedByAKeptInstruction) {
  const KeptVariables &param = GetParam();
  // Value 1 keeps the guarded block and each named variable; value 0 removes both.
  auto kept = specialized(param.fixture, {{param.constant, 1}});
  auto removed = specialized(param.fixture, {{param.constant, 0}});
  for (const std::string &name : param.variables) {
    EXPECT_TRUE(has_variable(*kept, name)) << name;
    EXPECT_FALSE(has_variable(*removed, name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(SpirVSpecialize, SpecializeKeepsVariables,
                         testing::Values(KeptVariables{"indirect", "use_light", {"light", "source", "target"}},
                                         KeptVariables{"atomic", "use_count", {"counter", "hits"}}));

TEST(SpirVSpecialize, LoopsWhoseBodyOrExitIsRemovedStayValid) {
  for (int value : {0, 1}) {
    // Both values must yield a copy that passes validation and keeps its single entry point.
    auto copy = specialized("loop", {{"use_loop", value}});
    EXPECT_EQ(copy->get_entry_points().size(), 1U) << value;
  }
}

}  // namespace

}  // namespace spirv_specialize_test
}  // namespace
