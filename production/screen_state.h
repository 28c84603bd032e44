#ifndef QEL_PRODUCTION_SCREEN_STATE_H
#define QEL_PRODUCTION_SCREEN_STATE_H

#include "demoscene/interpolation_action.h"
#include "gl/materials/program_data.h"
#include "math/vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qel::DemoScene {
class Demo;
}

// What the character screen shows, apart from the GL objects that draw it: 40 × 25 cells,
// the content sources that fill their layers, and the border gradient. The cell in column
// col and row row (0 at the top) has index row × 40 + col and its home at
// (col + 0.5, 24.5 − row, 0). Screen adds the drawing; the effects and the timeline's
// actions need only this part.
class ScreenState {
public:
  static constexpr unsigned columns = 40;
  static constexpr unsigned rows = 25;
  static constexpr unsigned cell_count = columns * rows;

  // The flags of a content source's layers word.
  enum : std::uint32_t {
    LAYER_CHARACTERS = 1,
    LAYER_COLORS = 2,
    LAYER_PHASES = 4,
    LAYER_POSITIONS = 8,
    FINISHED = 0x10,
  };

  // One cell, uploaded byte for byte as a record of the shaders' uniform block
  // "CharacterData": keep the layout in step with them.
  struct Cell {
    Qel::LinAl::Vector<float, 3> position;
    std::uint32_t code;
    std::uint32_t color;
    // 0 face up; above 0.5 the cell shows its next code and colour.
    float phase;
    // cos(π d) of the wrapped phase d: 1 face up, 0 edge-on.
    float flip;
    std::uint8_t next_code;
    std::uint8_t next_color;
    std::uint8_t padding[2];
  };

  // Fills the layers it declares in get_layers. Each hook gets one element per cell in
  // cell order, holding the values the sources before it left, and overwrites them in
  // place without going past count.
  class ContentSource {
  public:
    virtual std::uint32_t get_layers() const = 0;
    virtual void fill_characters(std::uint8_t *codes, std::size_t count);
    virtual void fill_colors(std::uint8_t *colors, std::size_t count);
    virtual void fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count);
    virtual void fill_phases(float *phases, std::size_t count);

  protected:
    // Nobody deletes a source through this interface.
    ~ContentSource() = default;
  };

  // A content source that is a timeline action (B is DemoScene::Action or
  // DemoScene::InterpolationAction): active on the screen while the action runs.
  template <typename B>
  class ContentAction;

  // The permanent action that updates the screen once per sequencer update.
  class Tick : public Qel::DemoScene::Action {
  public:
    Tick() = default;
    explicit Tick(ScreenState &screen) : screen(&screen) {}

    void validate() const override {}
    void tick(float beat, float delta) override;

    ScreenState *screen = nullptr;
  };

  // The timeline's "screen_border": moves the border gradient to its end values along a
  // smoothstep.
  class BorderFade : public Qel::DemoScene::InterpolationAction {
  public:
    class Loader;

    BorderFade() : InterpolationAction(SMOOTH) {}

    // std::logic_error "null screen".
    void validate() const override;
    void start(float start_beat, float length) override;
    void interpolate(float value, float delta) override;

    ScreenState *screen = nullptr;
    float start_bottom = 0;
    float end_bottom = 0;
    float start_top = 0;
    float end_top = 0;
  };

  ScreenState();

  // One update: gathers the layers of the active sources in the fixed order characters,
  // colours, phases, positions; flips the cells; drops the sources that have finished.
  void tick();

  // Appends without looking for an earlier entry: a source started twice fills twice.
  void add_source(ContentSource &source) { sources.push_back(&source); }
  const std::vector<ContentSource *> &get_sources() const { return sources; }

  std::vector<Cell> &get_cells() { return cells; }
  const std::vector<Cell> &get_cells() const { return cells; }

  float get_gradient_bottom() const { return gradient_bottom; }
  float get_gradient_top() const { return gradient_top; }
  // Stores both values and sets them as the uniforms "gradient_bottom" and "gradient_top".
  void set_gradient(float bottom, float top);
  const Qel::GL::ProgramData &get_shader_data() const { return shdata; }

protected:
  std::vector<Cell> cells;
  Qel::GL::ProgramData shdata;
  float gradient_bottom = 1;
  float gradient_top = 1;
  // Active sources in the order they started; not owned.
  std::vector<ContentSource *> sources;

private:
  template <typename T>
  void update_layer(T Cell::*field, std::uint32_t flag, void (ContentSource::*hook)(T *, std::size_t),
                    std::vector<T> &layer);
  void flip_cells();

  // The layers' gathering arrays, made once so that a tick allocates nothing.
  std::vector<std::uint8_t> byte_layer;
  std::vector<float> phase_layer;
  std::vector<Qel::LinAl::Vector<float, 3>> position_layer;
};

// "gradient" with the end values at the bottom and the top (both 0 without it) and
// "screen" naming the demo's Screen thing.
class ScreenState::BorderFade::Loader
    : public Qel::DataFile::DerivedObjectLoader<BorderFade, Qel::DemoScene::Action::Loader> {
public:
  Loader(BorderFade &fade, Qel::DemoScene::Demo &demo);

protected:
  void init_actions() override;

private:
  void gradient(float bottom, float top);
  void screen(const std::string &name);
};

#endif
