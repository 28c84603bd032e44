/*
 * Gives the drawing tests a colour texture attached to a framebuffer, a vertex setup whose index
 * buffer holds 0, 1, 2 as unsigned shorts, and a one-pixel RGBA byte read.
 */
#include "tests/gl/backends/opengl/draw_helpers.h"

namespace QelTest {

Target::Target(unsigned w, unsigned h) {
  texture.storage(Qel::GL::RGBA8, w, h, 1);
  framebuffer.attach(Qel::GL::COLOR_ATTACHMENT, texture);
}

// The indices reach the buffer only after it has storage and the batch is pointed at it.
TriangleSetup::TriangleSetup() {
  batch.append({0, 1, 2});
  buffer.storage(64, Qel::GL::STATIC);
  batch.use_buffer(&buffer);
  batch.refresh(0);
  setup.set_index_buffer(buffer, Qel::GL::UNSIGNED_SHORT);
}

std::array<std::uint8_t, 4> read_pixel(int x, int y, GLenum buffer) {
  std::array<std::uint8_t, 4> rgba{};
  glReadBuffer(buffer);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

}  // namespace QelTest
