/*
 * Keeps a render method's program, uniform values and texture slots consistent. An explicit
 * program pins the choice. Otherwise each change of material or feature flag asks the material for
 * a compatible program and re-ties the method's own values to it. Texture slots are found by tag
 * and appended on first use.
 */
#include "gl/materials/render_method.h"

#include "gl/materials/material.h"
#include "gl/materials/program_data.h"

#include <algorithm>

namespace Qel::GL {

RenderMethod::RenderMethod() = default;
RenderMethod::RenderMethod(const RenderMethod &other) = default;
RenderMethod &RenderMethod::operator=(const RenderMethod &other) = default;
RenderMethod::RenderMethod(RenderMethod &&other) noexcept = default;
RenderMethod &RenderMethod::operator=(RenderMethod &&other) noexcept = default;
RenderMethod::~RenderMethod() = default;

void RenderMethod::set_shader_program(const Program *program, const ProgramData *data) {
  shader_program = program;
  program_from_material = false;
  // A fresh set receives the values through copy_uniforms instead of sharing the caller's object.
  if (data) {
    RefPtr<ProgramData> copy(new ProgramData);
    copy->copy_uniforms(*data);
    shader_data = std::move(copy);
  } else {
    shader_data.reset();
  }
  // Runs after shader_data is set, so a null program falls back to the material and the values are
  // re-tied to that program.
  update_material_shader();
}

void RenderMethod::set_material(const Material *m) {
  material = m;
  // Program first, then textures; a slot keeps its sampler when the material gives none.
  update_material_shader();
  set_material_textures();
}

void RenderMethod::set_texture(Tag tag, const Texture *texture, const Sampler *sampler) {
  TextureSlot &slot = get_slot(tag);
  slot.texture = texture;
  if (sampler)
    slot.sampler = sampler;
}

const Texture *RenderMethod::get_texture(Tag tag) const {
  const TextureSlot *slot = find_slot(tag);
  return slot ? slot->texture : nullptr;
}

const Sampler *RenderMethod::get_sampler(Tag tag) const {
  const TextureSlot *slot = find_slot(tag);
  return slot ? slot->sampler : nullptr;
}

Tag RenderMethod::find_texture_slot(const std::string &slot_name) const {
  for (const TextureSlot &slot : textures)
    if (slot.slot_name == slot_name)
      return slot.tag;
  return Tag();
}

Tag RenderMethod::get_slotted_uniform_tag(Tag slot) const {
  auto i = uniform_slots.find(slot);
  return i == uniform_slots.end() ? Tag() : i->second;
}

void RenderMethod::set_receive_shadows(bool receive) {
  receive_shadows = receive;
  update_material_shader();
}

void RenderMethod::set_image_based_lighting(bool ibl) {
  image_based_lighting = ibl;
  update_material_shader();
}

void RenderMethod::update_material_shader() {
  // Nothing is derived without a material, and a program set through set_shader_program is never
  // replaced here.
  if (!material || (shader_program && !program_from_material))
    return;
  // Only the enabled features are passed, each with the value 1.
  Material::SpecializationValues extra;
  if (receive_shadows)
    extra["use_shadow_map"] = 1;
  if (image_based_lighting)
    extra["use_image_based_lighting"] = 1;
  if (instancing)
    extra["use_instancing"] = 1;
  shader_program = material->create_compatible_shader(extra);
  retie_shader_data();
  program_from_material = true;
}

void RenderMethod::retie_shader_data() {
  if (!shader_data)
    return;
  // Built for the shader_program that update_material_shader has just chosen.
  RefPtr<ProgramData> tied(new ProgramData(shader_program));
  // The method holds the new set even when a value does not fit the program, with the
  // values copied so far.
  RefPtr<ProgramData> old = std::exchange(shader_data, tied);
  tied->copy_uniforms(*old);
}

void RenderMethod::set_material_textures() {
  if (!material)
    return;
  // The material's tag list ends at the zero tag.
  for (const Tag *tag = material->get_texture_tags(); *tag != Tag(); ++tag)
    set_texture(*tag, material->get_texture(*tag), material->get_sampler(*tag));
}

RenderMethod::TextureSlot &RenderMethod::get_slot(Tag tag) {
  auto i = std::find_if(textures.begin(), textures.end(), [tag](const TextureSlot &s) { return s.tag == tag; });
  // An unknown tag appends a slot, and the returned reference stays valid only until the next
  // append.
  return i != textures.end() ? *i : textures.emplace_back(tag);
}

const RenderMethod::TextureSlot *RenderMethod::find_slot(Tag tag) const {
  for (const TextureSlot &slot : textures)
    if (slot.tag == tag)
      return &slot;
  return nullptr;
}

}  // namespace Qel::GL
