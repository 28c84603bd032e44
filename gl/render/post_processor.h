#ifndef QEL_GL_RENDER_POST_PROCESSOR_H
#define QEL_GL_RENDER_POST_PROCESSOR_H

#include <cstdint>
#include "datafile/object_loader.h"

namespace Qel::GL {

class Renderer;
class Texture;

// A full-screen pass that a render sequence runs after its steps: it reads the colour and
// depth the steps (or the previous pass) produced and writes a new picture into the
// renderer's current framebuffer. It owns the GPU objects it makes and refers to the
// shared ones of the global resources. A post-processor keeps the size it was made for.
class PostProcessor {
public:
  class Template;

  PostProcessor() = default;
  PostProcessor(const PostProcessor &) = delete;
  PostProcessor &operator=(const PostProcessor &) = delete;
  virtual ~PostProcessor();

  // color and depth are textures of the sequence's full size. The renderer's framebuffer
  // is the destination, its depth, stencil and blend settings are the defaults and the
  // view's camera is still set. Covers every pixel of the destination and leaves the
  // renderer's state as it found it, also when it throws.
  virtual void render(Renderer &renderer, const Texture &color, const Texture &depth) = 0;
};

// The settings of one kind of post-processor, as read from a "postprocessor" block, from
// which the sequence builder makes post-processors once a sequence's size is known.
class PostProcessor::Template {
public:
  class Loader;

  Template() = default;
  Template(const Template &) = delete;
  Template &operator=(const Template &) = delete;
  virtual ~Template();

  // A new post-processor for a sequence of that size, owned by the caller. A kind that
  // works at a reduced size divides both by the size divisor, dropping the remainder.
  // Settings go through the post-processor's setters, whose errors pass through.
  virtual PostProcessor *create(unsigned width, unsigned height) const = 0;

  // std::invalid_argument "size_divisor" for 0, changing nothing.
  void set_size_divisor(std::uint32_t divisor);
  std::uint32_t get_size_divisor() const { return size_divisor; }

private:
  std::uint32_t size_divisor = 1;
};

// Reads "size_divisor n". Each loader fills a keyword table of its own in its
// constructor; the loader of a kind derives from this one through
// DataFile::DerivedObjectLoader and adds its keywords with add_keyword the same way, so
// every block accepts "size_divisor" besides the kind's own keywords.
class PostProcessor::Template::Loader: public DataFile::ObjectLoader<PostProcessor::Template> {
public:
  explicit Loader(PostProcessor::Template &tmpl);

private:
  void size_divisor(unsigned divisor);
};

}  // namespace Qel::GL

#endif
