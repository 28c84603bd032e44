/*
 * Builds, once per global Resources, a 128 by 128 two-channel texture by drawing a fullscreen quad
 * with the lookup shader into it, and shares it under a fixed name.
 */
#include "gl/materials/pbr_material.h"

#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel::GL {

Texture2D *PbrMaterial::get_or_create_fresnel_lookup() {
  static const std::string name = "_pbr_fresnel_lookup.tex";
  Resources &resources = Resources::get_global();
  // Later calls return the stored texture without rendering again.
  if (Texture2D *found = resources.find<Texture2D>(name))
    return found;

  // Held by unique_ptr until stored, so an exception from loading or drawing frees it.
  auto texture = std::make_unique<Texture2D>();
  texture->storage(RG8, 128, 128, 1);
  const Program &program = resources.get<Program>("_pbr_fresnel_lookup.glsl.shader");
  ProgramData params;
  params.uniform("n_samples", std::int32_t(1024));
  params.uniform("roughness", 0.0f);
  Mesh &quad = resources.get<Mesh>("_fullscreen_quad.mesh");
  const FrameAttachment target = make_typed_attachment(COLOR_ATTACHMENT, RG8);
  Framebuffer framebuffer(target);
  framebuffer.attach(target, *texture, 0);
  {
    // Scoped so the renderer has ended and is gone before the texture is published.
    Renderer renderer;
    renderer.begin();
    renderer.set_framebuffer(&framebuffer);
    renderer.set_shader_program(&program, &params);
    quad.draw(renderer);
    renderer.end();
  }
  // Stored only once rendered: after a failure the next call tries again instead of
  // handing out undefined contents.
  resources.add(name, texture.get());
  return texture.release();
}

}  // namespace Qel::GL
