#ifndef QEL_TESTS_PRODUCTION_SCREEN_HELPERS_H
#define QEL_TESTS_PRODUCTION_SCREEN_HELPERS_H

#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qel::GL {
class Texture2D;
}

namespace QelTest {

// The global resources with small stand-ins for the production's screen data:
// - "screen_chars.tech" draws each cell as a flat quad of half a cell at its position,
//   coloured (code / 255, colour / 15, 0, 1), at depth 0.5;
// - "screen_bg.object" fills the left half of the target with (0, 0, gradient_bottom, 1)
//   at depth 0.9;
// - "Screen.object" is a full-screen quad showing "content_tex" at its texture
//   coordinates, with the red of the "fresnel_lookup" texel (64, 64) as alpha;
// - "screen.camera" and "linear_clamp.samp".
struct ScreenResources {
  Qel::GL::Resources resources{true};
  Qel::DataFile::BuiltinSource files;

  ScreenResources();
};

using Pixel = std::array<std::uint8_t, 4>;

// Level 0 of an RGBA8 texture, bottom row first.
std::vector<Pixel> read_pixels(const Qel::GL::Texture2D &texture, unsigned width, unsigned height);

}  // namespace QelTest

#endif
