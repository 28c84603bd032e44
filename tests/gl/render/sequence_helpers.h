#ifndef QEL_TESTS_GL_RENDER_SEQUENCE_HELPERS_H
#define QEL_TESTS_GL_RENDER_SEQUENCE_HELPERS_H

// Stand-ins that render sequences and views draw: renderables and post-processors that
// record what they were given, and a post-processor that inverts its source.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include "gl/core/blend.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/render/post_processor.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"

namespace QelTest {

// Records each call and the render state at each render.
struct RecordingRenderable: Qel::GL::Renderable {
  struct Call {
    Qel::GL::Tag tag;
    Qel::GL::Renderer::State state;
    Qel::GL::DepthTest depth_test;
    Qel::GL::StencilTest stencil_test;
  };

  void setup_frame(Qel::GL::Renderer &) override { ++setups; }
  void finish_frame() override { ++finishes; }
  void render(Qel::GL::Renderer &renderer, Qel::GL::Tag tag) const override;

  int setups = 0;
  int finishes = 0;
  mutable std::vector<Call> calls;
};

// Draws a mesh with a program.
struct MeshRenderable: Qel::GL::Renderable {
  MeshRenderable(Qel::GL::Mesh &m, const Qel::GL::Program &p): mesh(m), program(p) { }
  void render(Qel::GL::Renderer &renderer, Qel::GL::Tag tag) const override;

  Qel::GL::Mesh &mesh;
  const Qel::GL::Program &program;
};

// Records the state it was called in and its sources, and changes the state inside a
// pushed state of its own as a real pass does.
struct RecordingPostProcessor: Qel::GL::PostProcessor {
  void render(Qel::GL::Renderer &renderer, const Qel::GL::Texture &color, const Qel::GL::Texture &depth) override;

  std::vector<Qel::GL::Renderer::State> states;
  std::vector<const Qel::GL::Texture *> colors;
  std::vector<const Qel::GL::Texture *> depths;
  Qel::GL::Blend blend{Qel::GL::ONE, Qel::GL::ONE};
};

// Writes one minus the source's colour, alpha 1, over the whole destination, which has
// the source's size.
struct InvertingPostProcessor: Qel::GL::PostProcessor {
  InvertingPostProcessor();
  void render(Qel::GL::Renderer &renderer, const Qel::GL::Texture &color, const Qel::GL::Texture &depth) override;

  std::unique_ptr<Qel::GL::Program> program;
  std::unique_ptr<Qel::GL::Mesh> quad;
  Qel::GL::Sampler sampler;
};

// Every pixel of an RGBA8 texture's level 0, row by row from the bottom.
std::vector<std::array<std::uint8_t, 4>> read_pixels(const Qel::GL::Texture2D &texture);

}  // namespace QelTest

#endif
