// Culls 10,000 placed spheres through Camera::is_in_frustum beside the same six plane
// tests written inline over an array of the same matrices and spheres. The "allocations"
// counter counts operator new calls during the timed loop; it should be 0.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace GL = Qel::GL;
using Vector3 = GL::Camera::Vector3;
using Vector4 = GL::Camera::Vector4;

namespace {

constexpr unsigned instances = 10000;

// A renderable that does nothing on render; its matrix and sphere are public, so the inline peer
// can read them without virtual calls.
class Instance : public GL::Renderable {
public:
  Instance(const GL::Matrix &m, const Qel::Geometry::BoundingSphere &s) : matrix(m), sphere(s) {}
  const GL::Matrix *get_matrix() const override { return &matrix; }
  const Qel::Geometry::BoundingSphere *get_bounding_sphere() const override { return &sphere; }
  void render(GL::Renderer &, GL::Tag) const override {}

  GL::Matrix matrix;
  Qel::Geometry::BoundingSphere sphere;
};

struct Scene {
  GL::Camera camera;
  std::vector<Instance> things;
  Vector4 planes[6];

  // The camera sits at (0, 2, 8) looking at the origin, with depth clipped to 0.1–30.
  Scene() {
    camera.set_position(Vector3(0.0f, 2.0f, 8.0f));
    camera.look_at(Vector3(0.0f, 0.0f, 0.0f));
    camera.set_depth_clip(0.1f, 30.0f);
    // A fixed seed gives the same scene on every run, so the two benchmarks see identical
    // instances.
    std::mt19937 random(1215);
    std::uniform_real_distribution<float> place(-15.0f, 15.0f), size(0.2f, 2.0f);
    things.reserve(instances);
    for (unsigned i = 0; i < instances; ++i) {
      // Positions fall within ±15 on each axis, with an independent scale of 0.2–2 per axis, so
      // the matrices are nonuniform.
      GL::Matrix m = GL::Matrix::translation(Vector3(place(random), place(random), place(random)));
      m.scale(Vector3(size(random), size(random), size(random)));
      things.emplace_back(m, Qel::Geometry::BoundingSphere(Vector3(0.1f, 0.0f, -0.1f), size(random)));
    }
    // The view volume's planes from the clip matrix's rows (Gribb and Hartmann), depth 0..1.
    const GL::Matrix clip = camera.get_projection_matrix() * camera.get_view_matrix();
    const Vector4 r0 = clip.row(0), r1 = clip.row(1), r2 = clip.row(2), r3 = clip.row(3);
    // The planes are bottom, top, left, right, far and near; near is r2 alone because depth runs 0
    // to 1.
    const Vector4 raw[6] = {r3 + r1, r3 - r1, r3 + r0, r3 - r0, r3 - r2, r2};
    // Dividing by the normal's length makes each plane's dot product a signed distance in world
    // units.
    for (unsigned i = 0; i < 6; ++i)
      planes[i] = raw[i] / Qel::LinAl::length(Vector3(raw[i].x, raw[i].y, raw[i].z));
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

void BM_Cull_Camera(benchmark::State &state) {
  Scene &s = scene();
  const long before = QelBench::allocations;
  for (auto _ : state) {
    unsigned visible = 0;
    for (const Instance &thing : s.things)
      visible += s.camera.is_in_frustum(thing);
    benchmark::DoNotOptimize(visible);
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
  state.SetItemsProcessed(state.iterations() * instances);
}
BENCHMARK(BM_Cull_Camera);

void BM_Cull_Inline(benchmark::State &state) {
  Scene &s = scene();
  const long before = QelBench::allocations;
  for (auto _ : state) {
    unsigned visible = 0;
    for (const Instance &thing : s.things) {
      const GL::Matrix &m = thing.matrix;
      const Vector3 &c0 = thing.sphere.get_center();
      // Carries the sphere centre into world space with w = 1.
      const Vector4 c = m * Vector4(c0.x, c0.y, c0.z, 1.0f);
      float scale2 = 0;
      // The largest squared column length of the 3×3 part bounds the scaled radius; scales of
      // (0.5, 2, 1) give 4.
      for (unsigned k = 0; k < 3; ++k)
        scale2 = std::max(scale2, m(0, k) * m(0, k) + m(1, k) * m(1, k) + m(2, k) * m(2, k));
      const float r2 = thing.sphere.get_radius() * thing.sphere.get_radius() * scale2;
      bool inside = true;
      for (const Vector4 &p : s.planes) {
        const float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w * c.w;
        // A sphere is rejected only when its centre lies behind a plane by more than the radius;
        // squares are compared, so no square root is taken.
        if (d < 0 && d * d > r2) {
          inside = false;
          break;
        }
      }
      visible += inside;
    }
    benchmark::DoNotOptimize(visible);
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
  state.SetItemsProcessed(state.iterations() * instances);
}
BENCHMARK(BM_Cull_Inline);

}  // namespace
