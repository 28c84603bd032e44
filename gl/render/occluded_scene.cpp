/*
 * Draws members with occlusion culling in three passes per frame. Members in view that are large
 * on screen are drawn directly. Sphere proxies of the small ones are drawn into occlusion queries
 * against that depth, and the small members whose query passed are drawn last. A cached entry
 * list, rebuilt only after membership changes, carries each member's frustum flag, sphere and draw
 * flag between the passes; an entry's position is also its query index.
 */
#include "gl/render/occluded_scene.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

namespace {

// Blending that keeps the target as it is, with every channel masked as well: the
// pipeline honours the mask only while blending is on.
Blend no_color_writes() {
  Blend blend(ZERO, ONE);
  blend.write_mask = ColorWriteMask(0);
  return blend;
}

}  // namespace

OccludedScene::OccludedScene():
  occluder_mesh(&Resources::get_global().get<Mesh>("_occluder.mesh")),
  occluder_program(&Resources::get_global().get<Program>("occluder.glsl.shader")),
  occluder_blend(no_color_writes()),
  occluder_depth_test(LEQUAL, false),
  queries(OCCLUSION_QUERY, 0)
{ }

void OccludedScene::add(Renderable &member) {
  // Only an actual change dirties the cache, so adding a member twice costs no rebuild.
  if (insert_by_address(content, member))
    cache_dirty = true;
}

void OccludedScene::remove(Renderable &member) {
  if (erase_by_address(content, member))
    cache_dirty = true;
}

void OccludedScene::update_entries() const {
  if (!cache_dirty)
    return;
  const std::size_t n = content.size();
  if (queries.get_size() < n)
    queries.resize(static_cast<unsigned>(n));
  if (occluded_renderables.size() < n)
    occluded_renderables.resize(n);
  // Entries past the members are reset to null, which every loop takes as its end, so shrinking
  // membership needs no smaller vector.
  for (std::size_t i = 0; i < occluded_renderables.size(); ++i)
    occluded_renderables[i] = {i < n ? content[i] : nullptr};
  cache_dirty = false;
}

void OccludedScene::setup_frame(Renderer &renderer) {
  update_entries();
  for (const OccludedRenderable &entry : occluded_renderables) {
    if (!entry.renderable)
      break;
    entry.renderable->setup_frame(renderer);
  }
}

void OccludedScene::finish_frame() {
  for (const OccludedRenderable &entry : occluded_renderables) {
    if (!entry.renderable)
      break;
    entry.renderable->finish_frame();
  }
}

void OccludedScene::render(Renderer &renderer, Tag tag) const {
  if (content.empty())
    return;
  update_entries();
  const Camera *camera = renderer.get_state().camera;
  // Without a camera nothing can be culled or sized, so every member is drawn in order.
  if (!camera) {
    for (const OccludedRenderable &entry : occluded_renderables) {
      if (!entry.renderable)
        break;
      entry.renderable->render(renderer, tag);
    }
    return;
  }
  const std::size_t n_visible = draw_unoccluded(renderer, tag, *camera);
  draw_proxies(renderer, n_visible);
  draw_passed(renderer, tag, n_visible);
}

std::size_t OccludedScene::draw_unoccluded(Renderer &renderer, Tag tag, const Camera &camera) const {
  const float near = camera.get_near_clip();
  // The view's height at distance 1; 0 for an orthographic camera, whose members are
  // therefore all drawn without a query.
  const float view_height = 2 * std::tan(0.5f * camera.get_field_of_view().radians());
  std::size_t n = 0;
  for (OccludedRenderable &entry : occluded_renderables) {
    if (!entry.renderable)
      break;
    ++n;
    entry.rendered = false;
    entry.in_frustum = camera.is_in_frustum(*entry.renderable);
    if (!entry.in_frustum)
      continue;
    const Matrix *matrix = entry.renderable->get_matrix();
    // An empty sphere gives no size to judge: drawn directly, as one without a sphere.
    entry.bounding_sphere = find_sphere(*entry.renderable);
    if (!matrix || !entry.bounding_sphere)
      entry.rendered = true;
    else {
      const float depth = view_depth(camera, *matrix, entry.bounding_sphere->get_center());
      // Diameter over depth, with the depth clamped to the near plane. For example, radius 1 at
      // depth 10 gives 0.2; with a 90 degree field of view the height is 2 and the threshold needs
      // more than 0.5, so that member goes through a query.
      const float size = 2 * entry.bounding_sphere->get_radius() / std::max(near, depth);
      entry.rendered = size > view_height * query_size_threshold;
    }
    if (entry.rendered)
      entry.renderable->render(renderer, tag);
  }

  // The members in view to the front, in any order among themselves.
  std::size_t front = 0, back = n ? n - 1 : 0;
  // Swapping whole entries keeps each member's flags and sphere with it, so the first n_visible
  // entries are those in view. render calls this only with at least one member, so n is at least
  // 1.
  while (front != back) {
    if (occluded_renderables[front].in_frustum)
      ++front;
    else if (!occluded_renderables[back].in_frustum)
      --back;
    else
      std::swap(occluded_renderables[front], occluded_renderables[back]);
  }
  // The loop stops on one entry it has not moved past; that entry counts only if it is in view.
  return occluded_renderables[front].in_frustum ? front + 1 : front;
}

void OccludedScene::draw_proxies(Renderer &renderer, std::size_t n_visible) const {
  renderer.push_state();
  struct PopState {
    Renderer &renderer;
    ~PopState() { renderer.pop_state(); }
  } pop{renderer};
  renderer.set_shader_program(occluder_program);
  renderer.set_blend(&occluder_blend);
  renderer.set_depth_test(&occluder_depth_test);
  for (std::size_t i = 0; i < n_visible; ++i) {
    const OccludedRenderable &entry = occluded_renderables[i];
    if (entry.rendered)
      continue;
    // Each proxy gets query slot i and its own pushed state, which is popped on exit even when a
    // draw throws, so one sphere's matrix never reaches the next.
    QueryPool::Activate query(renderer, queries, static_cast<unsigned>(i));
    renderer.push_state();
    PopState pop_proxy{renderer};
    const Geometry::BoundingSphere &sphere = *entry.bounding_sphere;
    const float r = sphere.get_radius();
    Matrix proxy = *entry.renderable->get_matrix();
    // Places the proxy mesh at the sphere's centre in the member's space, scaled by the radius.
    proxy.translate(sphere.get_center()).scale({r, r, r});
    renderer.set_matrix(proxy);
    occluder_mesh->draw(renderer);
  }
}

void OccludedScene::draw_passed(Renderer &renderer, Tag tag, std::size_t n_visible) const {
  for (std::size_t i = 0; i < n_visible; ++i) {
    const OccludedRenderable &entry = occluded_renderables[i];
    // Members drawn in the first pass are skipped; the others use the result of the query that
    // draw_proxies issued this frame.
    if (!entry.rendered && queries.get_result(static_cast<unsigned>(i)))
      entry.renderable->render(renderer, tag);
  }
}

}  // namespace Qel::GL
