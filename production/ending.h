#ifndef QEL_PRODUCTION_ENDING_H
#define QEL_PRODUCTION_ENDING_H

#include "production/content_action.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The timeline's "ending": blanks the whole screen in five growing waves of scattered cells
// within two beats of its start. Blanked cells get a space as their next code and phase 1,
// so they snap to blank at the screen's next flip; their colours stay.
class Ending : public ScreenState::ContentAction<Qel::DemoScene::Action> {
public:
  using Loader = ContentAction::Loader;

  Ending() : ContentAction(nullptr, ScreenState::LAYER_CHARACTERS | ScreenState::LAYER_PHASES) {}

  void start(float start_beat, float length) override;
  void tick(float beat, float delta) override;
  void fill_characters(std::uint8_t *codes, std::size_t count) override;
  void fill_phases(float *phases, std::size_t count) override;

  // Every cell once, in the fixed shuffle.
  std::vector<std::uint16_t> order;
  float start_beat = 0;
  // Cells of the order, from its front, blanked now.
  std::uint32_t count = 0;
};

#endif
