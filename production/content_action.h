#ifndef QEL_PRODUCTION_CONTENT_ACTION_H
#define QEL_PRODUCTION_CONTENT_ACTION_H

#include "datafile/loader_actions.h"
#include "demoscene/demo.h"
#include "production/screen.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// A content source that runs as a timeline action: its start appends it to the screen's
// sources, its end marks it FINISHED, and the screen drops it at its next tick, after one
// last fill. The interpolating form's start and end also run the interpolation, so the
// last fills see progress 1. Effects override the hooks they fill and B's tick or
// interpolate.
template <typename B>
class ScreenState::ContentAction : public ScreenState::ContentSource, public B {
public:
  class Loader;

  // Further arguments go to B (the interpolation's mode).
  template <typename... A>
  explicit ContentAction(ScreenState *screen, std::uint32_t layers, A &&...base_args)
      : B(std::forward<A>(base_args)...), screen(screen), layers(layers) {}

  std::uint32_t get_layers() const override { return layers; }

  // std::logic_error "null screen".
  void validate() const override {
    if (!screen)
      throw std::logic_error("null screen");
  }
  void start(float start_beat, float length) override {
    layers &= ~std::uint32_t(FINISHED);
    screen->add_source(*this);
    B::start(start_beat, length);
  }
  void end(float end_beat) override {
    B::end(end_beat);
    layers |= FINISHED;
  }

  ScreenState *screen;
  std::uint32_t layers;
};

// "screen" naming the demo's Screen thing; the loaders of the effects derive from it, so
// every content action of the timeline takes "screen".
template <typename B>
class ScreenState::ContentAction<B>::Loader
    : public Qel::DataFile::DerivedObjectLoader<ContentAction<B>, Qel::DemoScene::Action::Loader> {
public:
  Loader(ContentAction<B> &action, Qel::DemoScene::Demo &demo) : Loader::DerivedObjectLoader(action, demo) {
    this->set_actions(this->template shared_actions<Loader>());
  }

protected:
  void init_actions() override {
    this->add_keyword("screen", new Qel::DataFile::LoaderFunc1<Loader, const std::string &>(&Loader::set_screen));
  }

private:
  void set_screen(const std::string &name) { this->obj.screen = this->demo.template get_thing<Screen>(name); }
};

#endif
