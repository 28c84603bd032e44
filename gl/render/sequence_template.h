#ifndef QEL_GL_RENDER_SEQUENCE_TEMPLATE_H
#define QEL_GL_RENDER_SEQUENCE_TEMPLATE_H

#include "datafile/dynamic_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/core/color.h"
#include "gl/core/depth_test.h"
#include "gl/core/stencil_test.h"
#include "gl/render/effect.h"
#include "gl/render/post_processor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qel::GL {

class Lighting;

// The loadable description of a render sequence (".seq" files, "sequence" blocks of
// collection files): which renderables its steps draw with which tag, tests and lighting,
// what it clears to, which effects wrap renderables, which post-processors follow, and
// what its own targets need. Renderables are named by slots that the sequence builder
// binds; effects and post-processors are held as templates, so one template serves any
// number of sequences. Read-only once loaded.
class SequenceTemplate {
public:
  template <typename T>
  class TemplateLoader;
  class Loader;
  class ClearLoader;
  class SequenceLoader;

  struct Step {
    class Loader;

    // The render tag's name; empty for the default pass.
    std::string tag;
    // Belongs to the collection.
    Lighting *lighting = nullptr;
    DepthTest depth_test;
    StencilTest stencil_test;
    // The slot of the renderable drawn.
    std::string renderable_name;
  };

  // One renderable slot. At most one of the three sources is set; with none, the builder
  // must bind the slot.
  struct Renderable {
    std::unique_ptr<Effect::Template> effect_template;
    // An item of the collection.
    GL::Renderable *renderable = nullptr;
    // A template of the collection, built as a nested sequence.
    const SequenceTemplate *sequence_template = nullptr;
    // For a nested sequence: its slot name to the slot name in this template.
    std::map<std::string, std::string> sequence_renderables;
    std::string slot_name;
  };

  struct PostProcessor {
    // Null when the block chose no type: then only a bound post-processor can fill it.
    std::unique_ptr<GL::PostProcessor::Template> postprocessor_template;
    // Empty for an entry that cannot be bound.
    std::string slot_name;
  };

  SequenceTemplate();
  ~SequenceTemplate();
  SequenceTemplate(const SequenceTemplate &) = delete;
  SequenceTemplate &operator=(const SequenceTemplate &) = delete;

  bool get_hdr() const { return hdr; }
  std::uint32_t get_required_multisample() const { return required_multisample; }
  std::uint32_t get_maximum_multisample() const { return max_multisample; }
  // In file order.
  const std::vector<Renderable> &get_renderables() const { return renderables; }
  const std::vector<Step> &get_steps() const { return steps; }
  const std::vector<PostProcessor> &get_postprocessors() const { return postprocessors; }
  bool is_clear_enabled() const { return clear_enabled; }
  const std::vector<Color> &get_clear_colors() const { return clear_colors; }
  float get_clear_depth() const { return clear_depth; }
  std::int32_t get_clear_stencil() const { return clear_stencil; }

private:
  bool hdr = false;
  std::uint32_t required_multisample = 0;
  std::uint32_t max_multisample = 0;
  std::vector<Renderable> renderables;
  std::vector<Step> steps;
  std::vector<PostProcessor> postprocessors;
  bool clear_enabled = false;
  std::vector<Color> clear_colors;
  float clear_depth = 1.0f;
  std::int32_t clear_stencil = 0;
};

// Reads the template of a post-processor (T = PostProcessor) or an effect (T = Effect)
// block: its "type" statement chooses the kind in T's registry, whose own loader then takes
// the block's other statements.
//
// get_registry is the registry other parts add their kinds to:
//
//   SequenceTemplate::TemplateLoader<PostProcessor>::get_registry().register_type<FilmGrain::Template>("film_grain");
//
// (It cannot share the name of the loader's virtual get_type_registry, which returns it.)
// A keyword registered twice is a key_error.
template <typename T>
class SequenceTemplate::TemplateLoader : public DataFile::DynamicObjectLoader<typename T::Template> {
public:
  using TypeRegistry = typename DataFile::DynamicObjectLoader<typename T::Template>::TypeRegistry;

  explicit TemplateLoader(DataFile::Collection *collection)
      : DataFile::DynamicObjectLoader<typename T::Template>(collection) {}

  // Made, with T's built-in kinds, on the first call; lives until the program ends.
  static TypeRegistry &get_registry();

protected:
  const TypeRegistry &get_type_registry() const override { return get_registry(); }
};

template <>
SequenceTemplate::TemplateLoader<PostProcessor>::TypeRegistry &SequenceTemplate::TemplateLoader<PostProcessor>::get_registry();
template <>
SequenceTemplate::TemplateLoader<Effect>::TypeRegistry &SequenceTemplate::TemplateLoader<Effect>::get_registry();

// The statements of a template:
//   hdr <bool>;                         floating-point colour for the sequence's own targets
//   multisample <n>; multisample <required> <maximum>;
//   clear { color r g b a; depth d; stencil s; }
//   renderable "<slot>";                a slot the builder must bind
//   renderable "<slot>" "<item>";       a renderable of the collection
//   effect "<slot>" { type <kind>; ... }
//   sequence "<slot>" "<template>" { renderable "<its slot>" "<our slot>"; }
//   step "<tag>" "<slot>" { depth_test ...; stencil_test { ... } lighting ...; }
//   postprocessor ["<slot>"] { type <kind>; ... }
// Steps, effects, sequences and post-processors need the collection (no_collection).
class SequenceTemplate::Loader : public DataFile::CollectionObjectLoader<SequenceTemplate> {
public:
  explicit Loader(SequenceTemplate &sequence_template, DataFile::Collection *collection = nullptr);
  Loader(SequenceTemplate &sequence_template, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void clear();
  void effect(const std::string &slot);
  void multisample(std::uint32_t samples);
  void multisample_range(std::uint32_t required, std::uint32_t maximum);
  void postprocessor();
  void named_postprocessor(const std::string &slot);
  void renderable(const std::string &slot);
  void collection_renderable(const std::string &slot, const std::string &item);
  void sequence(const std::string &slot, const std::string &name);
  void step(const std::string &tag, const std::string &slot);
};

// "color" (appended), "depth" and "stencil" of a "clear" block.
class SequenceTemplate::ClearLoader : public DataFile::ObjectLoader<SequenceTemplate> {
public:
  explicit ClearLoader(SequenceTemplate &sequence_template);

protected:
  void init_actions() override;

private:
  void color(float r, float g, float b, float a);
  void depth(float depth);
  void stencil(std::int32_t stencil);
};

// "renderable" with the nested template's slot and ours; a slot bound again takes the later.
class SequenceTemplate::SequenceLoader : public DataFile::ObjectLoader<SequenceTemplate::Renderable> {
public:
  explicit SequenceLoader(SequenceTemplate::Renderable &entry);

protected:
  void init_actions() override;

private:
  void renderable(const std::string &inner, const std::string &outer);
};

// "depth_test" with a predicate (enabled, depth writes on) or a depth-test block;
// "stencil_test" with a stencil-test block; "lighting" with a lighting's name, or with a
// block defining one, added to the collection as "<inline base name>.lightn".
class SequenceTemplate::Step::Loader : public DataFile::CollectionObjectLoader<SequenceTemplate::Step> {
public:
  Loader(SequenceTemplate::Step &step, DataFile::Collection *collection);

  void set_inline_base_name(const std::string &name) { inline_base_name = name; }

protected:
  void init_actions() override;

private:
  void depth_test(Predicate compare);
  void depth_test_block();
  void lighting(const std::string &name);
  void lighting_inline();
  void stencil_test();

  std::string inline_base_name;
};

}  // namespace Qel::GL

#endif
