/*
 * Implements a full-screen post effect that draws the color texture through the vignette shader on
 * a shared quad mesh. All of the darkening is set by uniforms in shdata, which the two setters
 * compute from the optical and natural parameters. The template stores the parameters unchecked
 * and applies them in create, where invalid values make the setters throw.
 */
#include "demoscene/vignette.h"

#include "datafile/loader_actions.h"
#include "demoscene/resources.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace Qel::DemoScene {

namespace {

constexpr float pi = 3.1415927f;

}  // namespace

Vignette::Vignette(float aspect)
    : mesh(&GL::Resources::get_global().get<GL::Mesh>("_fullscreen_quad.mesh")),
      program(&Resources::get_instance().get<GL::Program>("vignette.glsl.shader")),
      sampler(&Resources::get_instance().get<GL::Sampler>("nearest_clamp.samp")) {
  // The longer side spans -1 to 1 of the shader's radius.
  float y = 1.0f / aspect;
  float x;
  if (y > 1.0f) {
    y = 1.0f;
    x = aspect;
  } else {
    x = std::min(1.0f, aspect);
  }
  shdata.uniform("coord_scale", x, y);
  set_optical(1.0f, 0.5f);
  set_natural(1.0f, 1.0f);
}

Vignette::~Vignette() = default;

void Vignette::render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &) {
  GL::Renderer::Push push(renderer);
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
  renderer.clear(nullptr);
  renderer.set_texture("source", &color, sampler);
  renderer.set_shader_program(program, &shdata);
  mesh->draw(renderer);
}

void Vignette::set_optical(float a, float b) {
  // Written so that NaN fails too.
  if (!(a >= 0 && b >= 0 && b <= a))
    throw std::invalid_argument("Vignette::set_optical");
  // With the defaults a = 1 and b = 0.5: optical is (1, 0.5, 0.25, 0.785) and optical_range is
  // (0.25, 2.25), the bounds passed squared.
  const float b_sq = b * b;
  shdata.uniform("optical", a, b, b_sq, pi * b_sq);
  shdata.uniform("optical_range", (a - b) * (a - b), (a + b) * (a + b));
}

void Vignette::set_natural(float r, float s) {
  if (!(r > 0 && s >= 0))
    throw std::invalid_argument("Vignette::set_natural");
  // Solving 1 / (1 + k r²)² = 2^-s gives k = (2^(s/2) − 1) / r². The defaults r = 1 and s = 1 give
  // k ≈ 0.414, and s = 0 gives k = 0, with no falloff.
  shdata.uniform("natural", (1.0f / std::sqrt(std::exp2(-s)) - 1.0f) / (r * r));
}

Vignette *Vignette::Template::create(unsigned width, unsigned height) const {
  // make_unique deletes the vignette if a setter throws; on success the caller owns the returned
  // pointer.
  auto made = std::make_unique<Vignette>(static_cast<float>(width) / static_cast<float>(height));
  made->set_optical(optical.x, optical.y);
  made->set_natural(natural.x, natural.y);
  return made.release();
}

Vignette::Template::Loader::Loader(Vignette::Template &tmpl) : DerivedObjectLoader(tmpl) {
  add_keyword("optical", new DataFile::LoaderFuncN<Loader, float, float>(&Loader::optical));
  add_keyword("natural", new DataFile::LoaderFuncN<Loader, float, float>(&Loader::natural));
}

// The values are not checked here but only when create applies them.
void Vignette::Template::Loader::optical(float a, float b) { obj.optical = {a, b}; }

void Vignette::Template::Loader::natural(float r, float s) { obj.natural = {r, s}; }

}  // namespace Qel::DemoScene
