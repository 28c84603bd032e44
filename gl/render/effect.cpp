/*
 * Implements an effect that wraps one renderable. A sorted vector of method tags decides which
 * render methods the effect is enabled for. setup_frame and finish_frame are paired through the
 * set_up flag, so the content's frame hooks run once per pairing however often they are called. A
 * Template gathers a content name and method tags from data, and apply_methods enables those tags
 * on an effect.
 */
#include "gl/render/effect.h"

#include "datafile/loader_actions.h"

#include <algorithm>

namespace Qel::GL {

// Every effect starts out enabled for Tag().
Effect::Effect(Renderable &content_) : content(content_) { enable_for_method(Tag()); }

Effect::~Effect() = default;

void Effect::enable_for_method(Tag tag) {
  // Inserting at the lower_bound keeps enabled_methods sorted and free of duplicates, which the
  // binary_search in is_enabled_for_method relies on.
  auto i = std::lower_bound(enabled_methods.begin(), enabled_methods.end(), tag);
  if (i == enabled_methods.end() || !(*i == tag))
    enabled_methods.insert(i, tag);
}

void Effect::disable_for_method(Tag tag) {
  auto i = std::lower_bound(enabled_methods.begin(), enabled_methods.end(), tag);
  if (i != enabled_methods.end() && *i == tag)
    enabled_methods.erase(i);
}

bool Effect::is_enabled_for_method(Tag tag) const {
  return std::binary_search(enabled_methods.begin(), enabled_methods.end(), tag);
}

void Effect::setup_frame(Renderer &renderer) {
  // Repeated calls do nothing until finish_frame clears the flag.
  if (set_up)
    return;
  set_up = true;
  setup_effect(renderer);
}

void Effect::finish_frame() {
  // A finish without a matching setup is ignored.
  if (!set_up)
    return;
  set_up = false;
  finish_effect();
}

// By default the frame setup is forwarded to the wrapped content.
void Effect::setup_effect(Renderer &renderer) { content.setup_frame(renderer); }

void Effect::finish_effect() { content.finish_frame(); }

Effect::Template::Template() = default;

Effect::Template::~Template() = default;

void Effect::Template::apply_methods(Effect &effect) const {
  for (Tag tag : methods)
    effect.enable_for_method(tag);
}

Effect::Template::Loader::Loader(Template &effect_template, DataFile::Collection &collection)
    : CollectionObjectLoader<Template>(effect_template, collection) {
  set_actions(shared_actions<Loader>());
}

void Effect::Template::Loader::init_actions() {
  using namespace DataFile;
  add_keyword("content", new LoadValue1<Template, std::string>(&Template::content));
  add_keyword("enable_for_method", new LoaderFunc1<Loader, const std::string &>(&Loader::enable_for_method));
}

// Tags are collected as given, duplicates included; enable_for_method skips duplicates when they
// are applied.
void Effect::Template::Loader::enable_for_method(const std::string &name) { obj.methods.push_back(Tag(name)); }

}  // namespace Qel::GL
