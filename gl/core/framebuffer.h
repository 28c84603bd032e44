#ifndef QEL_GL_CORE_FRAMEBUFFER_H
#define QEL_GL_CORE_FRAMEBUFFER_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/framebuffer.h"
#include "gl/core/frame_format.h"

namespace Qel::GL {

class Texture;
class Texture2D;
class Texture2DMultisample;
class Texture3D;
class TextureCube;
enum TextureCubeFace : std::uint32_t;

// A render target: a frame format and, per attachment, the texture (level, layer or cube
// face) that receives it. Attaching checks that the texture fits the format; changes are
// collected and reach GL when the pipeline state binds the framebuffer (refresh), which
// also requires it complete. The window's own framebuffer is one of these without
// attachment entries. Textures must outlive the framebuffer or be detached first.
class Framebuffer: public OpenGLFramebuffer {
public:
  struct Attachment {
    Texture *texture = nullptr;
    Texture2D *resolve = nullptr;  // receives a multisampled attachment's resolved contents
    int level = 0;
    int layer = 0;  // -1: all layers or faces
  };

  // With true, the window's framebuffer: no GL object, always complete.
  explicit Framebuffer(bool system);
  Framebuffer();
  explicit Framebuffer(FrameAttachment attachment);
  explicit Framebuffer(const FrameFormat &format);
  Framebuffer(Framebuffer &&other) noexcept;

  // Once: invalid_operation "Framebuffer::set_format" when a format is set;
  // std::invalid_argument "Framebuffer::set_format" for an empty or unrenderable format.
  void set_format(const FrameFormat &format);

  // Each: invalid_operation "Framebuffer::attach" without attachment entries;
  // incompatible_data "Framebuffer::attach" when the texture's samples or format do not
  // fit an attachment of the format; std::invalid_argument "make_typed_attachment" when
  // its format does not fit the point.
  void attach(FrameAttachment attachment, Texture2D &texture, unsigned level = 0);
  void attach(FrameAttachment attachment, Texture2DMultisample &texture, Texture2D *resolve = nullptr);
  void attach(FrameAttachment attachment, Texture3D &texture, unsigned layer, unsigned level = 0);
  void attach(FrameAttachment attachment, TextureCube &texture, TextureCubeFace face, unsigned level = 0);
  // All layers or faces at once; requires GL_ARB_geometry_shader4.
  void attach_layered(FrameAttachment attachment, Texture3D &texture, unsigned level = 0);
  void attach_layered(FrameAttachment attachment, TextureCube &texture, unsigned level = 0);
  // Empties the entry at the attachment's point, with its resolve texture.
  // invalid_operation "Framebuffer::detach" without entries; a point outside the format
  // is ignored.
  void detach(FrameAttachment attachment);

  const FrameFormat &get_format() const { return format; }
  unsigned get_width() const { return width; }
  unsigned get_height() const { return height; }
  unsigned get_layers() const { return layers; }
  unsigned get_changes() const { return changes; }
  // Null when missing or outside the entries.
  Texture *get_attachment(FrameAttachment attachment) const;
  Texture *get_attachment(unsigned i) const;
  Texture2D *get_resolve_attachment(FrameAttachment attachment) const;
  Texture2D *get_resolve_attachment(unsigned i) const;
  bool has_resolve_attachments() const;
  const Attachment &get_entry(unsigned i) const { return attachments[i]; }

  // Hands the changes to GL.
  void refresh() {
    update(changes);
    changes = 0;
  }
  // framebuffer_incomplete "missing attachment" for an entry without texture,
  // "inconsistent layering" for layered and single-layer entries together, then GL's
  // verdict.
  void require_complete() const;

private:
  friend class OpenGLFramebuffer;

  void set_attachment(FrameAttachment attachment, Texture &texture, unsigned samples, Texture2D *resolve, int level,
                      int layer);
  int find(FrameAttachment attachment) const;
  void update_size();

  FrameFormat format;
  std::vector<Attachment> attachments;
  unsigned width = 0;
  unsigned height = 0;
  unsigned layers = 0;
  unsigned changes = 0;
};

}  // namespace Qel::GL

#endif
