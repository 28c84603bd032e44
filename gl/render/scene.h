#ifndef QEL_GL_RENDER_SCENE_H
#define QEL_GL_RENDER_SCENE_H

#include <map>
#include <string>
#include <vector>
#include "datafile/dynamic_object_loader.h"
#include "datafile/object_loader.h"
#include "gl/render/renderable.h"

namespace Qel::GL {

class Camera;

// A renderable made of other renderables, drawn with the tag it is drawn with. Scenes
// hold their members by reference and never own them: members read from data files
// belong to the resource collection. A scene has no matrix and no sphere, so it is never
// culled as a whole; each kind culls its members against the current camera.
class Scene: public Renderable {
public:
  class Loader;
  class GenericLoader;

  // Neither reports an error; adding a member again or removing a stranger is for each
  // kind to settle.
  virtual void add(Renderable &member) = 0;
  virtual void remove(Renderable &member) = 0;

protected:
  using Members = std::vector<Renderable *>;

  // Membership by ascending address. False when nothing changed.
  static bool insert_by_address(Members &members, Renderable &member);
  static bool erase_by_address(Members &members, Renderable &member);
  static void setup_members(const Members &members, Renderer &renderer);
  static void finish_members(const Members &members);
  // Renders each member in order: those in the camera's frustum, or all without one.
  static void render_members(const Members &members, Renderer &renderer, Tag tag);

  // How far the member's matrix places a point of it along the camera's look direction.
  static float view_depth(const Camera &camera, const Matrix &matrix, const Geometry::BoundingSphere::Vector3 &point);
  // The member's sphere when it has one that encloses something.
  static const Geometry::BoundingSphere *find_sphere(const Renderable &member);
};

// A scene's content statements: "object" places an instance of a named object (the
// block holds its "transform"), "array" draws many instances of one ("instance" blocks),
// "scene" adds a scene by name or one defined in its block. What they make joins the
// collection, which owns it, under "_scene_object_<n>.inst", "_scene_array_<n>.array" or
// "_scene_<n>.scene"; n counts every such name of the run, and is taken after the
// statement's block is read. Each statement needs the collection: no_collection naming
// Scene without one. A scene that names itself, directly or through others, fails with
// std::logic_error "scene \"<name>\" contains itself".
class Scene::Loader: public DataFile::CollectionObjectLoader<Scene> {
public:
  // Instances given a name in their "object" statement, for a caller that looks them up.
  using ContentMap = std::map<std::string, Renderable *>;

  Loader(Scene &scene, DataFile::Collection *collection, ContentMap *content = nullptr);
  Loader(Scene &scene, DataFile::Collection &collection) : Loader(scene, &collection) {}

protected:
  void init_actions() override;

private:
  static std::string make_name(const char *pattern);
  void array(const std::string &object_name);
  void object(const std::string &object_name);
  void named_object(const std::string &object_name, const std::string &instance_name);
  void scene(const std::string &name);
  void scene_inline();

  static int inline_counter;
  // The sources whose "scene" statements are being read, to refuse a scene within itself.
  static std::vector<std::string> loading;
  ContentMap *content;
};

// A scene whose kind the "type" statement names: "simple", "zsorted", "ordered" or
// "occluded"; the statements after it are the kind's content statements.
class Scene::GenericLoader: public DataFile::DynamicObjectLoader<Scene> {
public:
  explicit GenericLoader(DataFile::Collection *collection = nullptr) : DynamicObjectLoader(collection) {}
  explicit GenericLoader(DataFile::Collection &collection) : DynamicObjectLoader(&collection) {}

  const TypeRegistry &get_type_registry() const override;
};

}  // namespace Qel::GL

#endif
