/*
 * Turns a capture harness's sample file into measures of the 40 × 25 character cells, one frame at
 * a time. Each of the 160 × 90 samples is mapped from its pixel back into cell coordinates under
 * the camera's framing. That mapping sorts the samples into those on the cells, those in a
 * one-cell margin around them, and the rest. Coverage, change and jump are shares of the on-cell
 * samples, whose index list is built once and reused, while overhang is a share of the margin
 * samples. Jump takes colours from one ColorNumbering, whose colour list lasts across calls so
 * that the bits of every frame it numbers mean the same colours.
 */
#include "tests/production/screen_sample_helpers.h"

#include "tests/support/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace QelTest {

namespace screen_sample_helpers {

// screen.camera frames 28 rows at 16:9 around the cells' centre (20, 12.5).
constexpr double view_height = 28, view_width = 28 * 16.0 / 9, center_x = 20, center_y = 12.5;
constexpr unsigned target_width = 1920, target_height = 1080, step = 12;
constexpr int columns = ScreenSamples::columns, rows = ScreenSamples::rows;
// The paper under the cells (screen_bg.glsl), in 8 bits.
constexpr int paper[3] = {41, 36, 140};
// Colours closer than this are the same: the palette's nearest pair lies 20 apart.
constexpr int tolerance = 8;
// Six samples, a little under two cells: more than any cell moves from one frame to the
// next at the harness's rate.
constexpr int reach = 6;

// Where a sample lies in cell coordinates.
double cell_x(int column) {
  // The sample's centre pixel (column × 12 + 6) is scaled from the target's width into view units,
  // then shifted so the view's centre lands on x = 20. Column 0 gives about −4.73 and column 159
  // about 44.73, so the outermost samples lie well off the cells.
  return (column * step + step / 2.0) / target_width * view_width + center_x - view_width / 2;
}
// Pixel rows count downward but cell y counts upward, hence the subtraction from the view's top
// edge at 26.5. Row 0 gives about 26.34 and row 89 about −1.34.
double cell_y(int row) { return center_y + view_height / 2 - (row * step + step / 2.0) / target_height * view_height; }

bool on_cells(int column, int row) {
  const double x = cell_x(column), y = cell_y(row);
  // The bounds are strict, so a sample exactly on an edge of the 40 × 25 area counts as off the
  // cells.
  return x > 0 && x < 40 && y > 0 && y < 25;
}

bool on_margin(int column, int row) {
  const double x = cell_x(column), y = cell_y(row);
  // This is a ring one cell unit wide around the cells. Samples farther out, such as each row's
  // first, belong to neither set.
  return !on_cells(column, row) && x > -1 && x < 41 && y > -1 && y < 26;
}

// The indices of the samples that lie on the cells, not on the border around them.
const std::vector<int> &cell_samples() {
  // Built on the first call and kept for the program's life. The indices ascend in row-major
  // order, matching the layout of ScreenSamples::rgb.
  static const std::vector<int> samples = [] {
    std::vector<int> on;
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column)
        if (on_cells(column, row))
          on.push_back(row * columns + column);
    return on;
  }();
  return samples;
}

// The bytes are promoted to int before subtracting, so no difference wraps. A channel exactly 8
// apart still counts as the same.
bool differs(const unsigned char *a, const int *b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > tolerance)
      return true;
  return false;
}

template <typename Counted>
double share_of_cells(Counted counted) {
  unsigned counted_samples = 0;
  for (int i : cell_samples())
    counted_samples += counted(i);
  return double(counted_samples) / double(cell_samples().size());
}

}  // namespace screen_sample_helpers
using namespace screen_sample_helpers;

std::vector<ScreenSamples> read_screen_samples(const std::string &path) {
  const std::string bytes = read_bytes(path);
  // 160 × 90 × 3 = 43200 bytes per frame. An empty file passes the check below and yields no
  // frames.
  constexpr std::size_t frame_size = ScreenSamples::columns * ScreenSamples::rows * 3;
  if (bytes.size() % frame_size)
    throw std::runtime_error(path + ": " + std::to_string(bytes.size()) + " bytes, no whole number of frames");
  std::vector<ScreenSamples> frames(bytes.size() / frame_size);
  for (std::size_t i = 0; i < frames.size(); ++i)
    frames[i].rgb.assign(bytes.begin() + i * frame_size, bytes.begin() + (i + 1) * frame_size);
  return frames;
}

double coverage(const ScreenSamples &frame) {
  return share_of_cells([&](int i) { return differs(&frame.rgb[3 * i], paper); });
}

double change(const ScreenSamples &a, const ScreenSamples &b) {
  return share_of_cells([&](int i) {
    const int other[3] = {b.rgb[3 * i], b.rgb[3 * i + 1], b.rgb[3 * i + 2]};
    return differs(&a.rgb[3 * i], other);
  });
}

double overhang(const ScreenSamples &frame) {
  unsigned margin = 0, covered = 0;
  for (int row = 0; row < rows; ++row) {
    // Column 0 lies near x = −4.73, beyond the margin's −1 bound, so it shows the row's plain
    // border shade.
    const unsigned char *border = &frame.rgb[3 * row * columns];
    const int shade[3] = {border[0], border[1], border[2]};
    for (int column = 0; column < columns; ++column)
      if (on_margin(column, row)) {
        ++margin;
        covered += differs(&frame.rgb[3 * (row * columns + column)], shade);
      }
  }
  // Rows whose y falls outside (−1, 26) add no margin samples, so the denominator is the same for
  // every frame.
  return double(covered) / double(margin);
}

// The border's shades count as no colour; the near colours come from a row pass, then a
// column pass.
ScreenColors ColorNumbering::colors_of(const ScreenSamples &frame) {
  // Both layers start at zero. Samples off the cells keep 0 in own and so add nothing to any near
  // value.
  ScreenColors result{std::vector<std::uint64_t>(columns * rows), std::vector<std::uint64_t>(columns * rows)};
  for (int i : cell_samples()) {
    // Packed as 0xRRGGBB and matched exactly, with none of the tolerance that differs applies.
    const std::uint32_t color = frame.rgb[3 * i] << 16 | frame.rgb[3 * i + 1] << 8 | frame.rgb[3 * i + 2];
    const auto found = std::find(colors.begin(), colors.end(), color);
    // This check comes before the shift below, so a bit index of 64 or more is never formed.
    if (found == colors.end() && colors.size() == 64)
      throw std::runtime_error("more than 64 colours on the cells of the frames");
    // For a new colour, found equals end, so its bit is colors.size(), the slot the push_back
    // below then fills. For example, the third distinct colour gets bit 2.
    result.own[i] = std::uint64_t(1) << (found - colors.begin());
    if (found == colors.end())
      colors.push_back(color);
  }
  std::vector<std::uint64_t> across(columns * rows);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      std::uint64_t bits = 0;
      // The window spans up to 13 columns, clipped at the row's ends.
      for (int c = std::max(0, column - reach); c <= std::min(columns - 1, column + reach); ++c)
        bits |= result.own[row * columns + c];
      across[row * columns + column] = bits;
    }
  // Only on-cell samples get a near value, and they are the only ones jump reads. Each is the OR
  // of own over a 13 × 13 block: column 50, row 40 covers columns 44–56 and rows 34–46.
  for (int i : cell_samples()) {
    const int row = i / columns, column = i % columns;
    std::uint64_t bits = 0;
    for (int r = std::max(0, row - reach); r <= std::min(rows - 1, row + reach); ++r)
      bits |= across[r * columns + column];
    result.near[i] = bits;
  }
  return result;
}

double jump(const ScreenColors &a, const ScreenColors &b) {
  // Every on-cell sample has exactly one own bit, so the AND is zero only when that colour is
  // absent from the other frame's block. The bits are comparable only when both frames came from
  // the same ColorNumbering.
  const double appeared = share_of_cells([&](int i) { return !(b.own[i] & a.near[i]); });
  const double vanished = share_of_cells([&](int i) { return !(a.own[i] & b.near[i]); });
  return std::max(appeared, vanished);
}

}  // namespace QelTest
