// A depth-sorted scene of 10,000 members whose order changes little from frame to frame,
// as a few members move a little: its sort beside std::stable_sort of the same entries
// from the same previous order, and its whole frame through the camera beside the same
// culling, keys and drawing written out around std::stable_sort. Counter: allocations of
// the scene's frames after the camera's first (must be 0). Needs an X display with
// OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "bench/support/gl_context.h"

#include <algorithm>
#include <vector>

#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/render/zsorted_scene.h"
#include "gl/resources/resources.h"

namespace GL = Qel::GL;
using Qel::Geometry::BoundingSphere;

namespace {

constexpr unsigned members = 10000;
constexpr unsigned moved_per_frame = 20;

class Member: public GL::Renderable {
public:
  const GL::Matrix *get_matrix() const override { return &matrix; }
  const BoundingSphere *get_bounding_sphere() const override { return &sphere; }
  void render(GL::Renderer &, GL::Tag) const override { ++draws; }

  GL::Matrix matrix;
  BoundingSphere sphere{{0, 0, 0}, 0.5f};
  mutable unsigned draws = 0;
};

// Members spread in depth from 2 to 900 ahead of the camera, all in view.
struct Frame {
  QelBench::GLContext &context = QelBench::gl_context();
  GL::Resources resources{true};
  GL::Camera camera;
  std::vector<Member> things{members};
  unsigned frame = 0;
  std::unique_ptr<GL::Renderer> renderer;

  Frame() {
    resources.add("_placeholder.png", new GL::Texture2D);
    resources.add("_linear_clamp.samp", new GL::Sampler);
    renderer = std::make_unique<GL::Renderer>();
    camera.set_depth_clip(0.1f, 1000);
    for (unsigned i = 0; i < members; ++i) {
      // Addresses ascend with i; depths are scattered over them.
      const float depth = 2 + static_cast<float>((i * 7919) % members) * 0.09f;
      things[i].matrix = GL::Matrix::translation({0, 0, -depth});
    }
  }

  // A few members step a little forwards or backwards, past a few neighbours in depth.
  void move_some() {
    ++frame;
    for (unsigned k = 0; k < moved_per_frame; ++k) {
      Member &m = things[(frame * 131 + k * 499) % members];
      m.matrix[14] += (frame + k) % 2 ? 0.2f : -0.2f;
    }
  }

  template <typename Draw>
  void render(Draw draw) {
    renderer->begin();
    renderer->push_state();
    renderer->set_camera(&camera);
    draw();
    renderer->pop_state();
    renderer->end();
  }
};

Frame &frame() {
  static Frame f;
  return f;
}

using Entries = std::vector<GL::ZSortedScene::SortedRenderable>;

// Keys of the members' far sides, back to front, as the scene makes them by default.
void update_keys(Entries &list, const GL::Camera &camera) {
  const GL::Camera::Vector3 &p = camera.get_position();
  const GL::Camera::Vector3 &d = camera.get_look_direction();
  for (auto &entry : list) {
    entry.in_frustum = camera.is_in_frustum(*entry.renderable);
    if (!entry.in_frustum)
      continue;
    const float *e = entry.renderable->get_matrix()->data();
    const BoundingSphere &s = *entry.renderable->get_bounding_sphere();
    entry.depth = -((e[12] - p.x) * d.x + (e[13] - p.y) * d.y + (e[14] - p.z) * d.z + s.get_radius());
  }
}

void stable_sort(Entries &list) {
  std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
    return a.in_frustum != b.in_frustum ? a.in_frustum : a.depth < b.depth;
  });
}

// Each iteration moves a few members, makes the keys untimed, and sorts the entries
// from the order the last iteration left.
template <typename Sort>
void sort_frames(benchmark::State &bench, Sort sort) {
  Frame &f = frame();
  Entries list;
  for (Member &m : f.things)
    list.push_back({&m});
  update_keys(list, f.camera);
  sort(list);
  for (auto _: bench) {
    bench.PauseTiming();
    f.move_some();
    update_keys(list, f.camera);
    bench.ResumeTiming();
    sort(list);
  }
}

void BM_ZSortedSort_Qel(benchmark::State &bench) { sort_frames(bench, GL::ZSortedScene::sort_entries); }

void BM_ZSortedSort_StableSort(benchmark::State &bench) { sort_frames(bench, stable_sort); }

void report_allocations(benchmark::State &bench, long before) {
  const long after = QelBench::allocations;
  bench.counters["allocations"] = static_cast<double>(after - before);
  if (after != before)
    bench.SkipWithError("allocated after the first frame");
}

void BM_ZSortedFrame_Qel(benchmark::State &bench) {
  Frame &f = frame();
  GL::ZSortedScene scene;
  for (Member &m : f.things)
    scene.add(m);
  f.render([&] { scene.render(*f.renderer, {}); });
  const long before = QelBench::allocations;
  for (auto _: bench) {
    f.move_some();
    f.render([&] { scene.render(*f.renderer, {}); });
  }
  report_allocations(bench, before);
}

void BM_ZSortedFrame_StableSort(benchmark::State &bench) {
  Frame &f = frame();
  Entries list;
  for (Member &m : f.things)
    list.push_back({&m});
  const auto draw = [&] {
    update_keys(list, f.camera);
    stable_sort(list);
    for (const auto &entry : list) {
      if (!entry.in_frustum)
        break;
      entry.renderable->render(*f.renderer, {});
    }
  };
  f.render(draw);
  for (auto _: bench) {
    f.move_some();
    f.render(draw);
  }
}

}  // namespace

BENCHMARK(BM_ZSortedSort_Qel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZSortedSort_StableSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZSortedFrame_Qel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZSortedFrame_StableSort)->Unit(benchmark::kMicrosecond);
