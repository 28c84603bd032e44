#ifndef QEL_GL_RENDER_SEQUENCE_BUILDER_H
#define QEL_GL_RENDER_SEQUENCE_BUILDER_H

#include "gl/core/frame_format.h"

#include <map>
#include <string>

namespace Qel::GL {

class Framebuffer;
class PostProcessor;
class Renderable;
class Sequence;
class SequenceTemplate;
class View;

// Turns a sequence template into a working sequence: binds the template's slot names to
// renderables, has effect and post-processor templates create their objects for the
// sequence's size, builds nested sequences, and chooses the sequence's own targets.
//
// A short-lived object: bind the slots the template leaves open, build, destroy. A build
// leaves the builder unchanged, so one builder can build several sequences; these share
// the bound renderables and post-processors, and each owns the effects, nested sequences
// and post-processors made for it. The template must outlive the builder.
class SequenceBuilder {
public:
  explicit SequenceBuilder(const SequenceTemplate &sequence_template);

  // key_error with the quoted name for a slot the template does not declare. A slot bound
  // again takes the later renderable; a binding wins over the slot's collection renderable,
  // effect or nested template.
  void set_renderable(const std::string &name, Renderable &renderable);
  // The post-processor is used in place of the one the named entry's template would make;
  // it stays the caller's.
  void set_postprocessor(const std::string &name, PostProcessor &postprocessor);

  // Fills an empty sequence; after a failure it holds, and owns, what was made so far.
  // invalid_operation "SequenceBuilder::build" for a slot left without a renderable or a
  // post-processor entry without template or binding; key_error for a step or nested
  // binding naming a slot the template does not declare.
  void build(Sequence &sequence) const;
  // A new sequence, owned by the caller; a failure destroys it with all it holds. This one
  // has no targets of its own, so it cannot take post-processors.
  Sequence *build() const;
  Sequence *build(unsigned width, unsigned height) const;
  Sequence *build_for_framebuffer(const Framebuffer &framebuffer) const;
  // At the view's size, which for a window view is the window's.
  Sequence *build_for_view(const View &view) const;

  // Without post-processors, or at a size of 0, a sequence without targets; otherwise one
  // with targets of that size in create_frame_format.
  Sequence *create_sequence(unsigned width, unsigned height) const;
  // RGBA8 colour (RGBA16F for hdr) and DEPTH_COMPONENT32F depth, with the template's
  // maximum sample count limited to the device's. invalid_operation
  // "SequenceBuilder::create_frame_format" when that is below the required count.
  FrameFormat create_frame_format() const;

private:
  using RenderableMap = std::map<std::string, Renderable *>;

  Sequence *fill(Sequence *sequence) const;

  const SequenceTemplate &tmpl;
  RenderableMap renderables;
  std::map<std::string, PostProcessor *> postprocessors;
};

}  // namespace Qel::GL

#endif
