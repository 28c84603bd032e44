/*
 * Names the probes and points them at the shared log. Keeps the renderer in one frame from SetUp
 * to TearDown. Renders a scene through a camera inside a pushed state and returns only that
 * render's log.
 */
#include "tests/gl/render/scene_helpers.h"

namespace GL = Qel::GL;

namespace QelTest {

void Probe::place_ahead(float distance, float radius) {
  matrix = GL::Matrix::translation({0, 0, -distance});
  sphere = Qel::Geometry::BoundingSphere({0, 0, 0}, radius);
}

SceneTest::SceneTest(unsigned n_probes): probes(n_probes) {
  for (unsigned i = 0; i < n_probes; ++i) {
    // Single letters counting from 'a': i = 2 gives "c".
    probes[i].name = std::string(1, static_cast<char>('a' + i));
    probes[i].log = &log;
  }
}

void SceneTest::SetUp() {
  RendererTest::SetUp();
  renderer.begin();
}

void SceneTest::TearDown() {
  renderer.end();
  RendererTest::TearDown();
}

Log SceneTest::render(const GL::Scene &scene, const GL::Camera *view, GL::Tag tag) {
  log.clear();
  renderer.push_state();
  renderer.set_camera(view);
  scene.render(renderer, tag);
  renderer.pop_state();
  return log;
}

}  // namespace QelTest
