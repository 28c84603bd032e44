// SPIR-V modules: what their reflection reads from fixtures made by glslangValidator and
// spirv-as, and how malformed code is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "gl/core/data_type.h"
#include "gl/core/spirv_module.h"
#include "io/memory.h"
#include "tests/gl/core/spirv_helpers.h"

namespace {
namespace spirv_module_test {

using namespace Qel::GL;
using QelTest::load_fixture;
using QelTest::load_words;

namespace {

// Finds a structure by name in the module's reflection and records a failure carrying the name
// when it is absent. The reference points into the module's own structure list, so it stays valid
// only while the module lives.
const SpirVModule::Structure &structure_named(const SpirVModule &module, const std::string &name) {
  const auto &structures = module.get_structures();
  auto found = std::find_if(structures.begin(), structures.end(), [&](const auto &s) { return s.name == name; });
  EXPECT_NE(found, structures.end()) << name;
  return *found;
}

// Collects the blocks that carry a specialization condition, in the order the module lists them.
// The pointers point into the module's block list and last only as long as the module does.
std::vector<const SpirVModule::InstructionBlock *> guarded_blocks(const SpirVModule &module) {
  std::vector<const SpirVModule::InstructionBlock *> guarded;
  for (const SpirVModule::InstructionBlock &block : module.get_blocks())
    if (block.condition)
      guarded.push_back(&block);
  return guarded;
}

TEST(SpirVModule, StructureSizeFollowsTheLastMember) {
  auto module = load_fixture("layout");
  // vec4 colours[3] at 16, stride 16: 16 + 2 × 16 + 16 = 64.
  EXPECT_EQ(structure_named(*module, "Lights").size, 64U);
  // float metal at 20: 24, rounded up to 32.
  EXPECT_EQ(structure_named(*module, "Surface").size, 32U);
  // Colours is the second member of Lights. Its type is the element type, while the count and
  // stride are kept apart in array_size and array_stride, so the array spans 3 × 16 = 48 bytes
  // from offset 16.
  const SpirVModule::StructMember &colours = structure_named(*module, "Lights").members.at(1);
  EXPECT_EQ(colours.name, "colours");
  EXPECT_EQ(colours.offset, 16U);
  EXPECT_EQ(colours.array_size, 3U);
  EXPECT_EQ(colours.array_stride, 16U);
  EXPECT_EQ(colours.type, static_cast<std::uint32_t>(FLOAT_VEC4));
}

TEST(SpirVModule, SameBlockInTwoStagesIsOneVariable) {
  // The fixture declares the same uniform block in two stages. Reflection must merge them into one
  // Variable that each entry point references, so the pointer search at the end checks identity,
  // not equal names.
  auto module = load_fixture("shared_block");
  std::vector<const SpirVModule::Variable *> uniforms;
  for (const SpirVModule::Variable &v : module->get_variables())
    if (v.storage_class == 2)
      uniforms.push_back(&v);
  ASSERT_EQ(uniforms.size(), 1U);
  EXPECT_EQ(uniforms[0]->name, "scene_v");
  EXPECT_EQ(uniforms[0]->binding, 2);
  ASSERT_NE(uniforms[0]->structure, nullptr);
  EXPECT_EQ(uniforms[0]->structure->name, "Scene");
  ASSERT_EQ(module->get_entry_points().size(), 2U);
  for (const SpirVModule::EntryPoint &entry : module->get_entry_points()) {
    const auto &globals = entry.globals;
    EXPECT_NE(std::find(globals.begin(), globals.end(), uniforms[0]), globals.end()) << entry.stage;
  }
}

TEST(SpirVModule, ReadsVariablesConstantsAndGuards) {
  auto module = load_fixture("normal_map");
  ASSERT_EQ(module->get_entry_points().size(), 1U);
  EXPECT_EQ(module->get_entry_points()[0].name, "main");
  // Stage 4 is SPIR-V's Fragment execution model.
  EXPECT_EQ(module->get_entry_points()[0].stage, 4U);
  const auto &variables = module->get_variables();
  auto texture = std::find_if(variables.begin(), variables.end(), [](const auto &v) { return v.name == "normal_map"; });
  ASSERT_NE(texture, variables.end());
  EXPECT_EQ(texture->type, static_cast<std::uint32_t>(SAMPLER_2D));
  // Samplers live in UniformConstant storage, class 0.
  EXPECT_EQ(texture->storage_class, 0U);
  EXPECT_EQ(texture->binding, 0);
  ASSERT_EQ(module->get_spec_constants().size(), 1U);
  const SpirVModule::Constant &constant = module->get_spec_constants()[0];
  EXPECT_EQ(constant.name, "use_normal_map");
  EXPECT_EQ(constant.constant_id, 1);
  EXPECT_EQ(constant.type, static_cast<std::uint32_t>(BOOL));
  // The constant's declared default is false, stored as 0.
  EXPECT_EQ(constant.value, 0U);

  EXPECT_TRUE(module->is_specializable());
  auto guarded = guarded_blocks(*module);
  ASSERT_EQ(guarded.size(), 2U);
  // One guarded block is entered when the constant is true and the other when it is false, so
  // exactly one of the two is negated.
  EXPECT_NE(guarded[0]->negate_condition, guarded[1]->negate_condition);
  // Both guards point at the very record in get_spec_constants, so the comparison is by address.
  for (const auto *block : guarded)
    EXPECT_EQ(block->condition, &constant);
  // The texture is read in the block entered when the constant is true.
  const auto *sampling = guarded[0]->negate_condition ? guarded[1] : guarded[0];
  const auto &accessed = sampling->accessed_variables;
  EXPECT_NE(std::find(accessed.begin(), accessed.end(), &*texture), accessed.end());
}

TEST(SpirVModule, BranchAndSpecIdZeroLeaveBlocksUnguarded) {
  auto module = load_fixture("tint");
  // Only the "then" block of use_tint: its merge block is also reached by an OpBranch,
  // and use_zero has SpecId 0.
  auto guarded = guarded_blocks(*module);
  ASSERT_EQ(guarded.size(), 1U);
  EXPECT_EQ(guarded[0]->condition->name, "use_tint");
  EXPECT_FALSE(guarded[0]->negate_condition);
  // All three spec constants are still reflected, though only use_tint guards a block.
  EXPECT_EQ(module->get_spec_constants().size(), 3U);
}

// The same records, compared field by field.
void expect_same_reflection(const SpirVModule &a, const SpirVModule &b) {
  // Records are compared by position, so both modules must list them in the same order. Pointer
  // fields are compared only through counts or null-ness, since each module points into its own
  // records.
  ASSERT_EQ(a.get_variables().size(), b.get_variables().size());
  for (std::size_t i = 0; i < a.get_variables().size(); ++i) {
    const auto &x = a.get_variables()[i], &y = b.get_variables()[i];
    EXPECT_EQ(std::tie(x.name, x.id, x.type, x.storage_class, x.location, x.binding, x.descriptor_set),
              std::tie(y.name, y.id, y.type, y.storage_class, y.location, y.binding, y.descriptor_set));
  }
  ASSERT_EQ(a.get_entry_points().size(), b.get_entry_points().size());
  for (std::size_t i = 0; i < a.get_entry_points().size(); ++i) {
    EXPECT_EQ(a.get_entry_points()[i].name, b.get_entry_points()[i].name);
    EXPECT_EQ(a.get_entry_points()[i].globals.size(), b.get_entry_points()[i].globals.size());
  }
  ASSERT_EQ(a.get_spec_constants().size(), b.get_spec_constants().size());
  // Only the first spec constant's name is compared; normal_map declares exactly one.
  EXPECT_EQ(a.get_spec_constants()[0].name, b.get_spec_constants()[0].name);
  ASSERT_EQ(a.get_blocks().size(), b.get_blocks().size());
  for (std::size_t i = 0; i < a.get_blocks().size(); ++i) {
    EXPECT_EQ(a.get_blocks()[i].id, b.get_blocks()[i].id);
    // Only whether a block is guarded is compared, because each guard points into its own module.
    EXPECT_EQ(a.get_blocks()[i].condition != nullptr, b.get_blocks()[i].condition != nullptr);
    EXPECT_EQ(a.get_blocks()[i].successors.size(), b.get_blocks()[i].successors.size());
  }
}

TEST(SpirVModule, ByteSwappedCodeReflectsAlike) {
  auto module = load_fixture("normal_map");
  // Each word's four bytes are reversed, so the magic 0x07230203 becomes 0x03022307. The loader
  // must recognise the reversed magic and swap every word back.
  std::vector<std::uint32_t> swapped = module->get_code();
  for (std::uint32_t &w : swapped)
    w = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
  auto copy = load_words(swapped);
  // The code kept is back in host order, equal to the original word for word.
  EXPECT_EQ(copy->get_code(), module->get_code());
  expect_same_reflection(*module, *copy);
}

TEST(SpirVModule, BytesAfterTheLastWordAreDropped) {
  auto module = load_fixture("normal_map");
  // One to three trailing bytes never make a whole word, so the loader must discard them rather
  // than pad them or fail.
  for (std::size_t extra = 1; extra <= 3; ++extra) {
    // The words are turned back into bytes in host order, 4 bytes per word.
    std::string bytes(reinterpret_cast<const char *>(module->get_code().data()), module->get_code().size() * 4);
    bytes.append(extra, '\x55');
    SpirVModule copy;
    Qel::IO::Memory input(bytes.data(), bytes.size());
    copy.load_code(input);
    EXPECT_EQ(copy.get_code(), module->get_code()) << extra;
  }
}

// Hands out at most a few bytes a read, never a whole word's worth in step with the words.
class ShortReads: public Qel::IO::Memory {
public:
  using Qel::IO::Memory::Memory;

  // Cycles through the lengths 3, 1, 6, 2, 5 and 4093, each capped by size. The first five sum to
  // 17, so word boundaries fall inside reads and words arrive split across calls. A whole cycle is
  // 4110 bytes, which leaves 2 over a multiple of 4, so the next cycle starts misaligned too.
  std::size_t do_read(char *buffer, std::size_t size) override {
    static const std::size_t lengths[] = {3, 1, 6, 2, 5, 4093};
    const std::size_t length = lengths[reads++ % std::size(lengths)];
    return Qel::IO::Memory::do_read(buffer, std::min(size, length));
  }

private:
  // Number of reads so far, which picks the next length in the cycle.
  std::size_t reads = 0;
};

TEST(SpirVModule, WordsSpanningTwoReadsArriveWhole) {
  auto module = load_fixture("normal_map");
  std::string bytes(reinterpret_cast<const char *>(module->get_code().data()), module->get_code().size() * 4);
  // The two trailing bytes check that a partial word is still dropped when it arrives through
  // short reads.
  bytes.append(2, '\x55');
  SpirVModule copy;
  ShortReads input(bytes.data(), bytes.size());
  copy.load_code(input);
  EXPECT_EQ(copy.get_code(), module->get_code());
  expect_same_reflection(*module, copy);
}

// One refused input: the exact message expected from invalid_module and the words handed to
// load_code.
struct Malformed {
  const char *what;
  std::vector<std::uint32_t> words;
};

// Header: magic, version 1.0, generator 0, bound 8, schema 0.
constexpr std::uint32_t magic = 0x07230203;
// The header is five words, so the first instruction starts at word 5, the index the expected
// messages use.
const std::vector<std::uint32_t> header = {magic, 0x10000, 0, 8, 0};

// Puts the header in front, so the first given word becomes word 5.
std::vector<std::uint32_t> with_header(std::vector<std::uint32_t> words) {
  words.insert(words.begin(), header.begin(), header.end());
  return words;
}

class MalformedCode: public testing::TestWithParam<Malformed> { };

// Each case is loaded into a module that already holds normal_map. The load must throw
// invalid_module with exactly the expected text; a load that does not throw fails the case.
TEST_P(MalformedCode, IsRefusedAndKeepsTheReflection) {
  auto module = load_fixture("normal_map");
  std::vector<std::uint32_t> words = GetParam().words;
  Qel::IO::Memory input(reinterpret_cast<const char *>(words.data()), words.size() * 4);
  try {
    module->load_code(input);
    FAIL() << "no exception";
  } catch (const invalid_module &error) {
    EXPECT_STREQ(error.what(), GetParam().what);
  }
  // The stored code becomes the refused words. The reflection still describes the earlier
  // normal_map code: one entry point and one spec constant.
  EXPECT_EQ(module->get_code(), words);
  EXPECT_EQ(module->get_entry_points().size(), 1U);
  EXPECT_EQ(module->get_spec_constants().size(), 1U);
}

// OpName (5) of id 1 with "ab": 0x00006261. Member instructions: OpMemberName (6) and
// OpMemberDecorate (72) of structure 2 with "a" (0x61) or Offset (35); OpTypeFloat (22) 1
// of 32 bits and OpTypeStruct (30) 2 of one float take 3 words each. The first instruction
// is word 5; a member index must fit the structure's definition, whose words must fit
// what is left of the input.
INSTANTIATE_TEST_SUITE_P(
    SpirVModule, MalformedCode,
    testing::Values(Malformed{"Empty SPIR-V code", {}},
                    Malformed{"SPIR-V magic number not found", {0x12345678, 0x10000, 0, 8, 0}},
                    Malformed{"Truncated SPIR-V header", {magic, 0x10000, 0, 8}},
                    Malformed{"SPIR-V id bound too large", {magic, 0x10000, 0, 0x400001, 0}},
                    Malformed{"Truncated SPIR-V instruction", with_header({(4U << 16) | 5, 1, 0x6261})},
                    Malformed{"Unterminated SPIR-V string literal", with_header({(3U << 16) | 5, 1, 0x64636261})},
                    // OpLabel (248) 1, then OpTypeVoid (19) 2 or OpConstantTrue (41) of type 3.
                    Malformed{"SPIR-V type declared inside a function at word 7",
                              with_header({(2U << 16) | 248, 1, (2U << 16) | 19, 2})},
                    Malformed{"SPIR-V constant declared inside a function at word 7",
                              with_header({(2U << 16) | 248, 1, (3U << 16) | 41, 3, 2})},
                    Malformed{"SPIR-V instruction of zero words", with_header({0, (3U << 16) | 5, 1, 0x6261})},
                    Malformed{"SPIR-V id out of bound", with_header({(3U << 16) | 5, 8, 0x6261})},
                    Malformed{"SPIR-V member index 65534 out of range at word 5",
                              with_header({(4U << 16) | 72, 1, 0xFFFE, 35})},
                    Malformed{"SPIR-V structure id 8 out of bound at word 5", with_header({(4U << 16) | 6, 8, 0, 0x61})},
                    Malformed{"SPIR-V member index 1 out of range at word 11",
                              with_header({(3U << 16) | 22, 1, 32, (3U << 16) | 30, 2, 1, (5U << 16) | 72, 2, 1, 35, 0})},
                    Malformed{"SPIR-V member index 3 out of range at word 5",
                              with_header({(4U << 16) | 6, 2, 3, 0x61, (3U << 16) | 22, 1, 32, (3U << 16) | 30, 2, 1})},
                    Malformed{"SPIR-V member index 1 out of range at word 5",
                              with_header({(4U << 16) | 6, 2, 1, 0x61, (3U << 16) | 22, 1, 32})},
                    Malformed{"SPIR-V member index 0 of undefined structure 2 at word 5",
                              with_header({(4U << 16) | 6, 2, 0, 0x61, (3U << 16) | 22, 1, 32})}));

}  // namespace

}  // namespace spirv_module_test
}  // namespace
