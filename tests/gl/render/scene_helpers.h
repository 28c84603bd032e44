#ifndef QEL_TESTS_GL_RENDER_SCENE_HELPERS_H
#define QEL_TESTS_GL_RENDER_SCENE_HELPERS_H

// Members that say when they were drawn, and a renderer in a frame to draw them with.

#include <optional>
#include <string>
#include <vector>
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/render/scene.h"
#include "tests/gl/render/renderer_helpers.h"

namespace QelTest {

using Log = std::vector<std::string>;

// Writes its name into the log when drawn (and "setup name", "finish name" for the other
// two calls of a frame). Matrix and sphere are optional, as members' are.
class Probe: public Qel::GL::Renderable {
public:
  std::string name;
  Log *log = nullptr;
  std::optional<Qel::GL::Matrix> matrix;
  std::optional<Qel::Geometry::BoundingSphere> sphere;

  // At (0, 0, -distance) with a sphere of the radius around it: in front of the default
  // camera at that distance.
  void place_ahead(float distance, float radius);

  const Qel::GL::Matrix *get_matrix() const override { return matrix ? &*matrix : nullptr; }
  const Qel::Geometry::BoundingSphere *get_bounding_sphere() const override { return sphere ? &*sphere : nullptr; }
  void setup_frame(Qel::GL::Renderer &) override { log->push_back("setup " + name); }
  void finish_frame() override { log->push_back("finish " + name); }
  void render(Qel::GL::Renderer &, Qel::GL::Tag) const override { log->push_back(name); }
};

// Probes "a", "b", "c"... held in one array, so that their addresses ascend with their
// names, and a renderer within a frame.
class SceneTest: public RendererTest {
protected:
  explicit SceneTest(unsigned n_probes = 4);
  void SetUp() override;
  void TearDown() override;

  // The frame's drawing through the camera (none for null), whose log is returned.
  Log render(const Qel::GL::Scene &scene, const Qel::GL::Camera *camera, Qel::GL::Tag tag = {});

  Log log;
  std::vector<Probe> probes;
  Qel::GL::Renderer renderer;
  // At the origin looking along -z, clipping at 0.1 and 10.
  Qel::GL::Camera camera;
};

}  // namespace QelTest

#endif
