// The film grain's layers, against grain_noise_reference.py and the generator's first
// states.
#include "demoscene/grain_noise.h"
#include "tests/demoscene/reference_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace grain_noise_test {

using Qel::DemoScene::make_grain_noise;

namespace {

// The reference's layers one after another.
std::vector<std::uint8_t> reference_grain(std::uint32_t size, std::uint32_t layers) {
  // The script prints one line of hex bytes per layer; concatenating the lines gives the
  // layer-major order that make_grain_noise returns.
  std::istringstream lines(
      QelTest::demo_reference_output("grain_noise_reference.py", {std::to_string(size), std::to_string(layers)}));
  std::vector<std::uint8_t> texels;
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::uint8_t> layer = QelTest::hex_bytes(line);
    texels.insert(texels.end(), layer.begin(), layer.end());
  }
  return texels;
}

struct GrainCase {
  std::uint32_t size;
  std::uint32_t layers;
};
// The defaults, a small even size, odd sizes with their open edge, one texel, and nothing.
const GrainCase grain_cases[] = {{256, 16}, {8, 3}, {5, 2}, {3, 4}, {1, 3}, {2, 2}, {0, 4}, {6, 0}};

// The cases include zero sizes and zero layers, which must give an empty vector and an empty
// reference alike.
TEST(GrainNoise, EqualsTheReferenceTexelForTexel) {
  for (const GrainCase &c : grain_cases) {
    SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.layers));
    const std::vector<std::uint8_t> grain = make_grain_noise(c.size, c.layers);
    // The size is checked first, so a wrong length stops the case before the texel comparison.
    ASSERT_EQ(grain.size(), std::size_t{c.size} * c.size * c.layers);
    EXPECT_EQ(grain, reference_grain(c.size, c.layers));
  }
}

TEST(GrainNoise, TheFirstTexelIsTheLowByteOfTheFirstState) {
  // 48271 * 1 mod (2^31 - 1) = 48271 = 0xBC8F.
  EXPECT_EQ(make_grain_noise(256, 16)[0], 0x8F);
}

TEST(GrainNoise, EvenTexelsOfEachLayerAreTheNoiseInRowOrder) {
  const std::uint32_t size = 256;
  const std::uint32_t layers = 3;
  // The noise is an h by h grid spread over the even rows and columns, so 256 gives 128 by 128
  // values per layer.
  const std::uint32_t h = size / 2;
  const std::vector<std::uint8_t> grain = make_grain_noise(size, layers);
  // Park-Miller with multiplier 48271, written out rather than taken from <random>.
  std::uint64_t state = 1;
  for (std::uint32_t layer = 0; layer < layers; ++layer)
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < h; ++x) {
        state = state * 48271 % 2147483647;
        // Noise (x, y) of a layer sits at row 2y, column 2x, and only its low byte is kept.
        ASSERT_EQ(grain[(std::size_t{layer} * size + 2 * y) * size + 2 * x], state & 0xFF)
            << "layer " << layer << " noise (" << x << ", " << y << ")";
      }
}

TEST(GrainNoise, TwoRunsGiveTheSameGrain) { EXPECT_EQ(make_grain_noise(64, 4), make_grain_noise(64, 4)); }

// A size of 7 leaves the last row and column without an even source, so each copies the row or
// column next to it.
TEST(GrainNoise, AnOddLayersOpenEdgeRepeatsItsNeighbours) {
  const std::uint32_t size = 7;
  const std::vector<std::uint8_t> grain = make_grain_noise(size, 2);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    const std::uint8_t *t = grain.data() + layer * size * size;
    for (std::uint32_t y = 0; y + 1 < size; ++y)
      EXPECT_EQ(t[y * size + size - 1], t[y * size + size - 2]) << "row " << y;
    for (std::uint32_t x = 0; x < size; ++x)
      EXPECT_EQ(t[(size - 1) * size + x], t[(size - 2) * size + x]) << "column " << x;
  }
}

TEST(GrainNoise, TexelCountsBeyondTheAddressRangeAreRefusedBeforeAllocating) {
  const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  // 65536^2 wraps to 0 in 32 bits; with 2^31 layers the product passes 2^63.
  try {
    // The call must throw length_error before allocating, with a message giving the size twice and
    // the layer count.
    make_grain_noise(65536, 2147483648u);
    ADD_FAILURE() << "no error";
  } catch (const std::length_error &e) {
    EXPECT_STREQ(e.what(), "grain of 65536 x 65536 texels in 2147483648 layers is too large");
  }
  // The largest 32-bit size and layer count are refused the same way.
  EXPECT_THROW(make_grain_noise(most, most), std::length_error);
}

}  // namespace

}  // namespace grain_noise_test
}  // namespace
