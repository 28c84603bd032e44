/*
 * Provides helpers shared by the scene kinds. Membership lists are kept sorted by address, so
 * insert and erase are binary searches that ignore duplicates and strangers. Frame calls are
 * forwarded to each member, and rendering skips members outside the current camera's frustum. The
 * depth of a member's point along the look direction is computed for sorting.
 */
#include "gl/render/scene.h"

#include <algorithm>
#include <functional>
#include "gl/render/camera.h"
#include "gl/render/renderer.h"

namespace Qel::GL {

namespace {

// Raw pointer comparison is not a total order across objects; std::less is.
std::vector<Renderable *>::iterator find_place(std::vector<Renderable *> &members, Renderable *member) {
  return std::lower_bound(members.begin(), members.end(), member, std::less<Renderable *>());
}

}  // namespace

bool Scene::insert_by_address(Members &members, Renderable &member) {
  auto i = find_place(members, &member);
  // A member already present is found at its sorted place, so adding it again changes nothing and
  // returns false.
  if (i != members.end() && *i == &member)
    return false;
  members.insert(i, &member);
  return true;
}

bool Scene::erase_by_address(Members &members, Renderable &member) {
  auto i = find_place(members, &member);
  if (i == members.end() || *i != &member)
    return false;
  members.erase(i);
  return true;
}

void Scene::setup_members(const Members &members, Renderer &renderer) {
  for (Renderable *member : members)
    member->setup_frame(renderer);
}

void Scene::finish_members(const Members &members) {
  for (Renderable *member : members)
    member->finish_frame();
}

void Scene::render_members(const Members &members, Renderer &renderer, Tag tag) {
  const Camera *camera = renderer.get_state().camera;
  for (Renderable *member : members)
    if (!camera || camera->is_in_frustum(*member))
      member->render(renderer, tag);
}

float Scene::view_depth(const Camera &camera, const Matrix &matrix, const Geometry::BoundingSphere::Vector3 &point) {
  const float *e = matrix.data();
  const Camera::Vector3 &p = camera.get_position();
  const Camera::Vector3 &d = camera.get_look_direction();
  // The matrix is read column by column with the translation in its last column. Example: an
  // identity matrix, the point (0,0,-5), and a camera at the origin looking along (0,0,-1) give a
  // depth of 5.
  const float x = e[0] * point.x + e[4] * point.y + e[8] * point.z + e[12] - p.x;
  const float y = e[1] * point.x + e[5] * point.y + e[9] * point.z + e[13] - p.y;
  const float z = e[2] * point.x + e[6] * point.y + e[10] * point.z + e[14] - p.z;
  return x * d.x + y * d.y + z * d.z;
}

const Geometry::BoundingSphere *Scene::find_sphere(const Renderable &member) {
  const Geometry::BoundingSphere *sphere = member.get_bounding_sphere();
  // An empty sphere counts as none, so it never leads to culling.
  return sphere && !sphere->is_empty() ? sphere : nullptr;
}

}  // namespace Qel::GL
