/*
 * Pushes a render method's state onto a renderer: textures first, then the program and its values,
 * then any material's values and blocks, then culling and blending.
 */
#include "gl/materials/material.h"
#include "gl/materials/render_method.h"
#include "gl/render/renderer.h"

namespace Qel::GL {

void RenderMethod::apply(Renderer &renderer) const {
  for (const TextureSlot &slot : textures)
    renderer.set_texture(slot.tag, slot.texture, slot.sampler);
  renderer.set_shader_program(shader_program, shader_data.get());
  // Without a material, only the method's own program values reach the renderer.
  if (material) {
    renderer.add_shader_data(material->get_shader_data());
    material->bind_blocks(renderer);
  }
  renderer.set_face_cull(face_cull);
  renderer.set_blend(&blend);
}

}  // namespace Qel::GL
