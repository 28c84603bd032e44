#ifndef QEL_GL_MATERIALS_RENDER_METHOD_H
#define QEL_GL_MATERIALS_RENDER_METHOD_H

#include "core/refptr.h"
#include "datafile/object_loader.h"
#include "gl/core/blend.h"
#include "gl/core/face_cull.h"
#include "gl/core/tag.h"

#include <map>
#include <string>
#include <vector>

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {

class Material;
class Program;
class ProgramData;
class Renderer;
class Sampler;
class Texture;

// How one render pass draws an object: the program with its uniform values, the textures
// bound to sampler uniforms, culling and blending. The program is named outright or
// derived from the material, with the method's own features (shadows, image-based
// lighting, instancing) added to the material's flags.
//
// Programs, materials, textures and samplers are borrowed from the resource collection.
// Copies share the uniform set until one of them changes values, which gives it its own.
class RenderMethod {
public:
  class Loader;

  // The texture and sampler bound to the sampler uniform whose name has the tag. The slot
  // name lets a technique inheriting the method replace the texture.
  struct TextureSlot {
    class Loader;

    Tag tag;
    std::string slot_name;
    const Texture *texture = nullptr;
    // Null: the renderer's default sampler.
    const Sampler *sampler = nullptr;

    explicit TextureSlot(Tag t) : tag(t) {}
  };

  RenderMethod();
  RenderMethod(const RenderMethod &other);
  RenderMethod &operator=(const RenderMethod &other);
  RenderMethod(RenderMethod &&other) noexcept;
  RenderMethod &operator=(RenderMethod &&other) noexcept;
  ~RenderMethod();

  // An explicit program, which material and feature changes leave alone; null hands the
  // choice back to the material. The method keeps a copy of the data (none without data).
  void set_shader_program(const Program *program, const ProgramData *data = nullptr);
  const Program *get_shader_program() const { return shader_program; }
  bool is_program_from_material() const { return program_from_material; }
  // Null when the method has no values of its own.
  const ProgramData *get_shader_data() const { return shader_data.get(); }

  // Derives the program from the material unless one was set explicitly, and binds the
  // material's textures.
  void set_material(const Material *material);
  const Material *get_material() const { return material; }
  const std::string &get_material_slot_name() const { return material_slot; }

  // Binds the texture in the tag's slot, adding the slot when it is new. A null sampler
  // keeps the slot's sampler.
  void set_texture(Tag tag, const Texture *texture, const Sampler *sampler = nullptr);
  // Null when no slot has the tag.
  const Texture *get_texture(Tag tag) const;
  const Sampler *get_sampler(Tag tag) const;
  const std::vector<TextureSlot> &get_texture_slots() const { return textures; }
  // The tag of the first slot with that slot name, the zero tag when none has it; the
  // empty name finds the first slot without one.
  Tag find_texture_slot(const std::string &slot_name) const;
  // The uniform a technique's value for the slot goes to; the zero tag when none.
  Tag get_slotted_uniform_tag(Tag slot) const;

  void set_face_cull(CullMode cull) { face_cull = cull; }
  CullMode get_face_cull() const { return face_cull; }
  void set_blend(const Blend &b) { blend = b; }
  const Blend &get_blend() const { return blend; }

  // The feature flags pick the material's program variant.
  void set_receive_shadows(bool receive);
  bool get_receive_shadows() const { return receive_shadows; }
  void set_image_based_lighting(bool ibl);
  bool get_image_based_lighting() const { return image_based_lighting; }
  bool get_instancing() const { return instancing; }

  // Textures, program with the method's values, the material's values, culling and blend.
  // The renderer keeps a pointer to this method's blend record.
  void apply(Renderer &renderer) const;

private:
  void update_material_shader();
  void set_material_textures();
  TextureSlot &get_slot(Tag tag);
  const TextureSlot *find_slot(Tag tag) const;
  // A set tied to the program holding the values of the current one, if there is one.
  void retie_shader_data();

  const Program *shader_program = nullptr;
  bool program_from_material = false;
  RefPtr<ProgramData> shader_data;
  std::map<Tag, Tag> uniform_slots;
  const Material *material = nullptr;
  std::string material_slot;
  std::vector<TextureSlot> textures;
  CullMode face_cull = NO_CULL;
  Blend blend;
  bool receive_shadows = false;
  bool image_based_lighting = false;
  bool instancing = false;
};

// The statements of a render method: "shader" or "material" (by name or as a block with
// its "type") choose the program, "receive_shadows", "image_based_lighting" and
// "instancing" the material's variant; "uniforms" needs "shader" before it. "texture"
// blocks fill slots, "material_slot" and "uniform_slot" name what inheriting techniques
// may replace; "face_cull" and "blend" set the state.
class RenderMethod::Loader : public DataFile::CollectionObjectLoader<RenderMethod> {
public:
  explicit Loader(RenderMethod &method, DataFile::Collection *collection = nullptr);
  Loader(RenderMethod &method, DataFile::Collection &collection);

  // An inline material is stored in the collection as this name plus ".mat".
  void set_inline_base_name(const std::string &name) { inline_base_name = name; }

protected:
  void init_actions() override;
  // Chooses the material's program once all flags are known.
  void finish() override;

private:
  void blend_block();
  void blend_factors(BlendFactor src, BlendFactor dst);
  void face_cull(CullMode cull);
  void shader(const std::string &name);
  void image_based_lighting(bool ibl);
  void instancing(bool on);
  void receive_shadows(bool receive);
  void material_inline();
  void material(const std::string &name);
  void material_slot(const std::string &name);
  void texture(const std::string &name);
  void uniforms();
  void uniform_slot(const std::string &name);
  void uniform_slot2(const std::string &uniform, const std::string &slot);

  std::string inline_base_name;
};

// The statements of a "texture" block: "texture" and "sampler" by item name, "slot" with
// a slot name or without one for the name of the texture statement.
class RenderMethod::TextureSlot::Loader : public DataFile::CollectionObjectLoader<TextureSlot> {
public:
  Loader(TextureSlot &slot, const std::string &name, DataFile::Collection *collection);

protected:
  void init_actions() override;

private:
  void sampler(const std::string &name);
  void slot();
  void slot_named(const std::string &name);
  void texture(const std::string &name);

  std::string statement_name;
};

}  // namespace Qel::GL

#endif
