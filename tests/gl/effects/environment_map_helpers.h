#ifndef QEL_TESTS_GL_EFFECTS_ENVIRONMENT_MAP_HELPERS_H
#define QEL_TESTS_GL_EFFECTS_ENVIRONMENT_MAP_HELPERS_H

// What the environment map's tests render with: global resources holding the built-in
// library and the tests' own shader modules, renderables that count or draw, and frames.

#include "datafile/builtin_source.h"
#include "gl/core/matrix.h"
#include "gl/effects/environment_map.h"
#include "gl/render/renderable.h"
#include "tests/gl/effects/effects_helpers.h"

#include <vector>

namespace QelTest {

// The global resources for one test, adding "envmap_wall.glsl" (red, through the camera's matrices) and "envmap_probe.glsl" (a mirror
// over the full-screen quad: the pixel at (x, y) in normalised device coordinates shows
// what the environment map holds in the direction (x, y, 1)).
class EnvMapTest: public EffectsTest {
protected:
  EnvMapTest();

  Qel::DataFile::BuiltinSource modules;
};

// Notes what it is asked to do; reports the matrix it is given (null by default).
struct EnvMapCounter : Qel::GL::Renderable {
  const Qel::GL::Matrix *matrix = nullptr;
  // Rendered with every tag it gets, after the others.
  const Qel::GL::Renderable *inner = nullptr;
  int setups = 0;
  int finishes = 0;
  mutable std::vector<Qel::GL::Tag> rendered;

  const Qel::GL::Matrix *get_matrix() const override { return matrix; }
  void setup_frame(Qel::GL::Renderer &) override { ++setups; }
  void finish_frame() override { ++finishes; }
  void render(Qel::GL::Renderer &renderer, Qel::GL::Tag tag) const override;
};

// One frame of a view whose content is the effect: setup, the default pass, finish.
void render_frame(Qel::GL::Renderer &renderer, Qel::GL::Renderable &content);

}  // namespace QelTest

#endif
