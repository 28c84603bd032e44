#ifndef QEL_GL_RENDER_ZSORTED_SCENE_H
#define QEL_GL_RENDER_ZSORTED_SCENE_H

#include <cstdint>
#include <map>
#include "gl/render/scene.h"

namespace Qel::GL {

enum SortOrder : std::uint32_t {
  FRONT_TO_BACK = 0,  // the nearest member first
  BACK_TO_FRONT = 1   // the farthest member first
};

// Which point of a member's bounding sphere gives its depth. Scoped, since textures
// filter NEAREST too.
enum class DepthReference : std::uint32_t {
  NEAREST = 0,
  CENTER = 1,
  FURTHEST = 2
};

// A set of members drawn in order of their depth along the camera's look direction,
// farthest first by default, as blended things need. Each camera keeps its own list,
// sorted again each frame starting from the previous frame's order, so a steady view
// sorts in close to linear time and equal keys keep their order. A member without a
// matrix sorts with key 0, one without a sphere by its origin; a culled member keeps its
// last key.
class ZSortedScene: public Scene {
public:
  struct SortedRenderable {
    Renderable *renderable;
    bool in_frustum = false;
    float depth = 0;
  };

  // Appends the new member to every camera's list; nothing for a member already present.
  void add(Renderable &member) override;
  // Every camera's list starts again from address order at its next render.
  void remove(Renderable &member) override;
  // Both apply from the next render on.
  void set_order(SortOrder o) { order = o; }
  void set_reference(DepthReference r) { reference = r; }

  void setup_frame(Renderer &renderer) override { setup_members(content, renderer); }
  void finish_frame() override { finish_members(content); }
  void render(Renderer &renderer, Tag tag) const override;

  // Moves the entries in the frustum to the front in ascending depth, equal depths
  // keeping their order; the others follow in no particular order. Close to linear time
  // on a list that is nearly in order already.
  static void sort_entries(std::vector<SortedRenderable> &list);

private:
  using SortedList = std::vector<SortedRenderable>;

  SortedList &get_list(const Camera &camera) const;
  void update_depths(SortedList &list, const Camera &camera) const;

  Members content;
  SortOrder order = BACK_TO_FRONT;
  DepthReference reference = DepthReference::FURTHEST;
  mutable std::map<const Camera *, SortedList> sorted_cache;
};

}  // namespace Qel::GL

#endif
