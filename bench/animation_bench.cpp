// Plays 1,000 iterators of one looping animation (position, Euler angles and scale, a
// one- and a four-component uniform; three cubic segments) one frame step at a time:
// through Animation::Iterator, and with the same cubics evaluated inline from flat
// coefficient arrays and the same matrix operations. The "allocations" counter counts
// operator new calls during the timed loop; it should be 0.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "datafile/parser.h"
#include "gl/animation/animation.h"
#include "gl/animation/value_curve.h"
#include "io/memory.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace GL = Qel::GL;
using Vector3 = GL::Matrix::Vector3;
using Angle = GL::Matrix::Angle;

namespace {

// Every benchmark loop advances this many players, and it is also the per-iteration factor in the
// items-processed count.
constexpr unsigned players = 1000;
// One step per frame in microseconds, about 1/60 s; the inline peer divides elapsed time by
// 1000000 to get seconds.
constexpr Qel::Time::Duration frame = 16667;

// Four keyframes with intervals of 1 give three cubic segments; the last keyframe repeats the
// first, so the loop closes smoothly.
const char animation_text[] =
    "looping true;"
    "keyframe { position 0 0 0; rotation 0 0 0 1; scaling 1; uniforms { uniform \"glow\" 0; uniform \"tint\" 1 0 0 1; }; };"
    "interval 1; keyframe { position 3 1 0; rotation 40 0 1 0; scaling 2; uniforms { uniform \"glow\" 1; uniform \"tint\" 0 1 0 1; }; };"
    "interval 1; slopes 0 0; keyframe { position 1 4 -2; rotation 80 1 0 0; scaling 1 2 3; uniforms { uniform \"glow\" 0.5; uniform \"tint\" 0 0 1 1; }; };"
    "interval 1; keyframe { position 0 0 0; rotation 0 0 0 1; scaling 1; uniforms { uniform \"glow\" 0; uniform \"tint\" 1 0 0 1; }; };";

struct Scene {
  GL::Animation animation;
  std::vector<GL::Animation::Iterator> iterators;
  // The peer's copies of the same cubics: per segment, the end time and 4 coefficients of
  // each of 3 + 3 + 3 + 1 + 4 components.
  std::vector<double> knot_times;
  std::vector<double> coefficients;
  std::vector<Qel::Time::Duration> elapsed;

  // Both benchmarks read the same loaded animation; iterators and elapsed times start at matching
  // phases, so the two sides evaluate comparable spots.
  Scene() {
    GL::Animation::Loader loader(animation);
    Qel::IO::Memory io(animation_text, sizeof(animation_text) - 1);
    Qel::DataFile::Parser parser(io, "bench.anim");
    loader.load(parser);
    for (unsigned i = 0; i < players; ++i) {
      iterators.emplace_back(animation);
      // Each player is offset by i × 2999 µs, spreading the players over the loop; player 500
      // starts 1,499,500 µs in.
      iterators.back() += i * 2999;
      elapsed.push_back(i * 2999 % animation.get_duration());
    }
    // Segment end times come from curve 0 alone and are used for every component in the inline
    // search.
    const auto &pos = dynamic_cast<const GL::Animation::ValueCurve<3> &>(animation.get_curve(0)).get_spline();
    const unsigned n = pos.get_n_segments();
    for (unsigned s = 0; s <= n; ++s)
      knot_times.push_back(pos.get_knot(s).time);
    // The per-segment order is curves 0, 1 and 2 (3 components each), curve 3 (1) and curve 4 (4),
    // giving 14 components; the v[] indices in BM_Play_Inline rely on this order.
    for (unsigned s = 0; s < n; ++s) {
      for (unsigned c = 0; c < 3; ++c)
        append(dynamic_cast<const GL::Animation::ValueCurve<3> &>(animation.get_curve(c)).get_spline(), s, 3);
      append(dynamic_cast<const GL::Animation::ValueCurve<1> &>(animation.get_curve(3)).get_spline(), s, 1);
      append(dynamic_cast<const GL::Animation::ValueCurve<4> &>(animation.get_curve(4)).get_spline(), s, 4);
    }
  }

  // Copies coefficients[c][0..3] in order; the inline Horner step treats index 0 as the cubic term
  // and index 3 as the constant.
  template <typename S>
  void append(const S &spline, unsigned segment, unsigned components) {
    for (unsigned c = 0; c < components; ++c)
      for (unsigned k = 0; k < 4; ++k)
        coefficients.push_back(spline.get_segment(segment).coefficients[c][k]);
  }
};

// The function-local static builds the scene on first use, outside any timed loop, and both
// benchmarks then keep advancing the same persistent iterators and elapsed times.
Scene &scene() {
  static Scene s;
  return s;
}

void BM_Play_Iterator(benchmark::State &state) {
  Scene &s = scene();
  // The allocation count before the loop; the difference afterwards is reported as the counter.
  const long before = QelBench::allocations;
  for (auto _ : state) {
    for (GL::Animation::Iterator &i : s.iterators) {
      i += frame;
      benchmark::DoNotOptimize(i.get_matrix());
      benchmark::DoNotOptimize(i.get_uniform(0));
      benchmark::DoNotOptimize(i.get_uniform(1));
    }
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
  state.SetItemsProcessed(state.iterations() * players);
}
BENCHMARK(BM_Play_Iterator);

void BM_Play_Inline(benchmark::State &state) {
  Scene &s = scene();
  const Qel::Time::Duration duration = s.animation.get_duration();
  // This is the index of the last segment: 4 knots give 2, so the search below never reads past
  // the final knot.
  const unsigned last = static_cast<unsigned>(s.knot_times.size()) - 2;
  const long before = QelBench::allocations;
  for (auto _ : state) {
    for (Qel::Time::Duration &e : s.elapsed) {
      e += frame;
      // Wraps elapsed time back into [0, duration) to mimic looping playback.
      while (e >= duration)
        e -= duration;
      // The time passes through float before widening, so it keeps only float precision.
      const double t = static_cast<float>(static_cast<double>(e) / 1000000);
      unsigned segment = 0;
      // The segment search is linear; a time exactly on a knot stays in the earlier segment
      // because the test is strict.
      while (segment < last && t > s.knot_times[segment + 1])
        ++segment;
      // Each segment holds 14 × 4 = 56 doubles, so segment 2 starts at index 112.
      const double *c = &s.coefficients[segment * 14 * 4];
      float v[14];
      for (unsigned k = 0; k < 14; ++k, c += 4)
        v[k] = static_cast<float>(((c[0] * t + c[1]) * t + c[2]) * t + c[3]);
      GL::Matrix m;
      m.translate(Vector3(v[0], v[1], v[2]));
      // The Euler angles are applied as Z, then Y, then X, from v[5], v[4] and v[3] in radians.
      m.rotate(Angle::of_radians(v[5]), Vector3(0.0f, 0.0f, 1.0f));
      m.rotate(Angle::of_radians(v[4]), Vector3(0.0f, 1.0f, 0.0f));
      m.rotate(Angle::of_radians(v[3]), Vector3(1.0f, 0.0f, 0.0f));
      m.scale(Vector3(v[6], v[7], v[8]));
      benchmark::DoNotOptimize(m);
      // The first argument is the component count: 1 for glow, 4 for tint.
      GL::KeyFrame::AnimatedUniform glow(1, v[9]), tint(4, v[10], v[11], v[12], v[13]);
      benchmark::DoNotOptimize(glow);
      benchmark::DoNotOptimize(tint);
    }
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
  state.SetItemsProcessed(state.iterations() * players);
}
BENCHMARK(BM_Play_Inline);

}  // namespace
