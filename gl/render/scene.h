#ifndef QEL_GL_RENDER_SCENE_H
#define QEL_GL_RENDER_SCENE_H

#include <vector>
#include "gl/render/renderable.h"

namespace Qel::GL {

class Camera;

// A renderable made of other renderables, drawn with the tag it is drawn with. Scenes
// hold their members by reference and never own them: members read from data files
// belong to the resource collection. A scene has no matrix and no sphere, so it is never
// culled as a whole; each kind culls its members against the current camera.
class Scene: public Renderable {
public:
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

}  // namespace Qel::GL

#endif
