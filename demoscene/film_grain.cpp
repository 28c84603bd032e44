/*
 * Builds the film-grain post effect and its template. The constructor checks the grain against the
 * current device's limits, allocates a single-channel byte array texture of size x size x layers,
 * uploads the bytes from make_grain_noise and sets the default coarseness and strength uniforms.
 * Each render steps to the next grain layer, wrapping modulo layers, and draws the full-screen
 * quad with the source colour and the grain through one shared sampler. Template::create builds an
 * effect from the loaded values, which the Loader binds to four keywords.
 */
#include "demoscene/film_grain.h"

#include "datafile/loader_actions.h"
#include "demoscene/grain_noise.h"
#include "demoscene/resources.h"
#include "gl/core/device.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "strings/format.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace Qel::DemoScene {

namespace {

// The grain's texels would not fit the texture; checked before a byte is allocated.
void check_grain_limits(std::uint32_t size, std::uint32_t layers) {
  // Reads the current device's limits, so a GL device must be current when a FilmGrain is built.
  const GL::DeviceLimits &limits = GL::Device::get_current().get_info().limits;
  if (size > limits.max_texture_size)
    throw std::invalid_argument(
        format("FilmGrain: size %u is beyond the largest texture, %u", size, limits.max_texture_size));
  if (layers > limits.max_array_texture_layers)
    throw std::invalid_argument(
        format("FilmGrain: %u layers are beyond the most an array texture holds, %u", layers,
               limits.max_array_texture_layers));
}

}  // namespace

FilmGrain::FilmGrain(std::uint32_t size, std::uint32_t layers)
    : mesh(&GL::Resources::get_global().get<GL::Mesh>("_fullscreen_quad.mesh")),
      program(&Resources::get_instance().get<GL::Program>("filmgrain.glsl.shader")),
      size(size),
      layers(layers),
      sampler(&Resources::get_instance().get<GL::Sampler>("linear.samp")) {
  // Runs before storage and before make_grain_noise, so an oversized request throws before any
  // texture or texel memory exists.
  check_grain_limits(size, layers);
  // R8 holds one byte per texel, which matches the one byte per texel that make_grain_noise
  // writes.
  grain.storage(GL::R8, size, size, layers, 1);
  const std::vector<std::uint8_t> texels = make_grain_noise(size, layers);
  // Every layer goes up in one call; the texel vector is freed when the constructor returns.
  grain.image(0, texels.data());
  set_coarseness(2.0f);
  set_strength(0.1f);
}

FilmGrain::~FilmGrain() = default;

void FilmGrain::render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &) {
  // The step comes before use, so the first frame shows layer 1; with 16 layers the order is 1, 2,
  // ..., 15, 0, 1, and with one layer it stays 0.
  layer = (layer + 1) % layers;
  shdata.uniform("grain_layer", static_cast<int>(layer));
  GL::Renderer::Push push(renderer);
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
  renderer.clear(nullptr);
  renderer.set_texture("source", &color, sampler);
  // The grain uses the same "linear.samp" sampler as the source picture.
  renderer.set_texture("grain", &grain, sampler);
  renderer.set_shader_program(program, &shdata);
  mesh->draw(renderer);
}

// The shader gets half the value: the default 2 becomes 1.0, which draws one grain texel per
// pixel.
void FilmGrain::set_coarseness(float coarseness) { shdata.uniform("coarseness", coarseness * 0.5f); }

void FilmGrain::set_strength(float strength) { shdata.uniform("strength", strength); }

// Width and height are ignored because the grain does not depend on the target. The unique_ptr
// holds the effect while the setters run, and ownership passes to the caller on return.
FilmGrain *FilmGrain::Template::create(unsigned, unsigned) const {
  auto made = std::make_unique<FilmGrain>(size, layers);
  made->set_coarseness(coarseness);
  made->set_strength(strength);
  return made.release();
}

FilmGrain::Template::Loader::Loader(FilmGrain::Template &tmpl) : DerivedObjectLoader(tmpl) {
  using T = FilmGrain::Template;
  // Each keyword takes one value into its Template field; a field that is not given keeps its
  // default: size 256, layers 16, coarseness 2, strength 0.1.
  add_keyword("coarseness", new DataFile::LoadValue1<T, float>(&T::coarseness));
  add_keyword("layers", new DataFile::LoadValue1<T, std::uint32_t>(&T::layers));
  add_keyword("size", new DataFile::LoadValue1<T, std::uint32_t>(&T::size));
  add_keyword("strength", new DataFile::LoadValue1<T, float>(&T::strength));
}

}  // namespace Qel::DemoScene
