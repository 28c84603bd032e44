#ifndef QEL_GL_RENDER_ORDERED_SCENE_H
#define QEL_GL_RENDER_ORDERED_SCENE_H

#include "gl/render/scene.h"

namespace Qel::GL {

// Members drawn in the order they were placed in; one renderable may be a member several
// times and is then drawn as often.
class OrderedScene: public Scene {
public:
  // Appends, also a renderable that is a member already.
  void add(Renderable &member) override { content.push_back(&member); }
  // Every occurrence.
  void remove(Renderable &member) override;
  void prepend(Renderable &member);
  // Before the member at the index; at the end for an index past the last.
  void insert(unsigned index, Renderable &member);
  // Before the first occurrence of `before`; at the end when it is no member.
  void insert_before(Renderable &before, Renderable &member);

  void setup_frame(Renderer &renderer) override { setup_members(content, renderer); }
  void finish_frame() override { finish_members(content); }
  void render(Renderer &renderer, Tag tag) const override { render_members(content, renderer, tag); }

private:
  Members content;
};

}  // namespace Qel::GL

#endif
