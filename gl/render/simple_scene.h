#ifndef QEL_GL_RENDER_SIMPLE_SCENE_H
#define QEL_GL_RENDER_SIMPLE_SCENE_H

#include "gl/render/scene.h"

namespace Qel::GL {

// A set of members, drawn in address order; adding a member again changes nothing.
class SimpleScene: public Scene {
public:
  void add(Renderable &member) override { insert_by_address(content, member); }
  void remove(Renderable &member) override { erase_by_address(content, member); }

  void setup_frame(Renderer &renderer) override { setup_members(content, renderer); }
  void finish_frame() override { finish_members(content); }
  void render(Renderer &renderer, Tag tag) const override { render_members(content, renderer, tag); }

private:
  Members content;
};

}  // namespace Qel::GL

#endif
