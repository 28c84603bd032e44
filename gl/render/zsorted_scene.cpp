/*
 * Keeps a list of members with their depths for each camera, sorted again at every render starting
 * from the previous order. add extends the existing lists. remove drops them all, so get_list
 * rebuilds each one in address order. render refreshes the depths, sorts, and draws until the
 * first culled entry.
 */
#include "gl/render/zsorted_scene.h"

#include <utility>
#include "gl/render/camera.h"
#include "gl/render/renderer.h"

namespace Qel::GL {

void ZSortedScene::add(Renderable &member) {
  // A member that is already present is rejected here, so no list can hold it twice.
  if (!insert_by_address(content, member))
    return;
  for (auto &entry : sorted_cache)
    entry.second.push_back({&member});
}

void ZSortedScene::remove(Renderable &member) {
  // Every camera's order is dropped; each list is refilled on its next use.
  if (erase_by_address(content, member))
    sorted_cache.clear();
}

void ZSortedScene::render(Renderer &renderer, Tag tag) const {
  if (content.empty())
    return;
  const Camera *camera = renderer.get_state().camera;
  if (!camera) {
    // Without a camera there is no depth to sort by, so members are drawn in address order.
    render_members(content, renderer, tag);
    return;
  }
  SortedList &list = get_list(*camera);
  update_depths(list, *camera);
  sort_entries(list);
  for (const SortedRenderable &entry : list) {
    // sort_entries puts all in-frustum entries first, so the first culled entry ends the drawing.
    if (!entry.in_frustum)
      break;
    entry.renderable->render(renderer, tag);
  }
}

ZSortedScene::SortedList &ZSortedScene::get_list(const Camera &camera) const {
  SortedList &list = sorted_cache[&camera];
  if (list.empty()) {
    list.reserve(content.size());
    for (Renderable *member : content)
      list.push_back({member});
  }
  return list;
}

void ZSortedScene::update_depths(SortedList &list, const Camera &camera) const {
  const float sign = order == FRONT_TO_BACK ? 1.0f : -1.0f;
  // radius_factor is -1, 0 or 1 for NEAREST, CENTER or FURTHEST. A center at depth 5 with radius 2
  // gives 3, 5 or 7.
  const float radius_factor = static_cast<float>(reference) - 1.0f;
  for (SortedRenderable &entry : list) {
    entry.in_frustum = camera.is_in_frustum(*entry.renderable);
    if (!entry.in_frustum)
      continue;
    const Matrix *matrix = entry.renderable->get_matrix();
    if (!matrix) {
      entry.depth = 0;
      continue;
    }
    float depth;
    if (const Geometry::BoundingSphere *sphere = find_sphere(*entry.renderable))
      depth = view_depth(camera, *matrix, sphere->get_center()) + radius_factor * sphere->get_radius();
    else
      depth = view_depth(camera, *matrix, {0, 0, 0});
    // Negating for BACK_TO_FRONT makes the ascending sort put the largest depth first.
    entry.depth = depth * sign;
  }
}

void ZSortedScene::sort_entries(SortedList &list) {
  // write counts the in-frustum entries sorted so far. Each new one is swapped to that slot and
  // then moved back past any larger depths.
  std::size_t write = 0;
  for (std::size_t read = 0; read < list.size(); ++read) {
    if (!list[read].in_frustum)
      continue;
    if (read != write)
      std::swap(list[read], list[write]);
    // Insertion sort: stable, and fast on last frame's order.
    for (std::size_t i = write; i > 0 && list[i - 1].depth > list[i].depth; --i)
      std::swap(list[i - 1], list[i]);
    ++write;
  }
}

}  // namespace Qel::GL
