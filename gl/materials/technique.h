#ifndef QEL_GL_MATERIALS_TECHNIQUE_H
#define QEL_GL_MATERIALS_TECHNIQUE_H

#include "datafile/object_loader.h"
#include "gl/core/tag.h"
#include "gl/materials/render_method.h"

#include <map>
#include <string>

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL {

class Material;
class ProgramData;
class Texture;

// The render methods of one drawable thing, one per render pass, by the tag of the pass
// name; the empty name is the default pass. A technique inheriting another starts as a
// copy of its methods and replaces materials, textures and uniform values through the
// slot names those methods declared.
class Technique {
public:
  class Loader;
  class InheritLoader;

  using MethodMap = std::map<Tag, RenderMethod>;

  // Null when the pass has no method: the thing is not drawn in that pass.
  const RenderMethod *find_method(Tag tag) const {
    auto i = methods.find(tag);
    return i == methods.end() ? nullptr : &i->second;
  }
  bool has_method(Tag tag) const { return methods.count(tag) != 0; }
  // key_error with the tag when the pass has no method.
  const RenderMethod &get_method(Tag tag) const;
  const MethodMap &get_methods() const { return methods; }
  // A new, empty method for the pass; key_error with the tag when it has one.
  RenderMethod &add_method(Tag tag);

  // Sets the texture, keeping the samplers, of every slot with that slot name; false when
  // no method has one.
  bool replace_texture(const std::string &slot_name, const Texture *texture);
  // Sets the material of every method with that material slot name; false when none has it.
  bool replace_material(const std::string &slot_name, const Material *material);
  // Stores each value whose name a method declared as a uniform slot under the slot's
  // uniform, in a set of the method's own; the method's program then counts as explicit.
  // False when no value was stored.
  bool replace_uniforms(const ProgramData &values);

private:
  MethodMap methods;
};

// "method" with a pass name and a block of render-method statements; "inherit" with the
// name of a technique to start from, whose block may replace its slots.
class Technique::Loader : public DataFile::CollectionObjectLoader<Technique> {
public:
  explicit Loader(Technique &technique, DataFile::Collection *collection = nullptr);
  Loader(Technique &technique, DataFile::Collection &collection);

  // The base of the names of inline materials, "<base>: method[<pass>].mat"; by default
  // the file name of the technique.
  void set_inline_base_name(const std::string &name) { inline_base_name = name; }

protected:
  void init_actions() override;

private:
  void inherit(const std::string &name);
  void method(const std::string &pass);

  std::string inline_base_name;
};

// The statements of an "inherit" block: "material" with a material slot (or pass) name
// and a material, "texture" with a texture slot name and a texture, and "uniforms" with
// values for the uniform slots.
class Technique::InheritLoader : public DataFile::CollectionObjectLoader<Technique> {
public:
  InheritLoader(Technique &technique, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void material(const std::string &slot, const std::string &name);
  void texture(const std::string &slot, const std::string &name);
  void uniforms();
};

}  // namespace Qel::GL

#endif
