/*
 * Moves 800 screen cells as dots along letter outlines. The constructor reads the outlines and
 * gives each dot a fixed cell and a wobble angle; set_text assigns the dots to a text's letters;
 * tick crawls and wobbles them; fill_positions writes where they are. A GreetAction lays out its
 * text when it starts and afterwards changes only each dot's slide, using delays drawn from its
 * start beat.
 */
#include "production/greetings.h"

#include "datafile/collection.h"
#include "datafile/parser.h"
#include "io/buffered.h"
#include "io/except.h"
#include "production/fixed_shuffle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr float dot_total = Greetings::dot_count;

// Into [0, 2π): the angles only ever grow, by whole turns and more when a frame is long.
float wrap_angle(double angle) {
  double wrapped = std::fmod(angle, two_pi);
  if (wrapped < 0)
    wrapped += two_pi;
  const float result = static_cast<float>(wrapped);
  // Rounding to single precision may reach 2π itself.
  return result < static_cast<float>(two_pi) ? result : 0.0f;
}

signed char upper(char c) {
  // std::toupper takes its argument through unsigned char because it is undefined for negative
  // values other than EOF.
  return static_cast<signed char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

Greetings::Greetings(ScreenState &screen, const Qel::DataFile::Collection &resources)
    : ContentAction(&screen, ScreenState::LAYER_POSITIONS), dots(dot_count) {
  const char *const name = "greets_letters.txt";
  const std::unique_ptr<Qel::IO::Seekable> file(resources.open_raw(name));
  if (!file)
    throw Qel::IO::file_not_found(name);
  Qel::IO::Buffered in(*file);
  Qel::DataFile::Parser parser(in, name);
  LettersLoader loader(*this);
  loader.load(parser);
  for (unsigned i = 0; i < dot_count; ++i) {
    // Dots 0 to 19 fill one column top to bottom, starting 200 cells in; dot 21 gets cell 201 +
    // columns.
    dots[i].cell = i / 20 + (i % 20) * ScreenState::columns + 200;
    // Successive angles are 0.5625 of a turn apart, so they repeat every 16 dots (16 × 0.5625 = 9
    // turns).
    dots[i].angle = wrap_angle(static_cast<float>(i * 0.5625f) * two_pi);
  }
}

void Greetings::set_text(const std::string &text, float base) {
  float total = 0;
  for (char c : text)
    if (const auto found = letters.find(upper(c)); found != letters.end())
      total += found->second.get_length();

  // Character k is centred at 20 + 6k − 3(size − 1); a single character sits at 20, and two sit at
  // 17 and 23.
  float x = 20 - static_cast<float>(text.size() + 1) * 3;
  float laid_out = 0;
  for (char c : text) {
    x += 6;
    const auto found = letters.find(upper(c));
    // A text without outline length shares no dots: the run formulas would divide 0 by 0.
    if (found == letters.end() || total == 0)
      continue;
    const Path &path = found->second;
    const float length = path.get_length();
    // Signed: an outline of length 0 as the first letter gives the run 0 to -1.
    const long first = static_cast<long>(std::ceil(dot_total * laid_out / total));
    const long last = std::min(static_cast<long>(std::ceil(dot_total * (laid_out + length) / total - 1)), 799L);
    for (long j = first; j <= last; ++j) {
      Dot &dot = this->dots[j];
      dot.path = &path;
      dot.offset = Vector2(x, base);
      dot.slide = 0;
      // Dots are spaced total/800 apart along the joined outlines. For outlines of 30 and 10, the
      // first letter gets dots 0 to 599 and the second gets 600 to 799, with dot 600 at 600·40/800
      // − 30 = 0.
      dot.distance = static_cast<float>(j) * total / dot_total - laid_out;
    }
    // Shuffling the distances within the run scatters neighbouring cells along the letter instead
    // of laying them down in cell order.
    if (last >= first)
      fixed_shuffle(static_cast<std::size_t>(last + 1 - first), [&](std::size_t a, std::size_t b) {
        std::swap(this->dots[first + a].distance, this->dots[first + b].distance);
      });
    laid_out += length;
  }
  // Texts of up to six characters keep scale 1; ten characters give 40/60, about 0.67, applied
  // around column 20.
  scale = std::min(1.0f, 40.0f / (6.0f * static_cast<float>(text.size())));
}

void Greetings::tick(float, float delta) {
  const float turn = static_cast<float>(delta * two_pi);
  for (Dot &dot : dots) {
    if (!dot.path)
      continue;
    dot.distance += 2 * delta;
    const float length = dot.path->get_length();
    if (dot.distance > length)
      dot.distance -= length;
    dot.angle = wrap_angle(dot.angle + turn);
  }
}

void Greetings::fill_positions(Vector3 *positions, std::size_t count) {
  for (const Dot &dot : dots) {
    if (!dot.path || dot.cell >= count)
      continue;
    const Vector2 p = dot.path->get_point(dot.distance);
    // Only x is scaled, around column 20, and the slide is added after scaling, so it is not
    // shrunk.
    positions[dot.cell] = Vector3(((p.x + dot.offset.x + 0.3f * std::cos(dot.angle)) - 20) * scale + 20 + dot.slide,
                                  p.y + dot.offset.y + 0.3f * std::sin(dot.angle), 0.0f);
  }
}

void Greetings::Path::append(float x, float y) {
  Point point{x, y, 0, 0};
  if (!points.empty()) {
    const Point &previous = points.back();
    point.segment = std::hypot(x - previous.x, y - previous.y);
    point.distance = previous.distance + point.segment;
  }
  points.push_back(point);
}

Greetings::Vector2 Greetings::Path::get_point(float d) const {
  if (points.empty())
    return Vector2();
  // This finds the first point at or past d. Its predecessor lies below d, so q's segment is
  // positive. Example: distances 0, 5 and 11 for (0,0), (3,4) and (3,10) with d = 8 give t = 0.5
  // and the point (3, 7).
  const auto after = std::lower_bound(points.begin(), points.end(), d,
                                      [](const Point &p, float distance) { return p.distance < distance; });
  if (after == points.end())
    return Vector2(points.back().x, points.back().y);
  if (after == points.begin())
    return Vector2(after->x, after->y);
  const Point &p = *(after - 1);
  const Point &q = *after;
  const float t = (d - p.distance) / q.segment;
  return Vector2(p.x * (1 - t) + q.x * t, p.y * (1 - t) + q.y * t);
}

Greetings::Path::Loader::Loader(Path &path) : ObjectLoader(path) {
  set_actions(shared_actions<Loader>());
}

void Greetings::Path::Loader::init_actions() {
  add_keyword("point", new Qel::DataFile::LoaderFuncN<Loader, float, float>(&Loader::point));
}

Greetings::LettersLoader::LettersLoader(Greetings &greetings) : ObjectLoader(greetings) {
  set_actions(shared_actions<LettersLoader>());
}

void Greetings::LettersLoader::init_actions() {
  add_keyword("letter", new Qel::DataFile::LoaderFunc1<LettersLoader, int>(&LettersLoader::letter));
}

void Greetings::LettersLoader::letter(int code) {
  Path path;
  Path::Loader loader(path);
  load_sub(loader);
  obj.letters.emplace(static_cast<signed char>(code), std::move(path));
}

void Greetings::GreetAction::validate() const {
  if (!target)
    throw std::logic_error("no greetings");
  if (text.empty())
    throw std::logic_error("empty text");
}

void Greetings::GreetAction::start(float beat, float span) {
  target->set_text(text, base);
  InterpolationAction::start(beat, span);
  delays.resize(dot_count);
  // The seed is the start beat cut to an integer. A raw output times 2⁻³² can round to exactly 1
  // as a float, hence 39.999996, the largest float below 40.
  std::mt19937 generator(static_cast<std::uint32_t>(beat));
  for (float &delay : delays) {
    const float g = static_cast<float>(static_cast<std::uint32_t>(generator())) * 0x1p-32f;
    delay = g >= 1 ? 39.999996f : g * 40;
  }
}

void Greetings::GreetAction::interpolate(float value, float delta) {
  // p runs from 0 to 320. A dot starts with slide delay + 40, which is 40 to 80 columns to the
  // right, and lands at p = delay + 40, a value between 0.125 and 0.25.
  const float p = 320 * value;
  const std::size_t count = std::min<std::size_t>(dot_count, delays.size());
  std::vector<Dot> &dots = target->dots;
  if (value < 0.25f) {
    for (std::size_t i = 0; i < count; ++i)
      dots[i].slide = std::max(0.0f, delays[i] + 40 - p);
  } else if (value - delta < 0.25f) {
    for (Dot &dot : dots)
      dot.slide = 0;
  } else if (value > 0.75f) {
    for (std::size_t i = 0; i < count; ++i)
      dots[i].slide = std::min(0.0f, delays[i] + 240 - p);
  }
}

Greetings::GreetAction::Loader::Loader(GreetAction &action, Qel::DemoScene::Demo &demo)
    : DerivedObjectLoader(action, demo) {
  set_actions(shared_actions<Loader>());
}

void Greetings::GreetAction::Loader::init_actions() {
  add_keyword("base", new Qel::DataFile::LoaderFunc1<Loader, float>(&Loader::set_base));
  add_keyword("target", new Qel::DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::set_target));
  add_keyword("text", new Qel::DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::set_text));
}

void Greetings::GreetAction::Loader::set_target(const std::string &name) {
  obj.target = demo.get_thing<Greetings>(name);
}
