#ifndef QEL_TESTS_GL_EFFECTS_SKY_HELPERS_H
#define QEL_TESTS_GL_EFFECTS_SKY_HELPERS_H

// What the sky's GL tests draw with: the built-in resources with a placeholder texture as
// the global collection, a content that notes what it is asked to do, and one frame of a
// sky into a target.

#include <array>
#include <cstdint>
#include <vector>
#include "gl/core/framebuffer.h"
#include "gl/core/texture_2d.h"
#include "gl/render/renderable.h"
#include "tests/gl/effects/effects_helpers.h"

namespace Qel::GL {
class Camera;
class Renderer;
}  // namespace Qel::GL

namespace QelTest {

using Pixel = std::array<std::uint8_t, 4>;

// Draws nothing; counts its set-ups and finishes and notes the tags it is rendered with.
struct NotingContent : Qel::GL::Renderable {
  int setups = 0;
  int finishes = 0;
  mutable std::vector<Qel::GL::Tag> rendered;

  void setup_frame(Qel::GL::Renderer &) override { ++setups; }
  void finish_frame() override { ++finishes; }
  void render(Qel::GL::Renderer &, Qel::GL::Tag tag) const override { rendered.push_back(tag); }
};

class SkyTest: public EffectsTest { };

// An RGBA8 colour and a DEPTH_COMPONENT32F depth target of one size.
struct SkyTarget {
  Qel::GL::Texture2D color;
  Qel::GL::Texture2D depth;
  Qel::GL::Framebuffer framebuffer;

  SkyTarget(unsigned w, unsigned h);

  // Every pixel, row by row from the bottom.
  std::vector<Pixel> read_color() const;

private:
  unsigned width, height;
};

// A camera at the origin looking along +x with +z up, square and 90 degrees wide.
void look_at_horizon(Qel::GL::Camera &camera);

// One frame: clears the target to black at depth 1, sets the renderable up, renders it
// with the tag under a LEQUAL depth test and finishes it.
void draw_frame(Qel::GL::Renderer &renderer, SkyTarget &target, const Qel::GL::Camera &camera,
                Qel::GL::Renderable &renderable, Qel::GL::Tag tag);

}  // namespace QelTest

#endif
