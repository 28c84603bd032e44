/*
 * Resolves a SequenceTemplate into a Sequence. The constructor seeds the slot map with the
 * template's collection renderables, and named post-processor entries with null. The set_ methods
 * bind slots. build walks the template's slots in order, making effects and empty nested sequences
 * that the sequence owns. It then builds the nested ones, copies the clear settings, adds the
 * steps and adds the post-processors. create_sequence and create_frame_format decide whether the
 * sequence gets targets and in which format.
 */
#include "gl/render/sequence_builder.h"

#include "core/maputils.h"
#include "gl/core/device.h"
#include "gl/core/framebuffer.h"
#include "gl/except.h"
#include "gl/render/effect.h"
#include "gl/render/post_processor.h"
#include "gl/render/sequence.h"
#include "gl/render/sequence_template.h"
#include "gl/render/view.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Qel::GL {

SequenceBuilder::SequenceBuilder(const SequenceTemplate &sequence_template) : tmpl(sequence_template) {
  // Null for slots to be bound, effects and nested sequences.
  for (const SequenceTemplate::Renderable &entry : tmpl.get_renderables())
    renderables[entry.slot_name] = entry.renderable;
  // Unnamed entries get no key, so they can never be bound.
  for (const SequenceTemplate::PostProcessor &entry : tmpl.get_postprocessors())
    if (!entry.slot_name.empty())
      postprocessors[entry.slot_name] = nullptr;
}

void SequenceBuilder::set_renderable(const std::string &name, Renderable &renderable) {
  get_item(renderables, name) = &renderable;
}

void SequenceBuilder::set_postprocessor(const std::string &name, PostProcessor &postprocessor) {
  get_item(postprocessors, name) = &postprocessor;
}

void SequenceBuilder::build(Sequence &sequence) const {
  // The slots as this build resolves them; the builder's own bindings stay as they are.
  RenderableMap slots = renderables;
  std::vector<std::pair<const SequenceTemplate::Renderable *, Sequence *>> nested;
  for (const SequenceTemplate::Renderable &entry : tmpl.get_renderables()) {
    Renderable *&slot = slots[entry.slot_name];
    // A bound or collection renderable is kept, and the slot's effect or nested template is
    // skipped.
    if (slot)
      continue;
    if (entry.effect_template) {
      // Later slots are still empty here: an effect's content must come before it.
      std::unique_ptr<Effect> effect(entry.effect_template->create(slots));
      // The sequence owns it before release; if add_owned throws, the unique_ptr still frees it.
      sequence.add_owned(effect.get());
      slot = effect.release();
    } else if (entry.sequence_template) {
      auto inner = std::make_unique<Sequence>();
      sequence.add_owned(inner.get());
      // Built only after the loop, so its bindings can name any slot of this template, later ones
      // included.
      nested.emplace_back(&entry, inner.get());
      slot = inner.release();
    } else {
      throw invalid_operation("SequenceBuilder::build");
    }
  }

  for (const auto &[entry, inner] : nested) {
    SequenceBuilder inner_builder(*entry->sequence_template);
    for (const auto &[inner_name, outer_name] : entry->sequence_renderables)
      if (Renderable *renderable = get_item(slots, outer_name))
        inner_builder.set_renderable(inner_name, *renderable);
    inner_builder.build(*inner);
  }

  // Also switches clearing off when the template has it off; the setters below would switch it on.
  sequence.set_clear_enabled(tmpl.is_clear_enabled());
  if (tmpl.is_clear_enabled()) {
    sequence.set_clear_colors(tmpl.get_clear_colors());
    sequence.set_clear_depth(tmpl.get_clear_depth());
    sequence.set_clear_stencil(tmpl.get_clear_stencil());
  }

  for (const SequenceTemplate::Step &step : tmpl.get_steps()) {
    // get_item throws key_error for a step naming an undeclared slot.
    sequence.add_step(Tag(step.tag), get_item(slots, step.renderable_name))
        .set_depth_test(step.depth_test)
        .set_stencil_test(step.stencil_test)
        .set_lighting(step.lighting);
  }

  for (const SequenceTemplate::PostProcessor &entry : tmpl.get_postprocessors()) {
    // An unnamed entry always makes its post-processor from its template.
    PostProcessor *postprocessor = entry.slot_name.empty() ? nullptr : get_item(postprocessors, entry.slot_name);
    if (!postprocessor) {
      if (!entry.postprocessor_template)
        throw invalid_operation("SequenceBuilder::build");
      std::unique_ptr<PostProcessor> made(
          entry.postprocessor_template->create(sequence.get_width(), sequence.get_height()));
      sequence.add_owned(made.get());
      postprocessor = made.release();
    }
    sequence.add_postprocessor(*postprocessor);
  }
}

Sequence *SequenceBuilder::fill(Sequence *created) const {
  // Held while build runs, so a failure deletes the sequence and everything it owns.
  std::unique_ptr<Sequence> sequence(created);
  build(*sequence);
  return sequence.release();
}

Sequence *SequenceBuilder::build() const { return fill(new Sequence); }

Sequence *SequenceBuilder::build(unsigned width, unsigned height) const {
  return fill(create_sequence(width, height));
}

Sequence *SequenceBuilder::build_for_framebuffer(const Framebuffer &framebuffer) const {
  return build(framebuffer.get_width(), framebuffer.get_height());
}

Sequence *SequenceBuilder::build_for_view(const View &view) const {
  return build(view.get_width(), view.get_height());
}

Sequence *SequenceBuilder::create_sequence(unsigned width, unsigned height) const {
  // Without own targets the sequence draws into whatever framebuffer is current.
  if (!width || !height || tmpl.get_postprocessors().empty())
    return new Sequence;
  return new Sequence(width, height, create_frame_format());
}

FrameFormat SequenceBuilder::create_frame_format() const {
  const unsigned device_samples = Device::get_current().get_info().limits.max_samples;
  // E.g. maximum 8 on a device allowing 4 gives 4, and a required count of 8 then throws. The
  // defaults of 0 give 0 samples.
  const unsigned samples = std::min(tmpl.get_maximum_multisample(), device_samples);
  if (samples < tmpl.get_required_multisample())
    throw invalid_operation("SequenceBuilder::create_frame_format");
  // The comma-chained operands build the attachment list: colour in the chosen format, then depth.
  FrameFormat format = (FrameFormat(COLOR_ATTACHMENT), tmpl.get_hdr() ? RGBA16F : RGBA8, DEPTH_ATTACHMENT);
  format.set_samples(samples);
  return format;
}

}  // namespace Qel::GL
