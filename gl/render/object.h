#ifndef QEL_GL_RENDER_OBJECT_H
#define QEL_GL_RENDER_OBJECT_H

#include <string>
#include <vector>
#include "datafile/object_loader.h"
#include "gl/render/renderable.h"
#include "gl/resources/resource_observer.h"

namespace Qel::GL {

class Mesh;
class ObjectInstance;
class RenderMethod;
class Technique;

// A drawable model shared by any number of instances: per level of detail a mesh and a
// technique, and one bounding sphere around every level's vertices. The object decides
// how a level is drawn for a render tag; instances place it and choose the level. Drawn
// directly it uses level 0 and the renderer's current model matrix.
//
// Meshes and techniques are borrowed, never deleted: they belong to the resource
// collection or to whoever set them. Copies and moves take the levels and the sphere.
//
// While its level-0 mesh is managed, the object observes it, so that a mesh loaded later
// still gives the sphere its measure.
class Object: public Renderable, public ResourceObserver {
public:
  class Loader;
  class LodLoader;

  struct LevelOfDetail {
    const Mesh *mesh = nullptr;
    const Technique *technique = nullptr;
  };

  // One level without mesh or technique, and an empty sphere.
  Object();
  Object(const Mesh *mesh, const Technique *technique);
  // The copy observes the level-0 mesh when the original does.
  Object(const Object &other);
  Object &operator=(const Object &other);
  ~Object() override;

  // Level i exists once i - 1 does and level 0 has both a mesh and a technique; setting
  // level n of n levels first adds it as a copy of level n - 1. Null clears the slot.
  // std::out_of_range "Object::set_mesh" beyond that, invalid_operation
  // "Object::set_mesh" for a level above 0 while level 0 is incomplete (the same with
  // "Object::set_technique"); the levels then stay as they were.
  void set_mesh(unsigned level, const Mesh *mesh);
  void set_technique(unsigned level, const Technique *technique);
  // Null for a level that does not exist.
  const Mesh *get_mesh(unsigned level) const;
  const Technique *get_technique(unsigned level) const;

  // One identity shared by all objects.
  const Matrix *get_matrix() const override;
  const Geometry::BoundingSphere *get_bounding_sphere() const override { return &bounding_sphere; }

  // Level 0 with the technique's method for the tag; nothing when it has none.
  // std::logic_error "no technique" without a technique, "no mesh" with a method but no
  // mesh. The renderer's state stack is left as it was, also when a draw throws.
  void render(Renderer &renderer, Tag tag) const override;
  // The level the instance asks for, the last one for anything beyond (negative
  // included), with the instance's placement. Errors as for render.
  virtual void render_instance(Renderer &renderer, const ObjectInstance &instance, Tag tag) const;

  // A level-0 mesh that arrives loaded gives an empty sphere its measure.
  void resource_loaded(Resource &resource) override;
  // The level-0 mesh left its manager, which no longer knows the object.
  void resource_removed(Resource &resource) override;
  bool is_observing() const { return observing; }

protected:
  // Around the mesh's draw, after the render method is applied, inside the pushed state.
  virtual void setup_render(Renderer &, Tag) const {}
  virtual void finish_render(Renderer &, Tag) const {}

private:
  LevelOfDetail &get_lod(unsigned level, const char *caller);
  // Null when the level's technique has no method for the tag.
  const RenderMethod *get_method(Tag tag, unsigned level) const;
  // Without an instance, with the renderer's current model matrix.
  void draw_level(Renderer &renderer, unsigned level, const ObjectInstance *instance, Tag tag) const;
  // One sphere around the vertex positions of every loaded level's mesh; without any
  // position, the sphere (or a hint) stays.
  void update_bounding_sphere();

  // With the level-0 mesh's manager, when it has one.
  void observe_first_mesh();
  void unobserve_first_mesh();

  std::vector<LevelOfDetail> lods;
  Geometry::BoundingSphere bounding_sphere;
  bool observing = false;
};

// The statements of one level: "mesh" and "technique", each by the name of a collection
// item or as a block defining one. A defined one joins the collection as
// "<file>/lod<level>.mesh" or ".tech", <file> being the last component of the source's
// path; the collection owns it.
class Object::LodLoader: public DataFile::CollectionObjectLoader<Object> {
public:
  // Takes the level as set_mesh does, with "Object::LodLoader::LodLoader" for errors.
  LodLoader(Object &object, unsigned level, DataFile::Collection *collection);

protected:
  void init_actions() override;

private:
  // The name an inline resource of this level joins the collection under.
  std::string inline_name(const char *suffix) const;
  void mesh_inline();
  void mesh(const std::string &name);
  void technique_inline();
  void technique(const std::string &name);

  // The level is looked up again for every store: other statements may grow the levels.
  unsigned index;
};

// An object's data file: level 0's statements, "bounding_sphere_hint" with a centre and a
// radius for meshes that give no positions, and "level_of_detail" with a level and a
// block of its statements; a statement without a block still adds the level.
class Object::Loader: public DataFile::DerivedObjectLoader<Object, LodLoader> {
public:
  explicit Loader(Object &object, DataFile::Collection *collection = nullptr);
  Loader(Object &object, DataFile::Collection &collection);

protected:
  void init_actions() override;
  // Measures the sphere once every mesh is known.
  void finish() override;

private:
  void bounding_sphere_hint(float x, float y, float z, float radius);
  void level_of_detail(unsigned level);
};

}  // namespace Qel::GL

#endif
