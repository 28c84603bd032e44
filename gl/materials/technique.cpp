/*
 * Looks up, adds and retargets a technique's render methods, which are kept in a map by pass tag.
 * Each replace function walks every method and changes only those that declared a matching texture
 * slot, material slot or uniform slot. It returns whether any method was changed.
 */
#include "gl/materials/technique.h"

#include "core/except.h"
#include "gl/materials/program_data.h"

#include <vector>

namespace Qel::GL {

const RenderMethod &Technique::get_method(Tag tag) const {
  if (const RenderMethod *method = find_method(tag))
    return *method;
  throw key_error(tag);
}

RenderMethod &Technique::add_method(Tag tag) {
  // try_emplace constructs a method only when the tag is absent; an existing method is left
  // untouched and key_error is thrown.
  auto [i, added] = methods.try_emplace(tag);
  if (!added)
    throw key_error(tag);
  return i->second;
}

bool Technique::replace_texture(const std::string &slot_name, const Texture *texture) {
  bool found = false;
  for (auto &[tag, method] : methods) {
    Tag slot = method.find_texture_slot(slot_name);
    // A zero tag means this method has no slot of that name.
    if (slot == Tag())
      continue;
    method.set_texture(slot, texture);
    found = true;
  }
  return found;
}

bool Technique::replace_material(const std::string &slot_name, const Material *material) {
  bool found = false;
  for (auto &[tag, method] : methods) {
    const std::string &slot = method.get_material_slot_name();
    // An empty material slot name never matches, not even an empty slot_name.
    if (slot.empty() || slot != slot_name)
      continue;
    method.set_material(material);
    found = true;
  }
  return found;
}

bool Technique::replace_uniforms(const ProgramData &values) {
  const std::vector<Tag> tags = values.get_uniform_tags();
  bool stored = false;
  for (auto &[pass, method] : methods) {
    // The copy is started only at a method's first slotted value. It begins from the method's
    // current values, so uniforms that are not slotted keep their values.
    ProgramData *own = nullptr;
    ProgramData copy;
    for (Tag tag : tags) {
      Tag uniform = method.get_slotted_uniform_tag(tag);
      if (uniform == Tag())
        continue;
      if (!own) {
        if (const ProgramData *current = method.get_shader_data())
          copy.copy_uniforms(*current);
        own = &copy;
      }
      const ProgramData::TaggedUniform &value = *values.find_uniform(tag);
      own->uniform(uniform, static_cast<DataType>(value.type), value.array_size, values.get_data(value));
    }
    if (own) {
      // The method keeps its program and takes the new value set.
      method.set_shader_program(method.get_shader_program(), own);
      stored = true;
    }
  }
  return stored;
}

}  // namespace Qel::GL
