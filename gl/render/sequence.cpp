/*
 * Renders one frame as configured: per-step settings live in Step, and the constructor makes the
 * targets. render pushes the renderer state and redirects drawing to the steps' target if there is
 * one. It then clears, draws each step under its own pushed state, and runs the post-processor
 * chain from that target into the caller's framebuffer. setup_frame and finish_frame just forward
 * to each step's renderable. Objects handed to add_owned are freed by their stored deleters.
 */
#include "gl/render/sequence.h"

#include <stdexcept>
#include "gl/core/framebuffer.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "gl/materials/lighting.h"
#include "gl/render/post_processor.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

namespace Qel::GL {

Sequence::Step::Step(Tag t, Renderable *r):
  tag(t),
  renderable(r)
{ }

Sequence::Step &Sequence::Step::set_lighting(Lighting *l) {
  lighting = l;
  return *this;
}

Sequence::Step &Sequence::Step::set_depth_test(const DepthTest &test) {
  depth_test = test;
  return *this;
}

Sequence::Step &Sequence::Step::set_stencil_test(const StencilTest &test) {
  stencil_test = test;
  return *this;
}

Sequence::Sequence() = default;

Sequence::Sequence(unsigned w, unsigned h, const FrameFormat &format):
  width(w),
  height(h),
  target_format(format)
{
  if (format.empty())
    throw std::invalid_argument("Sequence::Sequence");
  // The two chain targets always get 1 sample; only target_ms keeps the format's count.
  FrameFormat single = format;
  single.set_samples(1);
  target[0] = std::make_unique<RenderTarget>(width, height, single);
  target[1] = std::make_unique<RenderTarget>(width, height, single);
  if (format.get_samples() > 1)
    target_ms = std::make_unique<RenderTarget>(width, height, format);
}

Sequence::~Sequence() {
  // Each pair's function deletes the object as the type given to add_owned.
  for (const auto &[object, destroy]: owned_data)
    destroy(object);
}

Sequence::Step &Sequence::add_step(Tag tag, Renderable *renderable) { return steps.emplace_back(tag, renderable); }

void Sequence::add_postprocessor(PostProcessor &postprocessor) {
  if (target_format.empty())
    throw invalid_operation("Sequence::add_postprocessor");
  postprocessors.push_back(&postprocessor);
}

void Sequence::set_clear_colors(const std::vector<Color> &colors) {
  clear_colors = colors;
  clear_enabled = true;
}

void Sequence::set_clear_depth(float depth) {
  clear_depth = depth;
  clear_enabled = true;
}

void Sequence::set_clear_stencil(std::int32_t stencil) {
  clear_stencil = stencil;
  clear_enabled = true;
}

void Sequence::setup_frame(Renderer &renderer) {
  for (const Step &step: steps)
    if (step.get_renderable())
      step.get_renderable()->setup_frame(renderer);
}

void Sequence::finish_frame() {
  for (const Step &step: steps)
    if (step.get_renderable())
      step.get_renderable()->finish_frame();
}

void Sequence::render(Renderer &renderer, Tag tag) const {
  // Tag() is the default tag; any other tag returns before any state is pushed.
  if (tag != Tag() && tag != noclear_tag)
    return;
  // The Push restores the caller's state, framebuffer included, on return and on a throw.
  Renderer::Push push(renderer);
  // Taken before redirecting, so the last post-processor can write to the caller's framebuffer.
  const Framebuffer *output = renderer.get_state().framebuffer;
  // Without targets both pointers are null: steps draw into the caller's framebuffer and no
  // post-processing runs.
  const RenderTarget *steps_target = target_ms ? target_ms.get() : target[0].get();
  if (steps_target)
    renderer.set_framebuffer(&steps_target->get_framebuffer());
  if (clear_enabled && tag != noclear_tag)
    clear(renderer);
  for (const Step &step: steps) {
    // A push per step, so one step's tests and lighting data never reach the next step.
    Renderer::Push step_push(renderer);
    renderer.set_depth_test(&step.get_depth_test());
    renderer.set_stencil_test(&step.get_stencil_test());
    if (step.get_lighting())
      renderer.add_shader_data(step.get_lighting()->get_shader_data());
    if (step.get_renderable())
      step.get_renderable()->render(renderer, step.get_tag());
  }
  if (steps_target)
    postprocess(renderer, *steps_target, output);
}

void Sequence::clear(Renderer &renderer) const {
  const Framebuffer *framebuffer = renderer.get_state().framebuffer;
  if (!framebuffer)
    throw invalid_operation("Sequence::render");
  // The assert ties the seven initialisers below to the array size.
  static_assert(FrameFormat::max_attachments == 7);
  ClearValue values[FrameFormat::max_attachments] = {Color(), Color(), Color(), Color(), Color(), Color(), Color()};
  const Color first_color = clear_colors.empty() ? Color() : clear_colors.front();
  unsigned i = 0;
  unsigned colors_used = 0;
  // i counts every attachment, colors_used only the colour ones: for colour, colour, depth with
  // clear_colors {red}, the values are red, red (first_color) and clear_depth.
  for (FrameAttachment a: framebuffer->get_format()) {
    ClearValue &value = values[i++];
    const unsigned point = get_attachment_point(a);
    if (point == get_attachment_point(DEPTH_ATTACHMENT))
      value = ClearValue(clear_depth, 0);
    else if (point == get_attachment_point(STENCIL_ATTACHMENT))
      value = ClearValue(0.0f, clear_stencil);
    else
      value = ClearValue(colors_used < clear_colors.size() ? clear_colors[colors_used++] : first_color);
  }
  renderer.clear(values);
}

void Sequence::postprocess(Renderer &renderer, const RenderTarget &steps_target, const Framebuffer *output) const {
  if (target_ms)
    renderer.resolve_multisample();
  // The post-processors start with no depth test, stencil test or blending.
  renderer.set_depth_test(nullptr);
  renderer.set_stencil_test(nullptr);
  renderer.set_blend(nullptr);
  const RenderTarget *source = &steps_target;
  // Only the steps draw depth: every post-processor reads theirs, the colour of the one
  // before. Without depth the passes get the placeholder image, so that those that never
  // read it run, and one that needs it can tell by its pixel format.
  const Texture &depth = target_format.index(DEPTH_ATTACHMENT) >= 0
                             ? static_cast<const Texture &>(steps_target.get_target_texture(DEPTH_ATTACHMENT))
                             : Resources::get_global().get<Texture2D>("_placeholder.png");
  const std::size_t n = postprocessors.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Ping-pong: for n = 3, pass 0 writes target[1], pass 1 writes target[0] reading target[1],
    // and pass 2 writes output. Pass 0 never writes target[0], which may be its source.
    const RenderTarget *destination = i + 1 == n ? nullptr : target[i % 2 == 0 ? 1 : 0].get();
    renderer.set_framebuffer(destination ? &destination->get_framebuffer() : output);
    postprocessors[i]->render(renderer, source->get_target_texture(COLOR_ATTACHMENT), depth);
    // After the last pass source is null, and the loop ends.
    source = destination;
  }
}

}  // namespace Qel::GL
