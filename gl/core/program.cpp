/*
 * Builds a program from a module and answers lookups against its reflection. add_stages resets the
 * tables and builds GLSL or SPIR-V stages, reading SPIR-V reflection from the module itself. It
 * then finalizes the uniforms, collects the used bindings and indexes the uniforms into parallel
 * tag and location arrays. Every lookup is a binary search over a table sorted by tag, name or
 * binding, so those tables must stay sorted after add_stages.
 */
#include "gl/core/program.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include "core/except.h"
#include "gl/backends/opengl/gl_enums.h"
#include "gl/core/module.h"
#include "gl/except.h"

namespace Qel::GL {

Program::Program(const Module &module, const SpecializationValues &values) {
  add_stages(module, values);
}

Program::Program(Program &&other) noexcept:
  OpenGLProgram(std::move(other)),
  reflection(std::move(other.reflection)),
  specialized_module(std::move(other.specialized_module)),
  uniform_tags(std::move(other.uniform_tags)),
  uniform_locations(std::move(other.uniform_locations))
{
  // A moved-from vector is valid but not surely empty, so the tables are cleared to leave the
  // other program with empty tables.
  other.reflection.clear();
  other.uniform_tags.clear();
  other.uniform_locations.clear();
}

Program::~Program() = default;

void Program::add_stages(const Module &module, const SpecializationValues &values) {
  if (has_stages())
    throw invalid_operation("Program::add_stages");
  reflection.clear();
  uniform_tags.clear();
  uniform_locations.clear();
  specialized_module.reset();
  if (module.get_format() == Module::GLSL) {
    add_glsl_stages(static_cast<const GlslModule &>(module), values);
  } else if (module.get_format() == Module::SPIRV) {
    const auto *spirv = &static_cast<const SpirVModule &>(module);
    // Only a specializable module is copied. The copy is kept in the member so that spirv stays
    // valid for the steps below and get_specialized_module can return it.
    if (spirv->is_specializable()) {
      specialized_module = spirv->specialize(values);
      spirv = specialized_module.get();
    }
    add_spirv_stages(*spirv, values);
    collect_uniforms(*spirv);
    collect_attributes(*spirv);
    collect_builtins(*spirv);
    // If several entry points have stage 5, the last one's local size is kept.
    for (const SpirVModule::EntryPoint &entry : spirv->get_entry_points())
      if (entry.stage == 5)
        reflection.compute_wg_size = entry.compute_local_size;
  } else {
    throw std::invalid_argument("Program::add_stages");
  }
  finalize_uniforms();
  reflection.collect_used_bindings();
  for (const ProgramReflection::UniformInfo &u : reflection.uniforms)
    require_type(u.type);
  for (const ProgramReflection::AttributeInfo &a : reflection.attributes)
    require_type(a.type);
  // Runs last so the tag and location arrays mirror the final uniform order; find_tag's binary
  // search needs that order to be sorted by tag.
  index_uniforms();
}

void Program::index_uniforms() {
  uniform_tags.reserve(reflection.uniforms.size());
  uniform_locations.reserve(reflection.uniforms.size());
  for (const ProgramReflection::UniformInfo &u : reflection.uniforms) {
    uniform_tags.push_back(u.tag);
    // Only uniforms of a block with a negative bind point, the default block, get a location. A
    // uniform in a block bound at 2 gets -1.
    uniform_locations.push_back(u.block && u.block->bind_point < 0 ? u.location : -1);
  }
}

const ProgramReflection::UniformInfo *Program::find_uniform(Tag tag) const {
  std::size_t i = find_tag(tag);
  // uniform_tags runs parallel to reflection.uniforms, so the index found in one serves the other.
  return i < uniform_tags.size() ? &reflection.uniforms[i] : nullptr;
}

const ProgramReflection::AttributeInfo *Program::find_attribute(const std::string &name) const {
  // Attributes must be sorted by name for this search.
  auto found = std::lower_bound(reflection.attributes.begin(), reflection.attributes.end(), name,
                                [](const ProgramReflection::AttributeInfo &a, const std::string &n) { return a.name < n; });
  if (found == reflection.attributes.end() || found->name != name)
    return nullptr;
  return &*found;
}

std::int32_t Program::get_uniform_block_binding(Tag tag) const {
  auto found = std::lower_bound(reflection.uniform_blocks.begin(), reflection.uniform_blocks.end(), tag,
                                [](const ProgramReflection::UniformBlockInfo &b, Tag t) { return b.tag < t; });
  if (found == reflection.uniform_blocks.end() || !(found->tag == tag))
    return -1;
  return found->bind_point;
}

std::int32_t Program::get_uniform_location(const std::string &name) const {
  if (!name.empty() && name.back() == ']')
    throw std::invalid_argument("Program::get_uniform_location");
  Tag tag(name);
  auto u = std::lower_bound(reflection.uniforms.begin(), reflection.uniforms.end(), tag,
                            [](const ProgramReflection::UniformInfo &info, Tag t) { return info.tag < t; });
  // Distinct names can share a tag, so the run of equal tags is walked and the full name decides.
  for (; u != reflection.uniforms.end() && u->tag == tag; ++u)
    if (u->name == name)
      return u->block && u->block->bind_point < 0 ? u->location : -1;
  return -1;
}

std::int32_t Program::get_uniform_binding(Tag tag) const {
  const ProgramReflection::UniformInfo *u = find_uniform(tag);
  return u ? u->binding : -1;
}

bool Program::uses_binding(std::int32_t binding) const {
  // Needs used_bindings sorted.
  return std::binary_search(reflection.used_bindings.begin(), reflection.used_bindings.end(), binding);
}

std::int32_t Program::get_attribute_location(const std::string &name) const {
  if (!name.empty() && name.back() == ']')
    throw std::invalid_argument("Program::get_attribute_location");
  const ProgramReflection::AttributeInfo *a = find_attribute(name);
  return a ? a->location : -1;
}

const ProgramReflection::UniformInfo &Program::get_uniform_info(Tag tag) const {
  const ProgramReflection::UniformInfo *u = find_uniform(tag);
  if (!u)
    throw key_error(tag);
  return *u;
}

const ProgramReflection::AttributeInfo &Program::get_attribute_info(const std::string &name) const {
  const ProgramReflection::AttributeInfo *a = find_attribute(name);
  if (!a)
    throw key_error(name);
  return *a;
}

}  // namespace Qel::GL
