/*
 * Keeps the cells and runs their update. On each tick, every active content source overwrites
 * copies of the cells' next codes, next colours, phases and positions, one layer at a time.
 * flip_cells then turns each phase into a shown code and a flip factor, and finished sources are
 * dropped. set_gradient mirrors the border gradient into the shader data, and BorderFade moves
 * that gradient over time. Tick is the action that calls tick once per update.
 */
#include "production/screen_state.h"

#include "datafile/loader_actions.h"
#include "demoscene/demo.h"
#include "production/screen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using Qel::LinAl::Vector;

// The default hooks do nothing, so a source overrides only the layers it declares.
void ScreenState::ContentSource::fill_characters(std::uint8_t *, std::size_t) {}

void ScreenState::ContentSource::fill_colors(std::uint8_t *, std::size_t) {}

void ScreenState::ContentSource::fill_positions(Vector<float, 3> *, std::size_t) {}

void ScreenState::ContentSource::fill_phases(float *, std::size_t) {}

void ScreenState::Tick::tick(float, float) { screen->tick(); }

void ScreenState::BorderFade::validate() const {
  if (!screen)
    throw std::logic_error("null screen");
}

void ScreenState::BorderFade::start(float start_beat, float length) {
  // The start values are read when the fade starts, so the fade continues from whatever gradient
  // an earlier fade left.
  start_bottom = screen->get_gradient_bottom();
  start_top = screen->get_gradient_top();
  InterpolationAction::start(start_beat, length);
}

void ScreenState::BorderFade::interpolate(float value, float) {
  // Linear blend by value; for example, start 1, end 0 and value 0.25 give 0.75.
  const float keep = 1 - value;
  screen->set_gradient(start_bottom * keep + end_bottom * value, start_top * keep + end_top * value);
}

ScreenState::BorderFade::Loader::Loader(BorderFade &fade, Qel::DemoScene::Demo &demo)
    : DerivedObjectLoader(fade, demo) {
  set_actions(shared_actions<Loader>());
}

void ScreenState::BorderFade::Loader::init_actions() {
  using namespace Qel::DataFile;
  add_keyword("gradient", new LoaderFuncN<Loader, float, float>(&Loader::gradient));
  add_keyword("screen", new LoaderFunc1<Loader, const std::string &>(&Loader::screen));
}

void ScreenState::BorderFade::Loader::gradient(float bottom, float top) {
  obj.end_bottom = bottom;
  obj.end_top = top;
}

void ScreenState::BorderFade::Loader::screen(const std::string &name) { obj.screen = demo.get_thing<Screen>(name); }

ScreenState::ScreenState()
    : cells(cell_count), byte_layer(cell_count), phase_layer(cell_count), position_layer(cell_count) {
  for (unsigned i = 0; i < cell_count; ++i) {
    Cell &cell = cells[i];
    // For example, i 41 is column 1, row 1, with home (1.5, 23.5, 0).
    cell.position = Vector<float, 3>(static_cast<float>(i % columns) + 0.5f,
                                     24.5f - static_cast<float>(i / columns), 0.0f);
    // Initial codes run through all 256 and colours through 16 in cell order; phase starts at 0
    // and flip at 1, face up.
    cell.code = i % 256;
    cell.color = i % 16;
    cell.flip = 1;
  }
  // Puts the default gradient into shdata so that both uniforms exist before any fade runs.
  set_gradient(gradient_bottom, gradient_top);
}

void ScreenState::set_gradient(float bottom, float top) {
  gradient_bottom = bottom;
  gradient_top = top;
  shdata.uniform("gradient_bottom", bottom);
  shdata.uniform("gradient_top", top);
}

void ScreenState::tick() {
  // byte_layer serves both byte layers, which is possible because each call copies it back into
  // the cells before the next call. Phases are gathered before flip_cells so that a flip uses this
  // tick's phase and next code.
  update_layer(&Cell::next_code, LAYER_CHARACTERS, &ContentSource::fill_characters, byte_layer);
  update_layer(&Cell::next_color, LAYER_COLORS, &ContentSource::fill_colors, byte_layer);
  update_layer(&Cell::phase, LAYER_PHASES, &ContentSource::fill_phases, phase_layer);
  update_layer(&Cell::position, LAYER_POSITIONS, &ContentSource::fill_positions, position_layer);
  flip_cells();
  // Removing the finished sources keeps the others in their start order.
  std::erase_if(sources, [](const ContentSource *source) { return (source->get_layers() & FINISHED) != 0; });
}

template <typename T>
void ScreenState::update_layer(T Cell::*field, std::uint32_t flag, void (ContentSource::*hook)(T *, std::size_t),
                               std::vector<T> &layer) {
  const auto fills = [flag](const ContentSource *source) { return (source->get_layers() & flag) != 0; };
  // With no source for this layer the cells are left untouched and both copies are skipped.
  if (std::none_of(sources.begin(), sources.end(), fills))
    return;
  // The array starts with the cells' current values, so elements a source leaves alone keep them,
  // and each later source sees its predecessors' writes.
  for (std::size_t i = 0; i < cells.size(); ++i)
    layer[i] = cells[i].*field;
  // A finished source still fills in the tick that removes it.
  for (ContentSource *source : sources)
    if (fills(source))
      (source->*hook)(layer.data(), layer.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i].*field = layer[i];
}

void ScreenState::flip_cells() {
  for (Cell &cell : cells) {
    const float p = cell.phase;
    float d = p;
    // Past half a turn the cell shows its next code and colour, and d is measured from the next
    // whole turn so that flip rises back to 1. For example, p 0.7 gives d −0.3 and p 1.7 gives
    // phase 0.7 and d −0.3; both give flip cos(0.3π).
    if (p > 0.5f) {
      cell.code = cell.next_code;
      cell.color = cell.next_color;
      if (p >= 1) {
        // The stored phase wraps once per tick.
        cell.phase = p - 1;
        d = cell.phase > 0.5f ? cell.phase - 1 : cell.phase;
      } else {
        // A phase of 2 or more loses only 1 per tick, so it stays above 1 into the next tick.
        d = p - 1;
      }
    }
    // cos(π d) as cos(2π × d/2): the half in single precision, the product in double,
    // rounded to float before the cosine.
    const float half = d * 0.5f;
    cell.flip = std::cos(static_cast<float>(static_cast<double>(half) * 6.283185307179586));
  }
}
