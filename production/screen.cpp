/*
 * Builds and draws the character screen. The constructor checks the uniform block limit, sizes the
 * cell buffer and builds one mesh holding a quad per cell. Each frame, setup_frame uploads the
 * cells and renders the background and then the characters into the offscreen target inside a
 * renderer push. setup_render then binds that target's colour texture for the model's own draw.
 */
#include "production/screen.h"

#include "datafile/collection.h"
#include "gl/core/device.h"
#include "gl/core/frame_format.h"
#include "gl/core/mesh_builder.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/pbr_material.h"
#include "gl/materials/technique.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "strings/format.h"

#include <stdexcept>

using namespace Qel::GL;

namespace {

// The drawing needs every cell in one uniform block, which OpenGL guarantees only up to
// 16384 bytes; checked before anything is loaded.
const Object &screen_object(Qel::DataFile::Collection &resources) {
  // The product is taken in 64 bits so that it cannot overflow before it is compared with the
  // limit.
  const std::uint64_t needed = ScreenState::cell_count * sizeof(ScreenState::Cell);
  const std::uint32_t limit = Device::get_current().get_info().limits.max_uniform_block_size;
  // Called from the first base's initialiser, so the throw ends construction before ScreenState or
  // any member is made.
  if (needed > limit)
    throw std::runtime_error(Qel::format("Screen::Screen: \"CharacterData\" needs %d bytes, GL_MAX_UNIFORM_BLOCK_SIZE is %d",
                                         static_cast<int>(needed), static_cast<int>(limit)));
  return resources.get<Object>("Screen.object");
}

struct Corner {
  float x, y, s, t;
};

// A unit square about the origin ordered top-left, bottom-left, top-right, bottom-right, with
// texture coordinates 0 to 1, so that quad_elements 0, 1, 2 and 2, 1, 3 make its two triangles.
const Corner corners[] = {{-0.5f, 0.5f, 0, 1}, {-0.5f, -0.5f, 0, 0}, {0.5f, 0.5f, 1, 1}, {0.5f, -0.5f, 1, 0}};

// Two triangles of a cell's four corners.
const unsigned quad_elements[] = {0, 1, 2, 2, 1, 3};

}  // namespace

Screen::Screen(Qel::DataFile::Collection &resources)
    : ObjectInstance(screen_object(resources)),
      mesh((VertexFormat(VERTEX2), BYTE, TEXCOORD2, BYTE, GROUP1, UNSIGNED_SHORT)),
      object(&mesh, &resources.get<Technique>("screen_chars.tech")),
      target(1920, 1080, (FrameFormat(COLOR_ATTACHMENT), RGBA8, DEPTH_ATTACHMENT, DEPTH_COMPONENT32F)),
      camera(&resources.get<Camera>("screen.camera")),
      fresnel_lookup(PbrMaterial::get_or_create_fresnel_lookup()),
      sampler(&resources.get<Sampler>("linear_clamp.samp")),
      depth_test(LEQUAL, true),
      background(&resources.get<Object>("screen_bg.object")) {
  // cells is already filled here because ScreenState, a base, is constructed before the members,
  // so the buffer gets the full cell_count records once and setup_frame rewrites all of it each
  // frame.
  cell_buffer.storage(cells.size() * sizeof(Cell), DYNAMIC);
  build_mesh();
}

void Screen::build_mesh() {
  MeshBuilder builder(mesh);
  for (unsigned i = 0; i < cell_count; ++i) {
    // All four vertices of cell i carry i as their group value.
    builder.group(static_cast<int>(i));
    for (const Corner &corner : corners) {
      builder.texcoord(corner.s, corner.t);
      builder.vertex(corner.x, corner.y);
    }
  }
  // Cell i's corners were written as vertices 4i to 4i+3, so cell 2 uses elements 8, 9, 10, 10, 9,
  // 11.
  builder.begin(TRIANGLES);
  for (unsigned i = 0; i < cell_count; ++i)
    for (unsigned element : quad_elements)
      builder.element(4 * i + element);
  builder.end();
}

void Screen::setup_frame(Renderer &renderer) {
  static const ClearValue clear_values[] = {Color(0.1f, 0.1f, 0.1f, 1.0f), ClearValue(1.0f, 0)};
  // Everything set below is undone when push is destroyed at the end of the function.
  Renderer::Push push(renderer);
  // The upload comes before any draw so that the characters read this frame's cells.
  renderer.write_buffer(cell_buffer, 0, cells.size() * sizeof(Cell), cells.data());
  renderer.set_framebuffer(&target.get_framebuffer());
  renderer.clear(clear_values);
  renderer.set_camera(camera);
  renderer.set_depth_test(&depth_test);
  renderer.add_shader_data(shdata);
  // The background is drawn before the block is bound, so only the character draw gets
  // "CharacterData".
  background->render(renderer, Tag());
  renderer.set_uniform_block("CharacterData", cell_buffer);
  object.render(renderer, Tag());
}

void Screen::setup_render(Renderer &renderer, Tag) const {
  // Both textures share one sampler. Colour attachment 0 holds what setup_frame drew.
  renderer.set_texture("content_tex", &target.get_target_texture(0u), sampler);
  renderer.set_texture("fresnel_lookup", fresnel_lookup, sampler);
}
