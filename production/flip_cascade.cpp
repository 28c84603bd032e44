/*
 * Turns a rectangle's cells over in sequence. start lists the cells in reading order, shuffled if
 * randomized; interpolate stores the linear progress in value; and the fills map each entry's
 * place in the order to its phase or its home position. Entry i flips from value i·step over a
 * span of overlap + step, so the flips overlap and the last one ends at value 1.
 */
#include "production/flip_cascade.h"

#include "production/fixed_shuffle.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

void FlipCascade::start(float start_beat, float length) {
  const auto [x0, y0, x1, y1] = bounds;
  order.clear();
  // Rows outer and columns inner give reading order; with x0 > x1 or y0 > y1 the order stays
  // empty.
  for (int row = y0; row <= y1; ++row)
    for (int column = x0; column <= x1; ++column)
      order.push_back(static_cast<std::uint16_t>(row * ScreenState::columns + column));
  if (randomized)
    fixed_shuffle(order.size(), [this](std::size_t a, std::size_t b) { std::swap(order[a], order[b]); });
  // With value at 0, entry 0 gets phase 0 and every later entry comes out negative, which clamps
  // to 0, so no cell has begun to flip.
  value = 0;
  ContentAction::start(start_beat, length);
}

float FlipCascade::get_unclamped_phase(std::size_t i) const {
  // Example: four cells and overlap 0.5 give step 0.125, so entry 0 flips over value 0 to 0.625
  // and entry 3 over 0.375 to 1.
  const float step = (1 - overlap) / static_cast<float>(order.size());
  return (value - static_cast<float>(i) * step) / (overlap + step);
}

float FlipCascade::get_phase(std::size_t i) const {
  // The last entry's formula reaches 1 only in exact arithmetic; left just below it, its
  // cell would never finish the flip and would take every later next code at once.
  if (value >= 1)
    return 1;
  return std::clamp(get_unclamped_phase(i), 0.0f, 1.0f);
}

void FlipCascade::fill_phases(float *phases, std::size_t count) {
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] < count)
      phases[order[i]] = get_phase(i);
}

void FlipCascade::fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    const unsigned cell = order[i];
    // A cell is set home once its flip is half done, and again on every later fill; row 0, column
    // 3 goes to (3.5, 24.5).
    if (cell < count && get_unclamped_phase(i) >= 0.5f)
      positions[cell] = Qel::LinAl::Vector<float, 3>(static_cast<float>(cell % ScreenState::columns) + 0.5f,
                                                    24.5f - static_cast<float>(cell / ScreenState::columns), 0.0f);
  }
}

FlipCascade::Loader::Loader(FlipCascade &cascade, Qel::DemoScene::Demo &demo) : DerivedObjectLoader(cascade, demo) {
  set_actions(shared_actions<Loader>());
}

void FlipCascade::Loader::init_actions() {
  ContentAction::Loader::init_actions();
  add_keyword("bounds", new Qel::DataFile::LoaderFuncN<Loader, int, int, int, int>(&Loader::set_bounds));
  add_keyword("overlap", new Qel::DataFile::LoaderFunc1<Loader, float>(&Loader::set_overlap));
  add_keyword("randomized", new Qel::DataFile::LoaderFunc1<Loader, bool>(&Loader::set_randomized));
  add_keyword("reset_positions", new Qel::DataFile::LoaderFunc1<Loader, bool>(&Loader::set_reset_positions));
}

void FlipCascade::Loader::set_bounds(int x0, int y0, int x1, int y1) {
  const auto column = [](int x) { return x >= 0 && x < static_cast<int>(ScreenState::columns); };
  const auto row = [](int y) { return y >= 0 && y < static_cast<int>(ScreenState::rows); };
  // Each coordinate is checked on its own, so reversed corners pass and give an empty rectangle.
  if (!column(x0) || !column(x1) || !row(y0) || !row(y1))
    throw std::logic_error("bounds out of range");
  obj.bounds = {x0, y0, x1, y1};
}

void FlipCascade::Loader::set_overlap(float overlap) {
  // Written as a negation so that NaN is refused too.
  if (!(overlap >= 0 && overlap <= 1))
    throw std::logic_error("overlap out of range");
  obj.overlap = overlap;
}

void FlipCascade::Loader::set_reset_positions(bool reset) {
  obj.reset_positions = reset;
  if (reset)
    obj.layers |= ScreenState::LAYER_POSITIONS;
  else
    obj.layers &= ~std::uint32_t(ScreenState::LAYER_POSITIONS);
}
