#include "tests/gl/render/effect_helpers.h"

#include "core/maputils.h"
#include "datafile/loader_actions.h"
#include "gl/except.h"

#include <memory>
#include <stdexcept>

namespace GL = Qel::GL;

namespace QelTest {

int StandInEffect::alive = 0;
int StandInEffect::Template::created = 0;

void StandInEffect::render(GL::Renderer &renderer, GL::Tag tag) const {
  if (is_enabled_for_method(tag))
    applied.push_back(tag);
  content.render(renderer, tag);
}

StandInEffect *StandInEffect::Template::create(const std::map<std::string, GL::Renderable *> &renderables) const {
  GL::Renderable *target = Qel::get_item(renderables, content);
  if (!target)
    throw GL::invalid_operation("StandInEffect::Template::create");
  auto effect = std::make_unique<StandInEffect>(*target);
  // The effect is already held by unique_ptr, so this throw destroys it and alive stays balanced.
  if (strength < 0)
    throw std::invalid_argument("StandInEffect::set_strength");
  apply_methods(*effect);
  // Counts only effects that passed every check.
  ++created;
  return effect.release();
}

StandInEffect::Template::Loader::Loader(StandInEffect::Template &t, Qel::DataFile::Collection &c)
    : DerivedObjectLoader(t, c) {
  set_actions(shared_actions<Loader>());
}

void StandInEffect::Template::Loader::init_actions() {
  GL::Effect::Template::Loader::init_actions();
  add_keyword("strength", new Qel::DataFile::LoadValue1<StandInEffect::Template, float>(&Template::strength));
}

}  // namespace QelTest
