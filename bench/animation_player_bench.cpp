// Ticks 1,000 things each playing one looping animation (position, Euler angles and scale;
// three cubic segments) one frame step at a time: through AnimationPlayer, and with the
// same iterators advanced, applied to the things and asked for their events directly.
// The "allocations" counter counts operator new calls during the timed loop; it should
// be 0.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "datafile/parser.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_event_observer.h"
#include "gl/animation/animation_player.h"
#include "gl/render/placeable.h"
#include "io/memory.h"

#include <vector>

namespace GL = Qel::GL;

namespace {

constexpr unsigned things = 1000;
constexpr Qel::Time::Duration frame = 16667;

const char animation_text[] =
    "looping true;"
    "keyframe { position 0 0 0; rotation 0 0 0 1; scaling 1; };"
    "interval 1; keyframe { position 3 1 0; rotation 40 0 1 0; scaling 2; };"
    "interval 1; slopes 0 0; keyframe { position 1 4 -2; rotation 80 1 0 0; scaling 1 2 3; };"
    "interval 1; keyframe { position 0 0 0; rotation 0 0 0 1; scaling 1; };";

struct Scene {
  GL::Animation animation;
  std::vector<GL::Placeable> placeables{things};
  GL::AnimationPlayer player;
  std::vector<GL::Animation::Iterator> iterators;
  GL::AnimationEventObserver observer;

  Scene() {
    GL::Animation::Loader loader(animation);
    Qel::IO::Memory io(animation_text, sizeof(animation_text) - 1);
    Qel::DataFile::Parser parser(io, "bench.anim");
    loader.load(parser);
    for (unsigned i = 0; i < things; ++i) {
      player.play(placeables[i], animation);
      iterators.emplace_back(animation);
    }
    // The first tick settles the player's containers.
    player.tick(frame);
  }
};

Scene &scene() {
  static Scene s;
  return s;
}

void BM_Tick_Player(benchmark::State &state) {
  Scene &s = scene();
  const long before = QelBench::allocations;
  for (auto _ : state) {
    s.player.tick(frame);
    benchmark::ClobberMemory();
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
  state.SetItemsProcessed(state.iterations() * things);
}
BENCHMARK(BM_Tick_Player);

void BM_Tick_Iterators(benchmark::State &state) {
  Scene &s = scene();
  const long before = QelBench::allocations;
  for (auto _ : state) {
    for (unsigned i = 0; i < things; ++i) {
      GL::Animation::Iterator &iterator = s.iterators[i];
      iterator += frame;
      s.placeables[i].set_matrix(iterator.get_matrix());
      iterator.dispatch_events(s.observer);
    }
    benchmark::ClobberMemory();
  }
  state.counters["allocations"] = double(QelBench::allocations - before);
  state.SetItemsProcessed(state.iterations() * things);
}
BENCHMARK(BM_Tick_Iterators);

}  // namespace
