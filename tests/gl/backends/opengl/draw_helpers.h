#ifndef QEL_TESTS_GL_BACKENDS_OPENGL_DRAW_HELPERS_H
#define QEL_TESTS_GL_BACKENDS_OPENGL_DRAW_HELPERS_H

// What the back end's drawing tests draw with and into.

#include <array>
#include <cstdint>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/framebuffer.h"
#include "gl/core/texture_2d.h"
#include "gl/core/vertex_setup.h"

namespace QelTest {

// A colour target of the given size.
struct Target {
  Qel::GL::Texture2D texture;
  Qel::GL::Framebuffer framebuffer{Qel::GL::COLOR_ATTACHMENT};

  Target(unsigned w, unsigned h);
};

// Indices 0, 1, 2, in a buffer of their own, for programs that place their vertices by
// number.
struct TriangleSetup {
  Qel::GL::Buffer buffer;
  Qel::GL::Batch batch{Qel::GL::TRIANGLES};
  Qel::GL::VertexSetup setup;

  TriangleSetup();
};

// Of the framebuffer bound for reading.
std::array<std::uint8_t, 4> read_pixel(int x, int y, GLenum buffer = GL_COLOR_ATTACHMENT0);

}  // namespace QelTest

#endif
