/*
 * Fills the program's reflection from a SPIR-V module: uniform blocks and their members, loose
 * uniforms, vertex inputs and the clip distance count. collect_uniforms puts every uniform into
 * one table and records each block's members by name. Names are used because the table grows and
 * is then sorted, which would move anything pointed to earlier. Once the table is sorted, names
 * become pointers by binary search on tags. Each uniform gets a pointer back to its block only
 * after the blocks themselves are sorted. Descriptor bindings are packed with the set above bit
 * 20.
 */
#include <algorithm>
#include <string>
#include "gl/core/program.h"

namespace Qel::GL {

namespace {

// Values of the SPIR-V storage classes used below.
enum StorageClass : std::uint32_t {
  UniformConstant = 0,
  Input = 1,
  Uniform = 2,
  Output = 3,
  PushConstant = 9,
  StorageBuffer = 12,
};

// The SPIR-V BuiltIn value for ClipDistance.
constexpr std::int32_t clip_distance = 3;

std::int32_t encode_binding(const SpirVModule::Variable &variable) {
  // Example: set 1, binding 3 gives 0x100003; an unbound variable gives -1.
  return variable.binding < 0 ? -1 : variable.binding | (variable.descriptor_set << 20);
}

bool by_tag(const ProgramReflection::UniformInfo &a, const ProgramReflection::UniformInfo &b) {
  return a.tag < b.tag;
}

}  // namespace

void Program::collect_uniforms(const SpirVModule &module) {
  std::vector<ProgramReflection::UniformBlockInfo> &blocks = reflection.uniform_blocks;
  // Each block's uniforms by name, until the uniform table is complete and sorted.
  std::vector<std::vector<std::string>> block_names(1);
  // Index 0 is the default block; it is removed at the end if no loose uniform joined it.
  blocks.emplace_back();
  auto count_set = [this](const SpirVModule::Variable &variable) {
    reflection.n_descriptor_sets =
        std::max(reflection.n_descriptor_sets, static_cast<std::uint32_t>(variable.descriptor_set) + 1);
  };

  for (const SpirVModule::Variable &variable : module.get_variables()) {
    std::uint32_t storage = variable.storage_class;
    if ((storage == Uniform || storage == PushConstant || storage == StorageBuffer) && variable.structure) {
      ProgramReflection::UniformBlockInfo &block = blocks.emplace_back();
      block.name = variable.structure->name;
      block.tag = Tag(block.name);
      if (storage == PushConstant) {
        block.data_size = variable.structure->size;
        block.bind_point = -2;
        reflection.push_constant_size = variable.structure->size;
      } else {
        if (storage == Uniform)
          block.data_size = variable.structure->size;
        // A storage buffer keeps data size 0, which marks it as a storage block and keeps its
        // members out of the uniform table below.
        block.bind_point = encode_binding(variable);
        count_set(variable);
      }
      std::vector<std::string> &names = block_names.emplace_back();
      // Every block gets a name list, even an empty one, so that block_names stays indexed like
      // blocks.
      if (block.bind_point < 0 || block.data_size)
        collect_block_uniforms(*variable.structure, variable.name.empty() ? std::string() : block.name + ".", 0,
                               names);
    } else if (storage == UniformConstant && (variable.location >= 0 || variable.binding >= 0)) {
      block_names.front().push_back(variable.name);
      ProgramReflection::UniformInfo &u = reflection.uniforms.emplace_back();
      u.name = variable.name;
      u.tag = Tag(u.name);
      u.location = variable.location;
      u.binding = encode_binding(variable);
      u.array_size = std::max(variable.array_size, 1U);
      u.type = static_cast<DataType>(variable.type);
      count_set(variable);
    }
  }
  std::stable_sort(reflection.uniforms.begin(), reflection.uniforms.end(), by_tag);
  if (block_names.front().empty()) {
    blocks.erase(blocks.begin());
    block_names.erase(block_names.begin());
  }

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (const std::string &name : block_names[i]) {
      ProgramReflection::UniformInfo key;
      key.tag = Tag(name);
      // Where several uniforms share a tag, the first one carrying it is taken.
      auto found = std::lower_bound(reflection.uniforms.begin(), reflection.uniforms.end(), key, by_tag);
      if (found != reflection.uniforms.end() && found->tag == key.tag)
        blocks[i].uniforms.push_back(&*found);
    }
    blocks[i].sort_uniforms();
    blocks[i].update_layout_hash();
  }
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const ProgramReflection::UniformBlockInfo &a, const ProgramReflection::UniformBlockInfo &b) {
                     return a.tag < b.tag;
                   });
  // Sorting moved the blocks, so back pointers are set only now; the index recovers a writable
  // element from the const pointer.
  for (const ProgramReflection::UniformBlockInfo &block : blocks)
    for (const ProgramReflection::UniformInfo *u : block.uniforms)
      reflection.uniforms[static_cast<std::size_t>(u - reflection.uniforms.data())].block = &block;
  reflection.update_layout_hash();
}

void Program::collect_block_uniforms(const SpirVModule::Structure &structure, const std::string &prefix,
                                     std::uint32_t base_offset, std::vector<std::string> &names) {
  for (const SpirVModule::StructMember &member : structure.members) {
    std::uint32_t offset = base_offset + member.offset;
    if (!member.structure) {
      names.push_back(prefix + member.name);
      ProgramReflection::UniformInfo &u = reflection.uniforms.emplace_back();
      u.name = names.back();
      u.tag = Tag(u.name);
      u.location = static_cast<std::int32_t>(offset);
      u.array_size = std::max(member.array_size, 1U);
      u.array_stride = member.array_stride;
      u.matrix_stride = member.matrix_stride;
      u.type = static_cast<DataType>(member.type);
    } else if (member.array_size) {
      // Each element of an array of structures gets its own prefix. A member "l" of two elements
      // at offset 16 with stride 32 expands to "l[0]." at 16 and "l[1]." at 48.
      for (std::uint32_t i = 0; i < member.array_size; ++i, offset += member.array_stride)
        collect_block_uniforms(*member.structure, prefix + member.name + "[" + std::to_string(i) + "].", offset,
                               names);
    } else {
      collect_block_uniforms(*member.structure, prefix + member.name + ".", offset, names);
    }
  }
}

void Program::collect_attributes(const SpirVModule &module) {
  for (const SpirVModule::EntryPoint &entry : module.get_entry_points()) {
    // Only the vertex stage's main function supplies attributes.
    if (entry.stage != 0 || entry.name != "main")
      continue;
    for (const SpirVModule::Variable *variable : entry.globals)
      if (variable->storage_class == Input)
        reflection.attributes.push_back(
            {variable->name, variable->location, std::max(variable->array_size, 1U), static_cast<DataType>(variable->type)});
  }
  // Sorted by name so that attributes can be found by binary search.
  std::sort(reflection.attributes.begin(), reflection.attributes.end(),
            [](const ProgramReflection::AttributeInfo &a, const ProgramReflection::AttributeInfo &b) {
              return a.name < b.name;
            });
}

void Program::collect_builtins(const SpirVModule &module) {
  for (const SpirVModule::Variable &variable : module.get_variables())
    if (variable.storage_class == Output && variable.structure)
      for (const SpirVModule::StructMember &member : variable.structure->members)
        if (member.builtin == clip_distance)
          reflection.n_clip_distances = member.array_size;
}

}  // namespace Qel::GL
