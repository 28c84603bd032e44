#ifndef QEL_GL_RENDER_OCCLUDED_SCENE_H
#define QEL_GL_RENDER_OCCLUDED_SCENE_H

#include "gl/core/blend.h"
#include "gl/core/depth_test.h"
#include "gl/core/query_pool.h"
#include "gl/render/scene.h"

namespace Qel::GL {

class Mesh;
class Program;

// A set of members, like SimpleScene, that skips members hidden behind others. Each
// frame it draws at once the members in view that are large on screen (or that it cannot
// size), whose depth the small ones are then tested against: a sphere around each small
// member is drawn without colour or depth writes inside an occlusion query, and the member
// itself only when some sample of its sphere passed. The results are read in the same
// frame.
class OccludedScene: public Scene {
public:
  // Takes the proxy sphere "_occluder.mesh" and its program "occluder.glsl.shader" from
  // the global resources; fails as they do.
  OccludedScene();

  void add(Renderable &member) override;
  void remove(Renderable &member) override;

  void setup_frame(Renderer &renderer) override;
  void finish_frame() override;
  void render(Renderer &renderer, Tag tag) const override;

private:
  struct OccludedRenderable {
    Renderable *renderable = nullptr;  // null past the members
    const Geometry::BoundingSphere *bounding_sphere = nullptr;
    bool in_frustum = false;
    bool rendered = false;
  };

  // The entries take the members in address order, after a change of membership.
  void update_entries() const;
  // Culls, draws the large members, and moves the members in view to the front; the
  // number of those.
  std::size_t draw_unoccluded(Renderer &renderer, Tag tag, const Camera &camera) const;
  void draw_proxies(Renderer &renderer, std::size_t n_visible) const;
  void draw_passed(Renderer &renderer, Tag tag, std::size_t n_visible) const;

  // Drawing a mesh may upload its data, so it is not const.
  Mesh *occluder_mesh;
  const Program *occluder_program;
  Blend occluder_blend;
  DepthTest occluder_depth_test;
  Members content;
  // Of the view's height: a member whose sphere looks larger is drawn without a query.
  float query_size_threshold = 0.25f;
  mutable QueryPool queries;
  // Never shrinks, nor does the query pool: one entry and one query per member.
  mutable std::vector<OccludedRenderable> occluded_renderables;
  mutable bool cache_dirty = false;
};

}  // namespace Qel::GL

#endif
