/*
 * Glow effect. The constructor makes two equal RGBA16F targets and per-pass shader data, with a
 * one-texel step along x and along y. render blurs the input horizontally into the first target,
 * blurs that vertically into the second, then runs the combining pass, which reads the input and
 * the blurred picture. set_radius builds normalised Gaussian weights, and set_strength sets the
 * blend; both write into common_data, which goes with the blur program. Template::create scales
 * the size and applies the loaded values through the setters.
 */
#include "gl/effects/bloom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include "datafile/loader_actions.h"
#include "gl/core/frame_format.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

Bloom::Bloom(unsigned width, unsigned height):
  blur_program(&Resources::get_global().get<Program>("_bloom_blur.glsl.shader")),
  combine_program(&Resources::get_global().get<Program>("_bloom_combine.glsl.shader")),
  quad(&Resources::get_global().get<Mesh>("_fullscreen_quad.mesh")),
  nearest_sampler(&Resources::get_global().get<Sampler>("_nearest_clamp.samp")),
  linear_sampler(&Resources::get_global().get<Sampler>("_linear_clamp.samp"))
{
  // The step is one texel of the blur target; for a width of 960 it is about 0.00104.
  pass_data[0].uniform("delta", 1.0f / static_cast<float>(width), 0.0f);
  pass_data[1].uniform("delta", 0.0f, 1.0f / static_cast<float>(height));
  const FrameFormat format = (FrameFormat(COLOR_ATTACHMENT), RGBA16F);
  for (std::unique_ptr<RenderTarget> &target: targets)
    target = std::make_unique<RenderTarget>(width, height, format);
  set_radius(2.0f);
  set_strength(0.2f);
}

Bloom::~Bloom() = default;

void Bloom::render(Renderer &renderer, const Texture &color, const Texture &) {
  // Each blur pass XORs its number into bit 28 and the combining pass uses 2, so the three draws
  // have different keys.
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(this);
  Renderer::Push outer(renderer);
  renderer.set_shader_program(blur_program, &common_data);
  for (unsigned pass = 0; pass < 2; ++pass) {
    Renderer::Push inner(renderer);
    renderer.set_object_key(key ^ (std::uint64_t{pass} << 28));
    renderer.set_framebuffer(&targets[pass]->get_framebuffer());
    renderer.clear(nullptr);
    // Pass 0 reads the input picture, and pass 1 reads the horizontal result of pass 0.
    renderer.set_texture("source", pass ? &targets[0]->get_target_texture(0) : &color, nearest_sampler);
    renderer.add_shader_data(pass_data[pass]);
    quad->draw(renderer);
  }
  renderer.set_object_key(key ^ (std::uint64_t{2} << 28));
  renderer.clear(nullptr);
  renderer.set_texture("source", &color, nearest_sampler);
  // Linear filtering scales the blurred target up to the size of the output.
  renderer.set_texture("blurred", &targets[1]->get_target_texture(0), linear_sampler);
  renderer.set_shader_program(combine_program);
  quad->draw(renderer);
}

void Bloom::set_radius(float radius) {
  // The negated test also rejects NaN, because every comparison with NaN is false.
  if (!(radius > 0.0f))
    throw std::invalid_argument("Bloom::set_radius");
  // The kernel reaches three standard deviations, truncated and capped at max_size. Radius 2 gives
  // 6, or 13 weights; radius 4 would give 12 and is capped to 9.
  const int size = static_cast<int>(std::min(radius * 3.0f, static_cast<float>(max_size)));
  // Entries past the kernel stay zero, so that a smaller kernel leaves no old weights.
  float factors[2 * max_size + 1] = {};
  float sum = 0.0f;
  for (int k = 0; k <= 2 * size; ++k) {
    const int offset = k - size;
    factors[k] = std::exp(static_cast<float>(-(offset * offset)) / (2.0f * radius * radius));
    sum += factors[k];
  }
  // Dividing by the sum makes the weights add up to 1, so a flat area keeps its brightness.
  for (int k = 0; k <= 2 * size; ++k)
    factors[k] /= sum;
  common_data.uniform("size", size);
  // All 19 entries are always uploaded; "size" tells the shader how many it uses.
  common_data.uniform1_array("factors", 2 * max_size + 1, factors);
}

void Bloom::set_strength(float strength) {
  // As with the radius, this form also throws for NaN.
  if (!(strength >= 0.0f && strength <= 1.0f))
    throw std::invalid_argument("Bloom::set_strength");
  common_data.uniform("strength", strength);
}

Bloom *Bloom::Template::create(unsigned width, unsigned height) const {
  // The blur targets get the truncated quotient of the size by the divisor.
  auto made = std::make_unique<Bloom>(width / get_size_divisor(), height / get_size_divisor());
  made->set_radius(radius);
  made->set_strength(strength);
  return made.release();
}

Bloom::Template::Loader::Loader(Bloom::Template &tmpl):
  DerivedObjectLoader(tmpl)
{
  add_keyword("strength", new DataFile::LoadValue1<Bloom::Template, float>(&Bloom::Template::strength));
  add_keyword("radius", new DataFile::LoadValue1<Bloom::Template, float>(&Bloom::Template::radius));
}

}  // namespace Qel::GL
