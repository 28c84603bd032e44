/*
 * Draws a mesh with a technique, with optional extra levels of detail chosen per instance. Each
 * level pairs a mesh and a technique, and level 0 must have both before any higher level is set.
 * Only level 0's mesh is observed through its resource manager, so that a later load can fill in
 * the bounding sphere. render draws level 0, and render_instance draws the level the instance asks
 * for. Both go through draw_level, which wraps the draw in the method's state and in the object's
 * and instance's setup and finish hooks.
 */
#include "gl/render/object.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include "gl/core/mesh.h"
#include "gl/except.h"
#include "gl/materials/technique.h"
#include "gl/render/object_instance.h"
#include "gl/render/renderer.h"
#include "gl/resources/resource_manager.h"

namespace Qel::GL {

namespace {

const Matrix identity_matrix;

// Pops the state it pushed, also when the draw throws.
class PushedState {
public:
  explicit PushedState(Renderer &r) : renderer(r) { renderer.push_state(); }
  ~PushedState() { renderer.pop_state(); }
  PushedState(const PushedState &) = delete;
  PushedState &operator=(const PushedState &) = delete;

private:
  Renderer &renderer;
};

// Every draw of one object under one tag shares the key, whichever instance it is for.
std::uint64_t object_key(const Object *object, Tag tag) {
  // The tag id is shifted by 28 bits before it is XORed with the address, so different tags give
  // the same object different keys.
  return reinterpret_cast<std::uintptr_t>(object) ^ (static_cast<std::uint64_t>(tag.id) << 28);
}

// Appends the mesh's vertex positions, z = 0 for two-component ones; none when the
// mesh has no float position.
void append_positions(const Mesh &mesh, std::vector<Geometry::BoundingSphere::Vector3> &points) {
  const VertexArray &vertices = mesh.get_vertices();
  unsigned components = 3;
  // A three-component position is preferred; a two-component one is used only when there is none.
  int offset = vertices.get_format().offset(VERTEX3);
  if (offset < 0) {
    components = 2;
    offset = vertices.get_format().offset(VERTEX2);
  }
  const unsigned stride = vertices.get_stride();
  if (offset < 0 || !stride)
    return;
  const auto *data = static_cast<const std::uint8_t *>(vertices.get_data_pointer());
  // The vertex count is data size divided by stride: 96 bytes at a stride of 24 gives 4 vertices.
  const std::uint64_t count = vertices.get_data_size() / stride;
  for (std::uint64_t k = 0; k < count; ++k) {
    float xyz[3] = {0, 0, 0};
    // Only 2 or 3 floats are copied, so a two-component position keeps z at 0.
    std::memcpy(xyz, data + k * stride + static_cast<unsigned>(offset), components * sizeof(float));
    points.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
}

}  // namespace

Object::Object() : lods(1) { }

Object::Object(const Mesh *mesh, const Technique *technique) : Object() {
  set_mesh(0, mesh);
  set_technique(0, technique);
}

Object::Object(const Object &other):
  Renderable(other),
  ResourceObserver(other),
  lods(other.lods),
  bounding_sphere(other.bounding_sphere)
{
  // The copy registers with the mesh's manager on its own account, and only when the source was
  // observing.
  if (other.observing)
    observe_first_mesh();
}

Object &Object::operator=(const Object &other) {
  if (this == &other)
    return *this;
  // The old mesh is released before lods is replaced, because unobserve_first_mesh reads lods[0].
  unobserve_first_mesh();
  lods = other.lods;
  bounding_sphere = other.bounding_sphere;
  if (other.observing)
    observe_first_mesh();
  return *this;
}

Object::~Object() {
  unobserve_first_mesh();
}

void Object::set_mesh(unsigned level, const Mesh *mesh) {
  LevelOfDetail &lod = get_lod(level, "Object::set_mesh");
  // For level 0, the old mesh is unobserved before the assignment and the new one observed after
  // it.
  if (level == 0) {
    unobserve_first_mesh();
    lod.mesh = mesh;
    observe_first_mesh();
  } else {
    lod.mesh = mesh;
  }
  // The sphere is rebuilt from every level's loaded mesh. When no level yields points, the old
  // sphere stays.
  update_bounding_sphere();
}

void Object::set_technique(unsigned level, const Technique *technique) {
  get_lod(level, "Object::set_technique").technique = technique;
}

// A level past the end gives null rather than throwing.
const Mesh *Object::get_mesh(unsigned level) const { return level < lods.size() ? lods[level].mesh : nullptr; }

const Technique *Object::get_technique(unsigned level) const {
  return level < lods.size() ? lods[level].technique : nullptr;
}

const Matrix *Object::get_matrix() const { return &identity_matrix; }

void Object::render(Renderer &renderer, Tag tag) const { draw_level(renderer, 0, nullptr, tag); }

void Object::render_instance(Renderer &renderer, const ObjectInstance &instance, Tag tag) const {
  // Unsigned, so a negative request is past the end as well.
  const auto level = static_cast<unsigned>(instance.get_level_of_detail(renderer));
  // Levels past the last are clamped to it: with 3 levels, a request of 5 draws level 2, and -1,
  // which becomes a huge unsigned value, also draws level 2.
  draw_level(renderer, level < lods.size() ? level : static_cast<unsigned>(lods.size() - 1), &instance, tag);
}

void Object::draw_level(Renderer &renderer, unsigned level, const ObjectInstance *instance, Tag tag) const {
  // A tag the technique has no method for draws nothing. get_method throws if the level has no
  // technique.
  const RenderMethod *method = get_method(tag, level);
  if (!method)
    return;
  // Drawing a mesh only gives its buffers their data; the mesh is not changed otherwise.
  Mesh *mesh = const_cast<Mesh *>(lods[level].mesh);
  if (!mesh)
    throw std::logic_error("no mesh");
  PushedState pushed(renderer);
  renderer.set_object_key(object_key(this, tag));
  method->apply(renderer);
  // The object's setup runs before the instance's, and the finishes run in reverse order, inside
  // the pushed state.
  setup_render(renderer, tag);
  if (instance)
    instance->setup_render(renderer, tag);
  mesh->draw(renderer);
  if (instance)
    instance->finish_render(renderer, tag);
  finish_render(renderer, tag);
}

void Object::resource_loaded(Resource &resource) {
  // Only an empty sphere is filled in, as when the mesh was not yet loaded when it was set.
  if (&resource == lods[0].mesh && bounding_sphere.is_empty())
    update_bounding_sphere();
}

void Object::resource_removed(Resource &resource) {
  // The manager forgets the registration itself.
  if (&resource == lods[0].mesh)
    observing = false;
}

void Object::observe_first_mesh() {
  const Mesh *mesh = lods[0].mesh;
  // A mesh without a manager is used but not observed.
  if (mesh && mesh->get_manager()) {
    mesh->get_manager()->observe_resource(*mesh, *this);
    observing = true;
  }
}

void Object::unobserve_first_mesh() {
  const Mesh *mesh = lods[0].mesh;
  if (observing && mesh && mesh->get_manager())
    mesh->get_manager()->unobserve_resource(*mesh, *this);
  observing = false;
}

Object::LevelOfDetail &Object::get_lod(unsigned level, const char *caller) {
  // A level may be at most one past the end. Setting level 1 on a single level appends a copy of
  // level 0 and then changes it, while level 2 throws std::out_of_range.
  if (level > lods.size())
    throw std::out_of_range(caller);
  if (level > 0 && (!lods[0].mesh || !lods[0].technique))
    throw invalid_operation(caller);
  if (level == lods.size()) {
    // A copy of the value, since the push may move the level it is taken from.
    const LevelOfDetail last = lods.back();
    lods.push_back(last);
  }
  return lods[level];
}

const RenderMethod *Object::get_method(Tag tag, unsigned level) const {
  const Technique *technique = lods[level].technique;
  // A level with no technique is a logic_error here, even though it may hold a mesh.
  if (!technique)
    throw std::logic_error("no technique");
  return technique->find_method(tag);
}

void Object::update_bounding_sphere() {
  std::vector<Geometry::BoundingSphere::Vector3> points;
  // Every level contributes, but only meshes already loaded are read.
  for (const LevelOfDetail &lod : lods)
    if (lod.mesh && lod.mesh->is_loaded())
      append_positions(*lod.mesh, points);
  if (!points.empty())
    bounding_sphere = Geometry::BoundingSphere::from_points(points);
}

}  // namespace Qel::GL
