#ifndef QEL_PRODUCTION_GREETINGS_H
#define QEL_PRODUCTION_GREETINGS_H

#include "datafile/object_loader.h"
#include "demoscene/interpolation_action.h"
#include "math/vector.h"
#include "production/content_action.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Qel::DataFile {
class Collection;
}

// Writes texts with 800 of the screen's cells: the cells leave their places and crawl as
// dots along the outlines of large letters, read from "greets_letters.txt", wobbling on
// small circles. Each text is laid out by a Greetings::GreetAction, which slides it in from
// the right and out to the left.
class Greetings : public ScreenState::ContentAction<Qel::DemoScene::Action> {
public:
  class Path;
  class LettersLoader;
  class GreetAction;

  using Vector2 = Qel::LinAl::Vector<float, 2>;
  using Vector3 = Qel::LinAl::Vector<float, 3>;

  static constexpr unsigned dot_count = 800;

  struct Dot {
    std::uint32_t cell = 0;
    float distance = 0;
    // Null until a text uses the dot.
    const Path *path = nullptr;
    // The letter's column and the text's baseline.
    Vector2 offset;
    float slide = 0;
    // Of the wobble, in [0, 2π).
    float angle = 0;
  };

  // Reads the letters (IO::file_not_found when no source has "greets_letters.txt"; the
  // file's errors as data-file errors) and gives dot i the cell of column i / 20, row
  // 5 + i mod 20.
  Greetings(ScreenState &screen, const Qel::DataFile::Collection &resources);

  // Shares the dots among the text's letters in proportion to their outline lengths, six
  // columns a character centred on column 20, squeezed to the screen's 40 columns.
  // Characters without an outline take their columns but no dots.
  void set_text(const std::string &text, float base);

  // Dots crawl two units of outline a beat and wobble once a beat.
  void tick(float beat, float delta) override;
  void fill_positions(Vector3 *positions, std::size_t count) override;

  // Outlines by upper-case character code.
  std::map<signed char, Path> letters;
  std::vector<Dot> dots;
  float scale = 1;
};

// A letter's outline: points with the length of the segment before each and the distance
// from the first.
class Greetings::Path {
public:
  class Loader;

  struct Point {
    float x;
    float y;
    float segment;
    float distance;
  };

  void append(float x, float y);
  // The point at distance d along the outline, clamped to its ends.
  Vector2 get_point(float d) const;
  float get_length() const { return points.empty() ? 0 : points.back().distance; }

  std::vector<Point> points;
};

// "point" x y.
class Greetings::Path::Loader : public Qel::DataFile::ObjectLoader<Path> {
public:
  explicit Loader(Path &path);

protected:
  void init_actions() override;

private:
  void point(float x, float y) { obj.append(x, y); }
};

// "letter" CODE { points }; the first outline of a code stays.
class Greetings::LettersLoader : public Qel::DataFile::ObjectLoader<Greetings> {
public:
  explicit LettersLoader(Greetings &greetings);

protected:
  void init_actions() override;

private:
  void letter(int code);
};

// The timeline's "greet": lays its text out on the target when it starts; over its length
// the dots slide in during the first quarter, hold, and slide out in the last.
class Greetings::GreetAction : public Qel::DemoScene::InterpolationAction {
public:
  class Loader;

  GreetAction() : InterpolationAction(LINEAR) {}

  // std::logic_error "no greetings", then "empty text".
  void validate() const override;
  void start(float start_beat, float length) override;
  void interpolate(float value, float delta) override;

  Greetings *target = nullptr;
  std::string text;
  float base = 10;
  // Per dot, in [0, 40): when it arrives and leaves. Drawn anew at every start from the
  // start beat, so a run always shows the same slides.
  std::vector<float> delays;
};

// "base", "target" naming the demo's Greetings thing, "text".
class Greetings::GreetAction::Loader
    : public Qel::DataFile::DerivedObjectLoader<GreetAction, Qel::DemoScene::Action::Loader> {
public:
  Loader(GreetAction &action, Qel::DemoScene::Demo &demo);

protected:
  void init_actions() override;

private:
  void set_base(float base) { obj.base = base; }
  void set_target(const std::string &name);
  void set_text(const std::string &text) { obj.text = text; }
};

#endif
