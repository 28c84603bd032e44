/*
 * Reads a render-method definition into a RenderMethod, with a nested loader for each texture
 * slot. Each keyword either sets a field or reads a sub-block through its own loader. Shader,
 * material, sampler and texture names are resolved in the collection. Uniform values need an
 * explicitly named shader, because their store is made for that program. Once the statements are
 * read, finish calls update_material_shader if a material was given.
 */
#include "datafile/collection.h"
#include "datafile/loader_actions.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture.h"
#include "gl/materials/material.h"
#include "gl/materials/program_data.h"
#include "gl/materials/render_method.h"

#include <stdexcept>

namespace Qel::GL {

RenderMethod::Loader::Loader(RenderMethod &method, DataFile::Collection *collection)
    : CollectionObjectLoader<RenderMethod>(method, collection) {
  set_actions(shared_actions<Loader>());
}

RenderMethod::Loader::Loader(RenderMethod &method, DataFile::Collection &collection) : Loader(method, &collection) {}

void RenderMethod::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  // A keyword may be registered more than once. Here the form with no arguments reads a blend
  // block, and the two-factor form sets the factors directly.
  add_keyword("blend", new LoaderFunc0<L>(&L::blend_block));
  add_keyword("blend", new LoaderFuncN<L, BlendFactor, BlendFactor>(&L::blend_factors));
  add_keyword("face_cull", new LoaderFunc1<L, CullMode>(&L::face_cull));
  add_keyword("shader", new LoaderFunc1<L, const std::string &>(&L::shader));
  add_keyword("image_based_lighting", new LoaderFunc1<L, bool>(&L::image_based_lighting));
  add_keyword("instancing", new LoaderFunc1<L, bool>(&L::instancing));
  // A "material" with no argument reads an inline block; one with a name refers to a stored
  // material.
  add_keyword("material", new LoaderFunc0<L>(&L::material_inline));
  add_keyword("material", new LoaderFunc1<L, const std::string &>(&L::material));
  add_keyword("material_slot", new LoaderFunc1<L, const std::string &>(&L::material_slot));
  add_keyword("receive_shadows", new LoaderFunc1<L, bool>(&L::receive_shadows));
  add_keyword("texture", new LoaderFunc1<L, const std::string &>(&L::texture));
  add_keyword("uniforms", new LoaderFunc0<L>(&L::uniforms));
  // With one name, the slot and the uniform share that name; with two, the uniform comes first and
  // the slot second.
  add_keyword("uniform_slot", new LoaderFunc1<L, const std::string &>(&L::uniform_slot));
  add_keyword("uniform_slot", new LoaderFuncN<L, const std::string &, const std::string &>(&L::uniform_slot2));
}

// Nothing is updated when the definition named no material.
void RenderMethod::Loader::finish() {
  if (obj.material)
    obj.update_material_shader();
}

void RenderMethod::Loader::blend_block() {
  Blend::Loader loader(obj.blend);
  load_sub(loader);
}

void RenderMethod::Loader::blend_factors(BlendFactor src, BlendFactor dst) { obj.blend = Blend(src, dst); }

void RenderMethod::Loader::face_cull(CullMode cull) { obj.face_cull = cull; }

void RenderMethod::Loader::shader(const std::string &name) {
  const Program &program = get_collection().get<Program>(name);
  obj.shader_program = &program;
  // Clearing program_from_material marks the program as explicit, which uniforms requires before
  // it accepts values.
  obj.program_from_material = false;
  obj.retie_shader_data();
}

void RenderMethod::Loader::image_based_lighting(bool ibl) { obj.image_based_lighting = ibl; }

void RenderMethod::Loader::instancing(bool on) { obj.instancing = on; }

void RenderMethod::Loader::receive_shadows(bool receive) { obj.receive_shadows = receive; }

// The block is stored in the collection under the base name plus ".mat" and then fetched back, so
// the method points at the collection's object. For example, base "rock" gives "rock.mat".
void RenderMethod::Loader::material_inline() {
  DataFile::Collection &collection = get_collection();
  Material::GenericLoader loader(collection);
  load_sub(loader);
  const std::string name = inline_base_name + ".mat";
  loader.store_object(collection, name);
  obj.material = &collection.get<Material>(name);
  obj.set_material_textures();
}

void RenderMethod::Loader::material(const std::string &name) {
  obj.material = &get_collection().get<Material>(name);
  obj.set_material_textures();
}

void RenderMethod::Loader::material_slot(const std::string &name) { obj.material_slot = name; }

// The slot is found or created by the tag of the statement's name. The name is also handed on so
// that a bare "slot" can reuse it.
void RenderMethod::Loader::texture(const std::string &name) {
  TextureSlot &slot = obj.get_slot(Tag(name));
  TextureSlot::Loader loader(slot, name, coll);
  load_sub(loader);
}

// There are three cases. With no store yet, a new one is made for the program. With a store held
// elsewhere too, its values are copied into a new store. Otherwise the values are read into the
// existing store.
void RenderMethod::Loader::uniforms() {
  if (!obj.shader_program || obj.program_from_material)
    throw std::runtime_error("Shader is required for uniforms");
  if (!obj.shader_data) {
    obj.shader_data.reset(new ProgramData(obj.shader_program));
  } else if (obj.shader_data.use_count() > 1) {
    // Shared with the method this one was copied from, which keeps its values.
    RefPtr<ProgramData> own(new ProgramData);
    own->copy_uniforms(*obj.shader_data);
    obj.shader_data = std::move(own);
  }
  ProgramData::Loader loader(*obj.shader_data);
  load_sub(loader);
}

// uniform_slots is keyed by the slot tag and holds the uniform tag to write.
void RenderMethod::Loader::uniform_slot(const std::string &name) { obj.uniform_slots[Tag(name)] = Tag(name); }

void RenderMethod::Loader::uniform_slot2(const std::string &uniform, const std::string &slot) {
  // Example: uniform "tint_color" with slot "tint" stores Tag("tint") → Tag("tint_color"), so a
  // value named "tint" lands on "tint_color".
  obj.uniform_slots[Tag(slot)] = Tag(uniform);
}

// statement_name keeps the texture statement's name for the bare "slot" keyword.
RenderMethod::TextureSlot::Loader::Loader(TextureSlot &slot, const std::string &name, DataFile::Collection *collection)
    : CollectionObjectLoader<TextureSlot>(slot, collection), statement_name(name) {
  set_actions(shared_actions<Loader>());
}

void RenderMethod::TextureSlot::Loader::init_actions() {
  using namespace DataFile;
  using L = Loader;
  add_keyword("sampler", new LoaderFunc1<L, const std::string &>(&L::sampler));
  add_keyword("slot", new LoaderFunc0<L>(&L::slot));
  add_keyword("slot", new LoaderFunc1<L, const std::string &>(&L::slot_named));
  add_keyword("texture", new LoaderFunc1<L, const std::string &>(&L::texture));
}

void RenderMethod::TextureSlot::Loader::sampler(const std::string &name) {
  obj.sampler = &get_collection().get<Sampler>(name);
}

// Example: texture "diffuse" { slot; } gives slot_name "diffuse".
void RenderMethod::TextureSlot::Loader::slot() { obj.slot_name = statement_name; }

void RenderMethod::TextureSlot::Loader::slot_named(const std::string &name) { obj.slot_name = name; }

void RenderMethod::TextureSlot::Loader::texture(const std::string &name) {
  obj.texture = &get_collection().get<Texture>(name);
}

}  // namespace Qel::GL
