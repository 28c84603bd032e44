/*
 * Generates the film grain's texel bytes. One NoiseTile of half the size is reused for every
 * layer: fill draws fresh bytes from a single minstd_rand stream and precomputes the wrapped
 * differences, then upscale writes the doubled tile into that layer. fill must run before upscale
 * for each layer. For odd sizes, fill_open_edges patches the last row and column afterwards.
 */
#include "demoscene/grain_noise.h"

#include "strings/format.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

namespace Qel::DemoScene {

namespace {

std::uint8_t clamp_byte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// One layer's noise with its differences, indices wrapping around modulo h.
class NoiseTile {
public:
  // h is half the output size. For size 0 or 1, h is 0, the arrays are empty and neither fill nor
  // upscale writes anything.
  explicit NoiseTile(std::size_t h) : h(h), s(h * h), dx(h * h), dy(h * h), dxy(h * h) {}

  void fill(std::minstd_rand &random) {
    for (std::uint8_t &value : s)
      value = static_cast<std::uint8_t>(random() & 0xFF);
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < h; ++x) {
        // These are central differences with wrapping, in the range -255 to 255, so they fit in
        // int16. For example, neighbours 10 and 200 give dx = 190.
        dx[at(y, x)] = static_cast<std::int16_t>(noise(y, next(x)) - noise(y, prev(x)));
        dy[at(y, x)] = static_cast<std::int16_t>(noise(next(y), x) - noise(prev(y), x));
      }
    // This second pass is needed because dxy reads dy at neighbouring columns, so all of dy must
    // be finished first.
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < h; ++x)
        dxy[at(y, x)] = static_cast<std::int16_t>(dy[at(y, next(x))] - dy[at(y, prev(x))]);
  }

  // Writes the 2h x 2h upscaled tile into rows of `stride` bytes.
  void upscale(std::uint8_t *out, std::size_t stride) const {
    for (std::size_t y = 0; y < h; ++y) {
      const std::size_t y1 = next(y);
      // Tile row y produces output rows 2y and 2y+1, and tile column x produces output columns 2x
      // and 2x+1.
      std::uint8_t *even = out + 2 * y * stride;
      std::uint8_t *odd = even + stride;
      for (std::size_t x = 0; x < h; ++x) {
        const std::size_t x1 = next(x);
        const int s00 = noise(y, x);
        const int s01 = noise(y, x1);
        const int s10 = noise(y1, x);
        const int s11 = noise(y1, x1);
        // The texel at even row and even column copies the sample exactly, so no clamp is needed.
        even[2 * x] = static_cast<std::uint8_t>(s00);
        // dx(x) - dx(x1) expands to s00 + s01 - s(x-1) - s(x+2), so this gives the half-way
        // Catmull-Rom value (9*s00 + 9*s01 - s(x-1) - s(x+2)) / 16. For the row 0, 16, 32, 48 it
        // gives (144 + 288 - 48) / 16 = 24. The result can overshoot 0..255, hence the clamp.
        even[2 * x + 1] = clamp_byte((dx[at(y, x)] + 8 * s00 + 8 * s01 - dx[at(y, x1)]) / 16);
        odd[2 * x] = clamp_byte((dy[at(y, x)] + 8 * s00 + 8 * s10 - dy[at(y1, x)]) / 16);
        // The centre texel applies the half-way weights in both directions at once, which is why
        // the sum is divided by 16 * 16 = 256.
        odd[2 * x + 1] = clamp_byte((64 * (s00 + s01 + s10 + s11) + corner(y, x, x1) - corner(y1, x, x1)) / 256);
      }
    }
  }

private:
  std::size_t at(std::size_t y, std::size_t x) const { return y * h + x; }
  // next and prev wrap around, so the texels on one edge are interpolated from the opposite edge
  // and the layer tiles seamlessly.
  std::size_t next(std::size_t i) const { return i + 1 == h ? 0 : i + 1; }
  std::size_t prev(std::size_t i) const { return i == 0 ? h - 1 : i - 1; }
  int noise(std::size_t y, std::size_t x) const { return s[at(y, x)]; }
  int corner(std::size_t r, std::size_t x, std::size_t x1) const {
    return dxy[at(r, x)] - dxy[at(r, x1)] + 8 * (dy[at(r, x)] + dy[at(r, x1)]);
  }

  std::size_t h;
  std::vector<std::uint8_t> s;
  std::vector<std::int16_t> dx;
  std::vector<std::int16_t> dy;
  std::vector<std::int16_t> dxy;
};

// The last row and column of an odd-sized layer, which the tile does not cover.
void fill_open_edges(std::uint8_t *layer, std::size_t size) {
  // A size of 1 gives an empty tile, so the single texel is set explicitly.
  if (size == 1) {
    layer[0] = 255;
    return;
  }
  // Column size-1 copies column size-2 in every row but the last. The last row then copies row
  // size-2 whole, which picks up its already copied last texel.
  for (std::size_t y = 0; y + 1 < size; ++y)
    layer[y * size + size - 1] = layer[y * size + size - 2];
  std::memcpy(layer + (size - 1) * size, layer + (size - 2) * size, size);
}

}  // namespace

std::vector<std::uint8_t> make_grain_noise(std::uint32_t size, std::uint32_t layers) {
  // size^2 fits in 64 bits; with the layers it may not, nor in the address range.
  const std::uint64_t layer_bytes = std::uint64_t{size} * size;
  const std::uint64_t limit = std::min<std::uint64_t>(std::numeric_limits<std::size_t>::max(),
                                                      std::numeric_limits<std::ptrdiff_t>::max());
  if (layers && layer_bytes > limit / layers)
    throw std::length_error(format("grain of %u x %u texels in %u layers is too large", size, size, layers));
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(layer_bytes * layers));
  // The fixed seed makes the grain the same on every run.
  std::minstd_rand random(1);
  // size / 2 rounds down: a size of 5 gives a 2 x 2 tile, which upscales to 4 x 4 and leaves one
  // row and one column to fill_open_edges.
  NoiseTile tile(size / 2);
  for (std::uint32_t i = 0; i < layers; ++i) {
    std::uint8_t *layer = texels.data() + static_cast<std::size_t>(layer_bytes) * i;
    tile.fill(random);
    // The stride is the full size, so the 2h columns that upscale writes sit at the start of each
    // size-byte row.
    tile.upscale(layer, size);
    if (size % 2)
      fill_open_edges(layer, size);
  }
  return texels;
}

}  // namespace Qel::DemoScene
