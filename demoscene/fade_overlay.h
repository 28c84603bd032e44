#ifndef QEL_DEMOSCENE_FADE_OVERLAY_H
#define QEL_DEMOSCENE_FADE_OVERLAY_H

#include "demoscene/action.h"
#include "demoscene/color_fade_action.h"
#include "gl/core/color.h"
#include "gl/materials/program_data.h"
#include "gl/render/post_processor.h"

namespace Qel::GL {
class Mesh;
class Program;
class Sampler;
}  // namespace Qel::GL

namespace Qel::DemoScene {

// Blends the whole picture towards one colour by the colour's alpha, all four channels:
// alpha 0 passes the picture, alpha 1 replaces it. "fade" actions move the colour.
class FadeOverlay : public GL::PostProcessor {
public:
  class Fade;

  // Transparent black: the picture passes unchanged.
  FadeOverlay();
  ~FadeOverlay() override;

  // depth is not read.
  void render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &depth) override;

  void set_color(const GL::Color &c);
  const GL::Color &get_color() const { return color; }
  const GL::ProgramData &get_shader_data() const { return shdata; }

private:
  GL::Mesh *mesh;
  const GL::Program *program;
  const GL::Sampler *sampler;
  GL::ProgramData shdata;
  GL::Color color{0.0f, 0.0f, 0.0f, 0.0f};
};

// "fade": moves an overlay's colour to a target along a smoothstep, from transparent
// keeping the target's hue and to transparent keeping the start's.
class FadeOverlay::Fade : public ColorFadeAction {
public:
  class Loader;

  // To transparent black, on no overlay until a loader sets one.
  Fade();
  Fade(FadeOverlay &overlay, const GL::Color &target);

  // std::logic_error "null overlay".
  void validate() const override;
  const GL::Color &get_color() const override;
  void set_color(const GL::Color &c) override;

private:
  FadeOverlay *overlay = nullptr;
};

// "overlay" with the name of a FadeOverlay among the demo's things, "color r g b a" the
// target.
class FadeOverlay::Fade::Loader : public DataFile::DerivedObjectLoader<Fade, Action::Loader> {
public:
  Loader(Fade &action, Demo &demo);

protected:
  void init_actions() override;

private:
  void set_overlay(const std::string &name);
  void set_target(float r, float g, float b, float a);
};

}  // namespace Qel::DemoScene

#endif
