#ifndef QEL_GL_RENDER_EFFECT_H
#define QEL_GL_RENDER_EFFECT_H

#include "datafile/object_loader.h"
#include "gl/core/tag.h"
#include "gl/render/renderable.h"

#include <map>
#include <string>
#include <vector>

namespace Qel::GL {

// A renderable that wraps another one, its content, and adds a pass of its own around
// the content's drawing (a shadow map, an environment map, a sky). It stands in the
// content's place: it reports the content's placement and bounds, and renders the
// content with the tag it is given. The content is not owned and must outlive the effect.
//
// Effects prepare once per frame, however many sequence steps reach them: the first
// setup_frame of a frame sets the effect up, later ones do nothing until finish_frame.
class Effect : public Renderable {
public:
  class Template;

  ~Effect() override;

  // The effect applies itself only in the passes of its enabled tags; the empty tag (the
  // default pass) is enabled from the start.
  void enable_for_method(Tag tag);
  // A tag not enabled changes nothing; the empty tag may be disabled too.
  void disable_for_method(Tag tag);
  bool is_enabled_for_method(Tag tag) const;

  const Matrix *get_matrix() const final { return content.get_matrix(); }
  const Geometry::BoundingSphere *get_bounding_sphere() const final { return content.get_bounding_sphere(); }

  // The once-per-frame rule; the kinds' own work goes into setup_effect and finish_effect.
  void setup_frame(Renderer &renderer) final;
  void finish_frame() final;

protected:
  explicit Effect(Renderable &content);

  // The first setup_frame of a frame; by default it sets up the content. A kind calls the
  // content's setup_frame itself, before or after its own passes as it needs.
  virtual void setup_effect(Renderer &renderer);
  // finish_frame after a setup_frame; by default it finishes the content.
  virtual void finish_effect();

  Renderable &content;

private:
  // Sorted by value, without duplicates: looked up by binary search at every render.
  std::vector<Tag> enabled_methods;
  bool set_up = false;
};

// What a render-sequence template holds of an effect: the slot name of its content and
// the methods to enable, plus each kind's settings. The sequence builder asks it for a
// new effect once the renderables it names exist; create leaves the template unchanged.
class Effect::Template {
public:
  class Loader;

  virtual ~Template();

  // A new effect, owned by the caller, over the renderables the builder knows by slot
  // name. A kind looks its names up with get_item (key_error for a name not in the map)
  // and throws invalid_operation for a name bound to nothing.
  virtual Effect *create(const std::map<std::string, Renderable *> &renderables) const = 0;

  const std::string &get_content() const { return content; }
  // In statement order; a tag named twice is there twice.
  const std::vector<Tag> &get_methods() const { return methods; }

protected:
  Template();
  Template(const Template &) = default;
  Template &operator=(const Template &) = default;

  // Enables the template's methods on the effect; a kind calls it last in create, once the
  // effect is fully configured.
  void apply_methods(Effect &effect) const;

  std::string content;
  std::vector<Tag> methods;
};

// The statements every effect block accepts: "content" with the slot name of the wrapped
// renderable (a later one replaces an earlier one) and "enable_for_method" with a method
// name. A kind's loader is a DerivedObjectLoader over this one whose init_actions calls
// this one's first.
class Effect::Template::Loader : public DataFile::CollectionObjectLoader<Template> {
public:
  Loader(Template &effect_template, DataFile::Collection &collection);

protected:
  void init_actions() override;

private:
  void enable_for_method(const std::string &name);
};

}  // namespace Qel::GL

#endif
