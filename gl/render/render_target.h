#ifndef QEL_GL_RENDER_RENDER_TARGET_H
#define QEL_GL_RENDER_RENDER_TARGET_H

#include <memory>
#include <vector>
#include "gl/core/framebuffer.h"

namespace Qel::GL {

class Texture;
class Texture2D;

// An off-screen destination: a framebuffer with one texture per attachment of a frame
// format, all of one size. Readers sample the attachments' textures. With more than one
// sample each attachment is a multisample texture resolved into an ordinary 2D texture,
// and readers get the resolved one.
class RenderTarget {
public:
  // Storage errors (a zero size, more samples than the device allows) and framebuffer
  // errors pass through; nothing is left behind.
  RenderTarget(unsigned width, unsigned height, const FrameFormat &format);
  RenderTarget(const RenderTarget &) = delete;
  RenderTarget &operator=(const RenderTarget &) = delete;
  ~RenderTarget();

  // Attachment number i in format order. std::out_of_range
  // "RenderTarget::get_target_texture" past the last.
  const Texture2D &get_target_texture(unsigned i) const;
  // The attachment at the point of a, whatever a's pixel format; Qel::key_error for a
  // when the format has none there.
  const Texture2D &get_target_texture(FrameAttachment a) const;

  Framebuffer &get_framebuffer() { return framebuffer; }
  const Framebuffer &get_framebuffer() const { return framebuffer; }
  unsigned get_width() const { return width; }
  unsigned get_height() const { return height; }
  // Every texture: per attachment its 2D texture, or its multisample texture followed by
  // the 2D texture it resolves into.
  std::size_t get_texture_count() const { return textures.size(); }

private:
  unsigned width;
  unsigned height;
  // Owned from creation, so that a later failure of the constructor frees them.
  std::vector<std::unique_ptr<Texture>> textures;
  // Declared after the textures, which it refers to, so that it goes first.
  Framebuffer framebuffer;
};

}  // namespace Qel::GL

#endif
