/*
 * Screen-space ambient occlusion in two full-screen passes. The constructor takes shared programs,
 * the quad and samplers from the global resources, makes or reuses the rotation texture and sets
 * the default parameters through the setters, which store every uniform in shdata. render binds
 * the textures once, draws the occlusion pass into the one-channel target, then draws the
 * combining pass into whatever framebuffer was current when render was called. Template::create
 * builds an instance from the loaded values, and the Loader maps the file keywords onto the
 * Template fields.
 */
#include "gl/effects/ambient_occlusion.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include "datafile/loader_actions.h"
#include "gl/core/frame_format.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

namespace {

// The low 8 bits of i in reverse order, as a fraction: 1 gives 0.5, 2 gives 0.25.
float radical_inverse8(unsigned i) {
  // Bit k of i moves to bit 7 - k. For example, i = 3 (00000011) becomes 11000000 = 192, giving
  // 0.75, and i = 5 gives 160, or 0.625. Bits above the eighth are dropped, so 256 gives 0 again.
  unsigned reversed = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
    reversed |= ((i >> bit) & 1u) << (7 - bit);
  return static_cast<float>(reversed) / 256.0f;
}

// The product is computed in double and narrowed to float, so 0.5 gives pi and 0.25 gives pi / 2.
float full_turns(float fraction) { return static_cast<float>(fraction * 2.0 * std::numbers::pi); }

}  // namespace

AmbientOcclusion::AmbientOcclusion(unsigned width, unsigned height):
  rotate(&get_or_create_rotate_texture()),
  occlude_target(width, height, (FrameFormat(COLOR_ATTACHMENT), R8)),
  occlude_program(&Resources::get_global().get<Program>("_ambientocclusion_occlude.glsl.shader")),
  combine_program(&Resources::get_global().get<Program>("_ambientocclusion_combine.glsl.shader")),
  quad(&Resources::get_global().get<Mesh>("_fullscreen_quad.mesh")),
  linear_sampler(&Resources::get_global().get<Sampler>("_linear_clamp.samp")),
  nearest_clamp_sampler(&Resources::get_global().get<Sampler>("_nearest_clamp.samp")),
  nearest_sampler(&Resources::get_global().get<Sampler>("_nearest.samp"))
{
  // These setters only write uniforms into shdata. Calling them here means every uniform the
  // shaders read is set before the first render.
  set_n_samples(16);
  set_occlusion_radius(0.5f);
  set_darkness(1.0f);
  set_edge_depth_threshold(0.1f);
}

AmbientOcclusion::~AmbientOcclusion() = default;

Texture2D &AmbientOcclusion::get_or_create_rotate_texture() {
  static const std::string name = "_ambientocclusion_rotate.tex";
  Resources &resources = Resources::get_global();
  // A later instance finds the texture stored by the first one and shares it.
  if (Texture2D *found = resources.find<Texture2D>(name))
    return *found;

  auto texture = std::make_unique<Texture2D>();
  texture->storage(RGBA8, 4, 4, 1);
  // Unit vectors 7/16 of a turn apart, so that neighbours differ much; the alpha is a
  // checkerboard.
  std::uint8_t texels[16][4];
  for (unsigned i = 0; i < 16; ++i) {
    // The angle for texel i is 7 * i / 16 of a turn; for i = 1 that is 157.5 degrees. Because 7
    // and 16 share no factor, the 16 texels get 16 different multiples of 1/16 turn.
    const float angle = full_turns(static_cast<float>(7 * i) * 0.0625f);
    // This maps cos from -1..1 onto 0..255, truncating: cos = 1 gives 255 and cos = -1 gives 0.
    texels[i][0] = static_cast<std::uint8_t>((std::cos(angle) * 0.5f + 0.5f) * 255.0f);
    texels[i][1] = static_cast<std::uint8_t>((std::sin(angle) * 0.5f + 0.5f) * 255.0f);
    texels[i][2] = static_cast<std::uint8_t>(255 - texels[i][1]);
    // (i + i / 4) has the parity of column + row, because i = 4 * row + column. So i = 1 and i = 4
    // get 255, while i = 0 and i = 5 get 0.
    texels[i][3] = (i + i / 4) % 2 ? 255 : 0;
  }
  texture->image(0, texels);
  resources.add(name, texture.get());
  // release only happens after add has returned. If add throws, the unique_ptr still deletes the
  // texture; otherwise the texture lives on under the name the lookup above uses.
  return *texture.release();
}

void AmbientOcclusion::render(Renderer &renderer, const Texture &color, const Texture &depth) {
  // Without a camera nothing would feed the shaders' camera block; a sequence without
  // depth hands over its placeholder, a colour image, in place of the depth.
  if (!renderer.get_state().camera || get_components(depth.get_format()) != DEPTH_COMPONENT)
    throw invalid_operation("AmbientOcclusion::render");
  // The object's address is the base key. The second pass flips bit 28, so the two draws carry
  // different keys.
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(this);
  // This is read before any framebuffer change, so the combining pass writes to the caller's
  // framebuffer and not to the occlusion target.
  const Framebuffer *destination = renderer.get_state().framebuffer;
  Renderer::Push push(renderer);
  renderer.set_texture("source", &color, nearest_clamp_sampler);
  renderer.set_texture("depth", &depth, nearest_clamp_sampler);
  // This is bound once for both passes. The linear sampler lets the combining pass scale the
  // visibility target up when it is smaller than the destination.
  renderer.set_texture("occlusion", &occlude_target.get_target_texture(0), linear_sampler);
  renderer.set_texture("rotate", rotate, nearest_sampler);
  renderer.set_shader_program(occlude_program, &shdata);

  renderer.set_object_key(key);
  renderer.set_framebuffer(&occlude_target.get_framebuffer());
  renderer.clear(nullptr);
  quad->draw(renderer);

  renderer.set_object_key(key ^ (std::uint64_t{1} << 28));
  renderer.set_framebuffer(destination);
  renderer.clear(nullptr);
  renderer.set_shader_program(combine_program);
  quad->draw(renderer);
}

void AmbientOcclusion::set_n_samples(unsigned count) {
  if (count < 1 || count > max_samples)
    throw std::out_of_range("AmbientOcclusion::set_n_samples");
  // Spread over the upper hemisphere, more of them near the centre.
  float points[max_samples][3];
  for (unsigned i = 0; i < count; ++i) {
    // t runs from 0 up to (count - 1) / count, and z = sqrt(1 - t*t) puts the direction on the
    // unit hemisphere. For count 16 and i = 8: t = 0.5, z = 0.866, u = 8/128 = 0.0625, d = 0.9 *
    // 0.0039 + 0.1 = 0.1035.
    const float t = static_cast<float>(i) / static_cast<float>(count);
    const float z = std::sqrt(1.0f - t * t);
    const float u = radical_inverse8(i);
    const float angle = full_turns(u);
    // d scales the point's distance from the centre, from 0.1 when u = 0 to just under 1 as u
    // nears 1.
    const float d = 0.9f * u * u + 0.1f;
    points[i][0] = t * std::cos(angle) * d;
    points[i][1] = t * std::sin(angle) * d;
    points[i][2] = z * d;
  }
  // Only the first count points are uploaded; n_samples tells the shader how many to read.
  shdata.uniform3_array("sample_points", count, &points[0][0]);
  shdata.uniform("n_samples", static_cast<int>(count));
}

void AmbientOcclusion::set_occlusion_radius(float radius) { shdata.uniform("occlusion_radius", radius); }

void AmbientOcclusion::set_darkness(float darkness) { shdata.uniform("darkness", darkness); }

void AmbientOcclusion::set_edge_depth_threshold(float threshold) { shdata.uniform("edge_depth_threshold", threshold); }

AmbientOcclusion *AmbientOcclusion::Template::create(unsigned width, unsigned height) const {
  // The integer division truncates, so a width of 1919 with divisor 2 gives 959.
  auto made = std::make_unique<AmbientOcclusion>(width / get_size_divisor(), height / get_size_divisor());
  // If a setter throws, for example set_n_samples with 0 or more than max_samples, the unique_ptr
  // deletes the half-configured instance.
  made->set_n_samples(samples);
  made->set_occlusion_radius(occlusion_radius);
  made->set_darkness(darkness);
  made->set_edge_depth_threshold(edge_depth_threshold);
  return made.release();
}

AmbientOcclusion::Template::Loader::Loader(AmbientOcclusion::Template &tmpl):
  DerivedObjectLoader(tmpl)
{
  // Each keyword writes straight into a Template field. No value is checked until create runs the
  // setters.
  add_keyword("darkness", new DataFile::LoadValue1<AmbientOcclusion::Template, float>(&AmbientOcclusion::Template::darkness));
  add_keyword("edge_depth_threshold",
              new DataFile::LoadValue1<AmbientOcclusion::Template, float>(&AmbientOcclusion::Template::edge_depth_threshold));
  add_keyword("occlusion_radius",
              new DataFile::LoadValue1<AmbientOcclusion::Template, float>(&AmbientOcclusion::Template::occlusion_radius));
  add_keyword("samples", new DataFile::LoadValue1<AmbientOcclusion::Template, std::uint32_t>(&AmbientOcclusion::Template::samples));
}

}  // namespace Qel::GL
