/*
 * Supplies the environment-map fixture's two shader modules, a renderable that records tags and a
 * one-frame driver. The constructor registers the modules by file name in a builtin source that
 * the resources then read.
 */
#include "tests/gl/effects/environment_map_helpers.h"

#include "gl/render/renderer.h"


namespace GL = Qel::GL;

namespace QelTest {

namespace {

// Moves each vertex through the object, world and camera matrices and paints it plain red.
const char wall_module[] = R"(import qel_interface;

#pragma QEL stage(vertex)
void main()
{
  gl_Position = clip_eye_matrix*eye_world_matrix*world_obj_matrix*vertex;
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  frag_color = vec4(1.0, 0.0, 0.0, 1.0);
}
)";

// Passes each quad vertex's position as `spot` and shows the reflection of the view direction for
// that pixel.
const char probe_module[] = R"(import environment;

#pragma QEL stage(vertex)
layout(location=0) in vec4 vertex;

void main()
{
  gl_Position = vertex;
  out vec2 spot = vertex.xy;
}

#pragma QEL stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
  vec3 look = vec3(0.0, 0.0, -1.0);
  vec3 seen = normalize(vec3(spot, 1.0));
  frag_color = vec4(get_reflection(normalize(seen-look), look), 1.0);
}
)";

}  // namespace

EnvMapTest::EnvMapTest() {
  modules.add_file("envmap_wall.glsl", wall_module);
  modules.add_file("envmap_probe.glsl", probe_module);
  resources.add_source(modules);
}

// Records the tag before forwarding it, so `rendered` lists every call even when there is no inner
// renderable.
void EnvMapCounter::render(GL::Renderer &renderer, GL::Tag tag) const {
  rendered.push_back(tag);
  if (inner)
    inner->render(renderer, tag);
}

// Setup comes before render and finish after it, all between begin and end, in the order the
// effects need.
void render_frame(GL::Renderer &renderer, GL::Renderable &content) {
  renderer.begin();
  content.setup_frame(renderer);
  content.render(renderer, GL::Tag());
  content.finish_frame();
  renderer.end();
}

}  // namespace QelTest
