// The reflection's orderings and hashes on tables built by hand, against values computed
// by tests/gl/core/layout_hash_reference.py.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gl/core/program_reflection.h"

namespace {
namespace program_reflection_test {

using namespace Qel::GL;

namespace {

// Builds a uniform record whose tag is hashed from its name. The block pointer, strides and
// binding keep their defaults for the caller to set.
ProgramReflection::UniformInfo uniform(const std::string &name, std::int32_t location, DataType type,
                                       std::uint32_t array_size = 1) {
  ProgramReflection::UniformInfo u;
  u.name = name;
  u.tag = Tag(name);
  u.location = location;
  u.type = type;
  u.array_size = array_size;
  return u;
}

// The block's uniforms list starts empty; complete fills it.
ProgramReflection::UniformBlockInfo block(const std::string &name, std::int32_t bind_point, std::uint32_t data_size) {
  ProgramReflection::UniformBlockInfo b;
  b.name = name;
  b.tag = Tag(name);
  b.bind_point = bind_point;
  b.data_size = data_size;
  return b;
}

// Blocks and uniforms as the back end leaves them: sorted by tag, the pointers set, each
// block's uniforms sorted and hashed, then the program's hash and used bindings.
void complete(ProgramReflection &refl, const std::vector<std::vector<std::size_t>> &members) {
  // members[b] lists indexes into refl.uniforms for block b, so it needs one entry per block, in
  // block order. The pointers taken here stay valid only while neither vector is resized, so both
  // tables must be final before this runs.
  for (std::size_t b = 0; b < refl.uniform_blocks.size(); ++b) {
    for (std::size_t u : members[b]) {
      refl.uniform_blocks[b].uniforms.push_back(&refl.uniforms[u]);
      refl.uniforms[u].block = &refl.uniform_blocks[b];
    }
    // Each block is sorted and hashed before the program-wide hash and the binding list are built
    // from all blocks.
    refl.uniform_blocks[b].sort_uniforms();
    refl.uniform_blocks[b].update_layout_hash();
  }
  refl.update_layout_hash();
  refl.collect_used_bindings();
}

// These strides are varied between two builds to show that the hashes ignore them.
struct Strides {
  std::uint32_t matrix_stride, array_stride;
};

// Tag order (Python's FNV-1a): blocks "" 0, Particles 3134466500, Scene 3365615795;
// uniforms basis 355801965, tint 1547034252, weights 3067738110.
ProgramReflection scene_reflection(Strides strides, std::int32_t storage_bind_point) {
  ProgramReflection refl;
  // basis, at offset 0, and weights, at 48 with four elements, go into Scene. tint, at location 0,
  // goes into the default block.
  refl.uniforms = {uniform("basis", 0, FLOAT_MAT3), uniform("tint", 0, FLOAT_VEC4), uniform("weights", 48, FLOAT, 4)};
  refl.uniforms[0].matrix_stride = strides.matrix_stride;
  refl.uniforms[2].array_stride = strides.array_stride;
  refl.uniform_blocks = {block("", -1, 0), block("Scene", 3, 112)};
  // Scene's members listed against their offset order, for the sort to put right.
  std::vector<std::vector<std::size_t>> members = {{1}, {2, 0}};
  // A negative bind point means no storage block. Otherwise Particles goes in at index 1 with no
  // members, since its tag places it between the default block and Scene.
  if (storage_bind_point >= 0) {
    refl.uniform_blocks.insert(refl.uniform_blocks.begin() + 1, block("Particles", storage_bind_point, 0));
    members.insert(members.begin() + 1, std::vector<std::size_t>{});
  }
  complete(refl, members);
  return refl;
}

TEST(ProgramReflection, TagsFollowFnv1a) {
  const std::pair<const char *, std::uint32_t> cases[] = {
    {"", 0u}, {"Scene", 3365615795u}, {"Particles", 3134466500u}, {"tint", 1547034252u},
  };
  for (const auto &[name, id] : cases)
    EXPECT_EQ(Tag(name).id, id) << name;
}

TEST(ProgramReflection, BlockUniformsAreSortedByOffset) {
  const ProgramReflection refl = scene_reflection({16, 16}, -1);
  const ProgramReflection::UniformBlockInfo &scene = refl.uniform_blocks[1];
  ASSERT_EQ(scene.uniforms.size(), 2u);
  // basis (offset 0) comes first even though members listed weights first.
  EXPECT_EQ(scene.uniforms[0]->name, "basis");
  EXPECT_EQ(scene.uniforms[1]->name, "weights");
}

TEST(ProgramReflection, LayoutHashesLeaveStridesOut) {
  // Strides of 16 and 16 against 12 and 4 give equal hashes for Scene and for the program, so the
  // strides take no part in them.
  const ProgramReflection std140 = scene_reflection({16, 16}, -1);
  const ProgramReflection packed = scene_reflection({12, 4}, -1);
  EXPECT_EQ(std140.uniform_blocks[0].layout_hash, 0x63575b01u);
  EXPECT_EQ(std140.uniform_blocks[1].layout_hash, 0xb6fe1081u);
  EXPECT_EQ(std140.layout_hash, 0x43591c43u);
  EXPECT_EQ(packed.uniform_blocks[1].layout_hash, 0xb6fe1081u);
  EXPECT_EQ(packed.layout_hash, 0x43591c43u);
}

TEST(ProgramReflection, AStorageBlockCountsButItsBindPointDoesNot) {
  // Bind points 1 and 5 give one hash, which still differs from the 0x43591c43 of the same scene
  // without Particles.
  EXPECT_EQ(scene_reflection({16, 16}, 1).layout_hash, 0xa6b60f56u);
  EXPECT_EQ(scene_reflection({16, 16}, 5).layout_hash, 0xa6b60f56u);
}

TEST(ProgramReflection, UsedBindingsMarkTextureUnitsAndKeepDuplicates) {
  ProgramReflection refl;
  refl.uniforms = {uniform("albedo", 0, SAMPLER_2D), uniform("shadow", 1, SAMPLER_2D), uniform("unbound", 2, SAMPLER_2D),
                   uniform("level", 3, FLOAT)};
  // albedo and shadow share unit 3 and both appear as 0x1000003 in the result. unbound keeps its
  // default binding and adds nothing.
  refl.uniforms[0].binding = 3;
  refl.uniforms[1].binding = 3;
  refl.uniforms[3].binding = 5;  // no texture: not a unit
  // Push's bind point of -2 sorts ahead of the default block's -1.
  refl.uniform_blocks = {block("", -1, 0), block("Scene", 3, 112), block("Push", -2, 16)};
  complete(refl, {{0, 1, 2, 3}, {}, {}});
  EXPECT_EQ(refl.used_bindings, (std::vector<std::int32_t>{-2, -1, 3, 0x1000003, 0x1000003}));
}

}  // namespace

}  // namespace program_reflection_test
}  // namespace
