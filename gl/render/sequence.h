#ifndef QEL_GL_RENDER_SEQUENCE_H
#define QEL_GL_RENDER_SEQUENCE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include "core/noncopyable.h"
#include "gl/core/color.h"
#include "gl/core/depth_test.h"
#include "gl/core/frame_format.h"
#include "gl/core/stencil_test.h"
#include "gl/render/renderable.h"

namespace Qel::GL {

class Framebuffer;
class Lighting;
class PostProcessor;
class RenderTarget;

// One frame's rendering recipe as a renderable: an optional clear, steps that each render
// one renderable with a tag under their own depth and stencil tests and lighting, and an
// optional chain of post-processors. Without targets it renders into the caller's
// framebuffer. With targets the steps draw into the first (or into a multisampled one,
// resolved afterwards), the post-processors alternate between two targets, and the last
// one writes into the caller's framebuffer.
//
// Rendered with tag 0 or "noclear" (which skips the clear); any other tag draws nothing.
class Sequence: public Renderable, public NonCopyable {
public:
  class Step;

  // The tag that renders without clearing.
  static constexpr Tag noclear_tag{"noclear"};

  // No targets: renders into the caller's framebuffer and takes no post-processors.
  Sequence();
  // Targets of that size and format: two single-sampled, and a multisampled one when the
  // format has 2 or more samples. std::invalid_argument "Sequence::Sequence" for a format
  // without attachments.
  Sequence(unsigned width, unsigned height, const FrameFormat &format);
  // Destroys the owned objects in the order added, then the targets.
  ~Sequence() override;

  // Not owned; may be null. The step stays valid until the next add_step.
  Step &add_step(Tag tag, Renderable *renderable);
  // Not owned. Qel::GL::invalid_operation "Sequence::add_postprocessor" without targets.
  void add_postprocessor(PostProcessor &postprocessor);

  void set_clear_enabled(bool enabled) { clear_enabled = enabled; }
  // In attachment order; attachments past the list take its first colour, transparent
  // black when it is empty. This and the next two also switch clearing on.
  void set_clear_colors(const std::vector<Color> &colors);
  void set_clear_depth(float depth);
  void set_clear_stencil(std::int32_t stencil);

  // Destroyed with the sequence.
  template <typename T>
  void add_owned(T *object) {
    owned_data.emplace_back(object, [](void *p) { delete static_cast<T *>(p); });
  }

  unsigned get_width() const { return width; }
  unsigned get_height() const { return height; }
  const FrameFormat &get_target_format() const { return target_format; }

  void setup_frame(Renderer &renderer) override;
  void finish_frame() override;
  // Qel::GL::invalid_operation "Sequence::render" when it clears and the renderer's state
  // has no framebuffer. Failures of steps and post-processors pass through once their
  // states are popped.
  void render(Renderer &renderer, Tag tag) const override;

private:
  void clear(Renderer &renderer) const;
  void postprocess(Renderer &renderer, const RenderTarget &steps_target, const Framebuffer *output) const;

  std::vector<Step> steps;
  std::vector<PostProcessor *> postprocessors;
  unsigned width = 0;
  unsigned height = 0;
  FrameFormat target_format;
  std::unique_ptr<RenderTarget> target[2];
  std::unique_ptr<RenderTarget> target_ms;
  bool clear_enabled = false;
  std::vector<Color> clear_colors;
  float clear_depth = 1.0f;
  std::int32_t clear_stencil = 0;
  std::vector<std::pair<void *, void (*)(void *)>> owned_data;
};

// One renderable rendered with a tag. Its depth and stencil tests are always set, so a
// step never inherits those of the caller: by default both are off, with depth writes on.
class Sequence::Step {
public:
  Step(Tag tag, Renderable *renderable);

  // Its shader data goes with every draw of the step. Not owned; may be null.
  Step &set_lighting(Lighting *lighting);
  Step &set_depth_test(const DepthTest &test);
  Step &set_stencil_test(const StencilTest &test);

  Tag get_tag() const { return tag; }
  Lighting *get_lighting() const { return lighting; }
  const DepthTest &get_depth_test() const { return depth_test; }
  const StencilTest &get_stencil_test() const { return stencil_test; }
  Renderable *get_renderable() const { return renderable; }

private:
  Tag tag;
  Lighting *lighting = nullptr;
  DepthTest depth_test;
  StencilTest stencil_test;
  Renderable *renderable;
};

}  // namespace Qel::GL

#endif
