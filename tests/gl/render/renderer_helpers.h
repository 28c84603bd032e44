#ifndef QEL_TESTS_GL_RENDER_RENDERER_HELPERS_H
#define QEL_TESTS_GL_RENDER_RENDERER_HELPERS_H

// What the renderer's tests draw with and into.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"

namespace QelTest {

using Pixel = std::array<std::uint8_t, 4>;

// The placeholder's colour: what a texture still loading samples as.
inline constexpr Pixel placeholder_color = {255, 0, 255, 255};

// A 1x1 RGBA8 texture of one colour.
std::unique_ptr<Qel::GL::Texture2D> one_color_texture(const Pixel &color);

// Draws with the global resources the renderer takes its defaults from: a placeholder
// texture of placeholder_color and a linear clamping sampler.
// Made in the constructor, so that fixtures deriving from it can hold a renderer.
class RendererTest: public GLTest {
protected:
  RendererTest();

  Qel::GL::Resources resources{true};
};

// An RGBA8 colour target of the given size, with a DEPTH_COMPONENT32F depth attachment
// when asked.
struct Target {
  Qel::GL::Texture2D color;
  Qel::GL::Texture2D depth;
  Qel::GL::Framebuffer framebuffer;

  Target(unsigned w, unsigned h, bool with_depth = false);

  // Every pixel, row by row from the bottom.
  std::vector<Pixel> read_color() const;
  float read_depth(int x, int y) const;

private:
  unsigned width, height;
};

// A mesh read from its data-file text.
std::unique_ptr<Qel::GL::Mesh> mesh_from(const std::string &text);
// The mesh of the renderer's full-screen quad, read from its data-file text: four VERTEX2
// corners as one triangle strip.
std::unique_ptr<Qel::GL::Mesh> fullscreen_quad();

// A program whose vertex stage takes VERTEX2 positions as they are, at depth z, with the
// fragment stage's body given.
std::unique_ptr<Qel::GL::Program> quad_program(const std::string &fragment_body,
                                               const std::string &fragment_globals = "", float z = 0);
// The same filling with one colour.
std::unique_ptr<Qel::GL::Program> flat_program(float r, float g, float b, float z = 0);

}  // namespace QelTest

#endif
