#ifndef QEL_GL_RENDER_OBJECT_INSTANCE_H
#define QEL_GL_RENDER_OBJECT_INSTANCE_H

#include <cstdint>
#include "datafile/object_loader.h"
#include "gl/render/placed_renderable.h"

namespace Qel::GL {

class Object;

// One placement of a shared object: what scenes and instance arrays hold. Drawing hands
// the work to the object, which calls back for the level of detail and, inside the state
// it pushed, for the model matrix; subclasses hook in there.
class ObjectInstance: public PlacedRenderable {
public:
  class Loader;

  // The object is borrowed and must outlive the instance. The placement is the identity.
  explicit ObjectInstance(const Object &object);

  const Object &get_object() const { return object; }

  // The object's sphere, in object space.
  const Geometry::BoundingSphere *get_bounding_sphere() const override;
  void render(Renderer &renderer, Tag tag) const override;

  // Sets the renderer's model matrix to the placement.
  virtual void setup_render(Renderer &renderer, Tag tag) const;
  virtual void finish_render(Renderer &, Tag) const {}
  // The renderer's current level of detail; the object limits it to its levels.
  virtual std::int32_t get_level_of_detail(const Renderer &renderer) const;

private:
  const Object &object;
};

// "transform" with a block of transform statements replaces the placement; statements
// start from the identity transform every time, so two do not add up.
class ObjectInstance::Loader: public DataFile::ObjectLoader<ObjectInstance> {
public:
  explicit Loader(ObjectInstance &instance);

protected:
  void init_actions() override;

private:
  void transform();
};

}  // namespace Qel::GL

#endif
