#ifndef QEL_GL_BACKENDS_OPENGL_FRAMEBUFFER_H
#define QEL_GL_BACKENDS_OPENGL_FRAMEBUFFER_H

#include <cstdint>
#include "gl/core/frame_format.h"

namespace Qel::GL {

// The GL half of a Framebuffer: the framebuffer object, a second one that receives the
// resolved contents of multisampled attachments, and the completeness GL last reported.
// The window's own framebuffer has no object and is always complete.
class OpenGLFramebuffer {
public:
  OpenGLFramebuffer(const OpenGLFramebuffer &) = delete;
  OpenGLFramebuffer &operator=(const OpenGLFramebuffer &) = delete;

  std::uint32_t get_id() const { return id; }
  std::uint32_t get_resolve_id() const { return resolve_id; }
  std::uint32_t get_status() const { return status; }

  // Whether every attachment's format is fully renderable, where the driver can be asked.
  static bool is_format_supported(const FrameFormat &format);
  // Requires GL_ARB_geometry_shader4, which layered attachments need.
  static void require_layered();

  // framebuffer_incomplete unless the last reported status is complete: "incomplete or
  // unsupported attachment", "unsupported configuration" or "incomplete (<status>)".
  void require_complete() const;

  // For the window view: the buffers and size of the window's framebuffer, unchecked.
  void set_system_format(const FrameFormat &format);
  void set_system_size(unsigned width, unsigned height);

protected:
  // With true, the window's framebuffer; otherwise a new object (requires
  // GL_EXT_framebuffer_object), incomplete until updated.
  explicit OpenGLFramebuffer(bool system);
  OpenGLFramebuffer(OpenGLFramebuffer &&) noexcept;
  ~OpenGLFramebuffer();

  // Makes the resolve object for a multisampled format.
  void format_changed(const FrameFormat &format);
  // Attaches the entries of the mask's bits, sets the draw and read buffers and records
  // the status. Without named editing the caller has bound the framebuffer.
  void update(unsigned mask);

private:
  void update_attachments(unsigned mask, bool resolve_pass);

  std::uint32_t id = 0;
  std::uint32_t resolve_id = 0;
  std::uint32_t status;
};

}  // namespace Qel::GL

#endif
