/*
 * An instance hands drawing and its bounding sphere to its shared object and answers the object's
 * callbacks: the level of detail comes from the renderer's state and the model matrix from its own
 * placement. Its loader replaces that placement from a transform block.
 */
#include "gl/render/object_instance.h"

#include "datafile/loader_actions.h"
#include "gl/animation/transform.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"

namespace Qel::GL {

ObjectInstance::ObjectInstance(const Object &o) : object(o) { }

const Geometry::BoundingSphere *ObjectInstance::get_bounding_sphere() const { return object.get_bounding_sphere(); }

void ObjectInstance::render(Renderer &renderer, Tag tag) const { object.render_instance(renderer, *this, tag); }

void ObjectInstance::setup_render(Renderer &renderer, Tag) const { renderer.set_matrix(matrix); }

// Not limited here: the object maps values past its last level, negative ones included, to the
// last level.
std::int32_t ObjectInstance::get_level_of_detail(const Renderer &renderer) const {
  return renderer.get_state().object_lod;
}

ObjectInstance::Loader::Loader(ObjectInstance &instance) : ObjectLoader<ObjectInstance>(instance) {
  set_actions(shared_actions<Loader>());
}

void ObjectInstance::Loader::init_actions() {
  add_keyword("transform", new DataFile::LoaderFunc0<Loader>(&Loader::transform));
}

void ObjectInstance::Loader::transform() {
  Transform transform;
  Transform::Loader loader(transform);
  load_sub(loader);
  // Virtual, so that a subclass reacting to its placement sees this one.
  obj.set_matrix(transform.to_matrix());
}

}  // namespace Qel::GL
