/*
 * Renders the colour texture it is given on a full-screen quad through the fade shader, with the
 * overlay's colour as a uniform. set_color keeps the shader data in step with that colour, so
 * every change reaches the next render. The Fade action reads and writes the colour through the
 * overlay it names, resolved among the demo's things.
 */
#include "demoscene/fade_overlay.h"

#include "datafile/loader_actions.h"
#include "demoscene/demo.h"
#include "demoscene/resources.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

#include <stdexcept>

namespace Qel::DemoScene {

FadeOverlay::FadeOverlay()
    : mesh(&GL::Resources::get_global().get<GL::Mesh>("_fullscreen_quad.mesh")),
      program(&Resources::get_instance().get<GL::Program>("fade.glsl.shader")),
      sampler(&Resources::get_instance().get<GL::Sampler>("nearest_clamp.samp")) {
  // The uniform starts at the member's initial colour, so a frame rendered before any fade already
  // has a value.
  shdata.uniform("color", color);
}

FadeOverlay::~FadeOverlay() = default;

void FadeOverlay::render(GL::Renderer &renderer, const GL::Texture &color_texture, const GL::Texture &) {
  GL::Renderer::Push push(renderer);
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
  renderer.clear(nullptr);
  renderer.set_shader_program(program, &shdata);
  renderer.set_texture("source", &color_texture, sampler);
  mesh->draw(renderer);
}

void FadeOverlay::set_color(const GL::Color &c) {
  color = c;
  shdata.uniform("color", color);
}

// The target is transparent black, so start copies the overlay's rgb into it, and a loaded fade
// without "color" changes only alpha towards zero.
FadeOverlay::Fade::Fade() : ColorFadeAction(GL::Color(0.0f, 0.0f, 0.0f, 0.0f)) {}

FadeOverlay::Fade::Fade(FadeOverlay &overlay, const GL::Color &target) : ColorFadeAction(target), overlay(&overlay) {}

void FadeOverlay::Fade::validate() const {
  if (!overlay)
    throw std::logic_error("null overlay");
}

const GL::Color &FadeOverlay::Fade::get_color() const { return overlay->get_color(); }

void FadeOverlay::Fade::set_color(const GL::Color &c) { overlay->set_color(c); }

FadeOverlay::Fade::Loader::Loader(Fade &action, Demo &demo) : DerivedObjectLoader(action, demo) {
  set_actions(shared_actions<Loader>());
}

void FadeOverlay::Fade::Loader::init_actions() {
  using L = Loader;
  add_keyword("overlay", new DataFile::LoaderFunc1<L, const std::string &>(&L::set_overlay));
  add_keyword("color", new DataFile::LoaderFuncN<L, float, float, float, float>(&L::set_target));
}

// Only a thing stored as a FadeOverlay * is accepted; get_thing does no base-to-derived
// conversion.
void FadeOverlay::Fade::Loader::set_overlay(const std::string &name) { obj.overlay = demo.get_thing<FadeOverlay>(name); }

void FadeOverlay::Fade::Loader::set_target(float r, float g, float b, float a) {
  obj.target_color = GL::Color(r, g, b, a);
}

}  // namespace Qel::DemoScene
