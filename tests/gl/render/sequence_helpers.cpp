/*
 * Renderables and post-processors that the sequence tests hand to a sequence, and a readback of a
 * texture's pixels. One renderable records the tag and state it was rendered with, and another
 * draws a mesh with a program. One post-processor records the state and sources it was given, and
 * another draws a full-screen copy of its colour source, inverted. Whatever a render changes in
 * the renderer's state is changed inside a Renderer::Push, so the state the sequence set up is
 * back when it returns.
 */
#include "tests/gl/render/sequence_helpers.h"

#include "gl/backends/opengl/extensions.h"
#include "tests/gl/render/renderer_helpers.h"

namespace GL = Qel::GL;

namespace QelTest {

void RecordingRenderable::render(GL::Renderer &renderer, GL::Tag tag) const {
  const GL::Renderer::State &state = renderer.get_state();
  // The state holds the depth and stencil tests only as pointers, null when none is set. Their
  // values are copied into the call here, and a null leaves the default-constructed test.
  Call call{tag, state, {}, {}};
  if (state.depth_test)
    call.depth_test = *state.depth_test;
  if (state.stencil_test)
    call.stencil_test = *state.stencil_test;
  calls.push_back(call);
}

void MeshRenderable::render(GL::Renderer &renderer, GL::Tag) const {
  GL::Renderer::Push push(renderer);
  renderer.set_shader_program(&program);
  mesh.draw(renderer);
}

void RecordingPostProcessor::render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &depth) {
  // The state is recorded before the push, so it is the one the sequence chose for this pass. The
  // changes below then let a test check that the sequence's own state comes back afterwards.
  states.push_back(renderer.get_state());
  GL::Renderer::Push push(renderer);
  colors.push_back(&color);
  depths.push_back(&depth);
  // The object key, blend and framebuffer are set only to disturb the state. The pass draws
  // nothing.
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
  renderer.set_blend(&blend);
  renderer.set_framebuffer(nullptr);
}

InvertingPostProcessor::InvertingPostProcessor():
  program(quad_program("color = vec4(vec3(1.0) - texelFetch(source, ivec2(gl_FragCoord.xy), 0).rgb, 1.0);",
                       "uniform sampler2D source;\n")),
  quad(fullscreen_quad())
{
  sampler.set_filter(GL::NEAREST);
  sampler.set_wrap(GL::CLAMP_TO_EDGE);
}

void InvertingPostProcessor::render(GL::Renderer &renderer, const GL::Texture &color, const GL::Texture &) {
  GL::Renderer::Push push(renderer);
  renderer.set_object_key(reinterpret_cast<std::uintptr_t>(this));
  // The pass draws into whatever framebuffer the sequence set for it.
  renderer.clear(nullptr);
  renderer.set_shader_program(program.get());
  renderer.set_texture("source", &color, &sampler);
  quad->draw(renderer);
}

std::vector<std::array<std::uint8_t, 4>> read_pixels(const GL::Texture2D &texture) {
  // Width is widened to size_t before the multiply. A 16 x 16 texture gives 256 entries and a
  // buffer size of 1024 bytes.
  std::vector<std::array<std::uint8_t, 4>> pixels(std::size_t{texture.get_width()} * texture.get_height());
  GL::glGetTextureImage(texture.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                        pixels.data());
  return pixels;
}

}  // namespace QelTest
