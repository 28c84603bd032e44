/*
 * Builds the effects fixture: it opens the GL device first, then gives resources a 1×1 magenta
 * RGBA8 texture named "_placeholder.png" and releases ownership to them.
 */
#include "tests/gl/effects/effects_helpers.h"

#include <cstdint>
#include <memory>
#include "gl/core/texture_2d.h"

namespace GL = Qel::GL;

namespace QelTest {

EffectsTest::EffectsTest() {
  gl_device();
  auto placeholder = std::make_unique<GL::Texture2D>();
  placeholder->storage(GL::RGBA8, 1, 1, 1);
  const std::uint8_t magenta[4] = {255, 0, 255, 255};
  placeholder->image(0, magenta);
  resources.add("_placeholder.png", placeholder.release());
}

}  // namespace QelTest
