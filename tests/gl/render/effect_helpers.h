#ifndef QEL_TESTS_GL_RENDER_EFFECT_HELPERS_H
#define QEL_TESTS_GL_RENDER_EFFECT_HELPERS_H

// A stand-in effect kind and a content that counts what it is asked to do, for the tests
// of the effect base, the sequence templates and the builder.

#include "datafile/object_loader.h"
#include "gl/render/effect.h"
#include "gl/render/renderable.h"

#include <map>
#include <string>
#include <vector>

namespace QelTest {

// Notes every call; reports the matrix and sphere it is given (null by default).
struct CountingRenderable : Qel::GL::Renderable {
  const Qel::GL::Matrix *matrix = nullptr;
  const Qel::Geometry::BoundingSphere *sphere = nullptr;
  int setups = 0;
  int finishes = 0;
  mutable std::vector<Qel::GL::Tag> rendered;

  const Qel::GL::Matrix *get_matrix() const override { return matrix; }
  const Qel::Geometry::BoundingSphere *get_bounding_sphere() const override { return sphere; }
  void setup_frame(Qel::GL::Renderer &) override { ++setups; }
  void finish_frame() override { ++finishes; }
  void render(Qel::GL::Renderer &, Qel::GL::Tag tag) const override { rendered.push_back(tag); }
};

// An effect that only wraps: it notes the tags it applied itself in and renders its content
// with every tag.
class StandInEffect : public Qel::GL::Effect {
public:
  class Template;

  explicit StandInEffect(Qel::GL::Renderable &content) : Effect(content) { ++alive; }
  ~StandInEffect() override { --alive; }

  Qel::GL::Renderable &get_content() const { return content; }
  void render(Qel::GL::Renderer &renderer, Qel::GL::Tag tag) const override;

  mutable std::vector<Qel::GL::Tag> applied;
  // Effects of the kind that exist now.
  static int alive;
};

// "content" and "enable_for_method", and "strength" with a number, which create checks
// through the effect's would-be setter: a negative one fails there.
class StandInEffect::Template : public Qel::GL::Effect::Template {
public:
  class Loader;

  float strength = 1;

  // invalid_operation "StandInEffect::Template::create" for a content slot bound to
  // nothing, std::invalid_argument "StandInEffect::set_strength" for a negative strength.
  StandInEffect *create(const std::map<std::string, Qel::GL::Renderable *> &renderables) const override;
  // Effects created so far, by every template of the kind.
  static int created;
};

class StandInEffect::Template::Loader
    : public Qel::DataFile::DerivedObjectLoader<StandInEffect::Template, Qel::GL::Effect::Template::Loader> {
public:
  Loader(StandInEffect::Template &t, Qel::DataFile::Collection &c);

protected:
  void init_actions() override;
};

}  // namespace QelTest

#endif
