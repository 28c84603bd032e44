#ifndef QEL_TESTS_GL_EFFECTS_SHADOW_MAP_HELPERS_H
#define QEL_TESTS_GL_EFFECTS_SHADOW_MAP_HELPERS_H

// What the shadow map's tests observe it with.

#include "gl/core/tag.h"
#include "gl/effects/shadow_map.h"
#include "gl/materials/program_data.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "tests/gl/effects/effects_helpers.h"

#include <string>
#include <vector>

namespace QelTest {

// The shadow map's sampler comes from the built-in library.
class ShadowMapTest: public EffectsTest { };

// Notes its frame calls and, at each render, the tag and the texture bound as
// "shadow_map" with its sampler (null when none).
struct ShadowProbe : Qel::GL::Renderable {
  int setups = 0;
  int finishes = 0;
  mutable std::vector<Qel::GL::Tag> rendered;
  mutable std::vector<const Qel::GL::Texture *> shadow_textures;
  mutable std::vector<const Qel::GL::Sampler *> shadow_samplers;

  void setup_frame(Qel::GL::Renderer &) override { ++setups; }
  void finish_frame() override { ++finishes; }
  void render(Qel::GL::Renderer &renderer, Qel::GL::Tag tag) const override;
};

// The stored values of a uniform as floats (ints converted); empty when the store lacks it.
std::vector<float> uniform_values(const Qel::GL::ProgramData &data, const std::string &name);

// The stored values of the member of light `index` in the map's "shadows" array.
std::vector<float> shadow_entry(const Qel::GL::ShadowMap &shadow, int index, const char *member);

}  // namespace QelTest

#endif
