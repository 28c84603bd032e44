#include "tests/production/screen_sample_helpers.h"

#include "tests/support/scratch_dir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace QelTest {

namespace screen_sample_helpers {

// screen.camera frames 28 rows at 16:9 around the cells' centre (20, 12.5).
constexpr double view_height = 28, view_width = 28 * 16.0 / 9, center_x = 20, center_y = 12.5;
constexpr unsigned target_width = 1920, target_height = 1080, step = 12;
// The paper under the cells (screen_bg.glsl), in 8 bits.
constexpr int paper[3] = {41, 36, 140};
// Colours closer than this are the same: the palette's nearest pair lies 20 apart.
constexpr int tolerance = 8;

bool on_cells(unsigned column, unsigned row) {
  const double x = (column * step + step / 2.0) / target_width * view_width + center_x - view_width / 2;
  const double y = center_y + view_height / 2 - (row * step + step / 2.0) / target_height * view_height;
  return x > 0 && x < 40 && y > 0 && y < 25;
}

bool differs(const unsigned char *a, const int *b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > tolerance)
      return true;
  return false;
}

template <typename Counted>
double share_of_cells(Counted counted) {
  unsigned on = 0, counted_samples = 0;
  for (unsigned row = 0; row < ScreenSamples::rows; ++row)
    for (unsigned column = 0; column < ScreenSamples::columns; ++column)
      if (on_cells(column, row)) {
        ++on;
        counted_samples += counted((row * ScreenSamples::columns + column) * 3);
      }
  return double(counted_samples) / on;
}

// Six samples, a little under two cells: more than any cell moves from one frame to the
// next at the harness's rate.
constexpr int reach = 6;

using ColorSet = std::uint64_t;

// Each sample's colour on the cells as a bit of one numbering shared by both frames; the
// border's shades count as no colour.
std::vector<ColorSet> color_bits(const ScreenSamples &frame, std::vector<std::uint32_t> &colors) {
  std::vector<ColorSet> bits(frame.rgb.size() / 3);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (!on_cells(i % ScreenSamples::columns, i / ScreenSamples::columns))
      continue;
    const std::uint32_t color = frame.rgb[3 * i] << 16 | frame.rgb[3 * i + 1] << 8 | frame.rgb[3 * i + 2];
    const auto found = std::find(colors.begin(), colors.end(), color);
    if (found == colors.end() && colors.size() == 64)
      throw std::runtime_error("more than 64 colours on the cells of two frames");
    bits[i] = ColorSet(1) << (found - colors.begin());
    if (found == colors.end())
      colors.push_back(color);
  }
  return bits;
}

// The colours found within `reach` samples of each sample, a row pass then a column pass.
std::vector<ColorSet> near_colors(const std::vector<ColorSet> &bits) {
  constexpr int columns = ScreenSamples::columns, rows = ScreenSamples::rows;
  std::vector<ColorSet> across(bits.size()), near(bits.size());
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      for (int c = std::max(0, column - reach); c <= std::min(columns - 1, column + reach); ++c)
        across[row * columns + column] |= bits[row * columns + c];
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      for (int r = std::max(0, row - reach); r <= std::min(rows - 1, row + reach); ++r)
        near[row * columns + column] |= across[r * columns + column];
  return near;
}

}  // namespace screen_sample_helpers
using namespace screen_sample_helpers;

std::vector<ScreenSamples> read_screen_samples(const std::string &path) {
  const std::string bytes = read_bytes(path);
  constexpr std::size_t frame_size = ScreenSamples::columns * ScreenSamples::rows * 3;
  if (bytes.size() % frame_size)
    throw std::runtime_error(path + ": " + std::to_string(bytes.size()) + " bytes, no whole number of frames");
  std::vector<ScreenSamples> frames(bytes.size() / frame_size);
  for (std::size_t i = 0; i < frames.size(); ++i)
    frames[i].rgb.assign(bytes.begin() + i * frame_size, bytes.begin() + (i + 1) * frame_size);
  return frames;
}

double coverage(const ScreenSamples &frame) {
  return share_of_cells([&](std::size_t i) { return differs(&frame.rgb[i], paper); });
}

double change(const ScreenSamples &a, const ScreenSamples &b) {
  return share_of_cells([&](std::size_t i) {
    const int other[3] = {b.rgb[i], b.rgb[i + 1], b.rgb[i + 2]};
    return differs(&a.rgb[i], other);
  });
}

double jump(const ScreenSamples &a, const ScreenSamples &b) {
  std::vector<std::uint32_t> colors;
  const std::vector<ColorSet> bits_a = color_bits(a, colors), bits_b = color_bits(b, colors);
  const std::vector<ColorSet> near_a = near_colors(bits_a), near_b = near_colors(bits_b);
  const double appeared = share_of_cells([&](std::size_t i) { return !(bits_b[i / 3] & near_a[i / 3]); });
  const double vanished = share_of_cells([&](std::size_t i) { return !(bits_a[i / 3] & near_b[i / 3]); });
  return std::max(appeared, vanished);
}

}  // namespace QelTest
