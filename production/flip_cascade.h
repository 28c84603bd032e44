#ifndef QEL_PRODUCTION_FLIP_CASCADE_H
#define QEL_PRODUCTION_FLIP_CASCADE_H

#include "demoscene/interpolation_action.h"
#include "production/content_action.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The timeline's "flip_cascade": over its length turns the cells of a rectangle over one
// after another, in reading order or a fixed shuffle, each flip taking `overlap` of the
// length besides its own slot; the flips reveal the next contents other actions set. With
// reset_positions, a cell that has flipped half-way goes back to its home.
class FlipCascade : public ScreenState::ContentAction<Qel::DemoScene::InterpolationAction> {
public:
  class Loader;

  FlipCascade() : ContentAction(nullptr, ScreenState::LAYER_PHASES, LINEAR) {}

  void start(float start_beat, float length) override;
  void interpolate(float progress, float) override { value = progress; }
  void fill_phases(float *phases, std::size_t count) override;
  void fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count) override;

  // Of entry i of the order, clamped to [0, 1].
  float get_phase(std::size_t i) const;

  float overlap = 0.5f;
  bool reset_positions = false;
  float value = 0;
  std::vector<std::uint16_t> order;
  bool randomized = true;
  // Columns x0 to x1 and rows y0 to y1 (0 at the top), inclusive; reversed is empty.
  std::array<int, 4> bounds{0, 0, 39, 24};

private:
  float get_unclamped_phase(std::size_t i) const;
};

// "bounds", "overlap", "randomized", "reset_positions" and the content action's "screen".
// Bounds off the grid (std::logic_error "bounds out of range") and an overlap outside 0 to
// 1 ("overlap out of range") are refused when read: they would name other cells or stop
// the flips.
class FlipCascade::Loader
    : public Qel::DataFile::DerivedObjectLoader<
          FlipCascade, ScreenState::ContentAction<Qel::DemoScene::InterpolationAction>::Loader> {
public:
  Loader(FlipCascade &cascade, Qel::DemoScene::Demo &demo);

protected:
  void init_actions() override;

private:
  void set_bounds(int x0, int y0, int x1, int y1);
  void set_overlap(float overlap);
  void set_randomized(bool randomized) { obj.randomized = randomized; }
  void set_reset_positions(bool reset);
};

#endif
