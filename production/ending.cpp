/*
 * Overwrites screen cells in a fixed shuffled order: start shuffles the cell indices, tick sets
 * how many are hit from the beats elapsed, and both fill hooks write to that many cells, first in
 * the shuffled order.
 */
#include "production/ending.h"

#include "production/fixed_shuffle.h"

#include <numeric>
#include <utility>

void Ending::start(float beat, float length) {
  order.resize(ScreenState::cell_count);
  std::iota(order.begin(), order.end(), std::uint16_t(0));
  fixed_shuffle(order.size(), [this](std::size_t a, std::size_t b) { std::swap(order[a], order[b]); });
  start_beat = beat;
  // order and start_beat are set before the base start adds this source to the screen.
  ContentAction::start(beat, length);
}

void Ending::tick(float beat, float) {
  const float t = beat - start_beat;
  // For example, 1.2 beats in gives 600 cells.
  if (t > 2.0f)
    count = 1000;
  else if (t > 1.67f)
    count = 800;
  else if (t > 1.0f)
    count = 600;
  else if (t > 0.5f)
    count = 400;
  else
    count = 200;
}

void Ending::fill_characters(std::uint8_t *codes, std::size_t size) {
  // The loop stops at order's size, and cells at or past size are skipped.
  for (std::uint32_t i = 0; i < count && i < order.size(); ++i)
    if (order[i] < size)
      codes[order[i]] = 32;
}

void Ending::fill_phases(float *phases, std::size_t size) {
  for (std::uint32_t i = 0; i < count && i < order.size(); ++i)
    if (order[i] < size)
      phases[order[i]] = 1.0f;
}
