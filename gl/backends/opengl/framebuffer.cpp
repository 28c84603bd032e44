/*
 * Drives the GL framebuffer object behind a Framebuffer. It creates the object, plus a second one
 * that receives multisample resolves, and attaches each masked entry's texture at the point its
 * attachment code maps to. It then sets the draw and read buffers and records the status that
 * require_complete later turns into an exception. Each step uses named calls when
 * ARB_direct_state_access is present and otherwise calls on the bound framebuffer, so in that case
 * update relies on the caller having bound id. The window's framebuffer has no object; its format
 * and size are written straight into the Framebuffer front.
 */
#include "gl/backends/opengl/framebuffer.h"

#include <utility>
#include <vector>
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/gl_enums.h"
#include "gl/backends/opengl/gl_pixel_format.h"
#include "gl/core/device.h"
#include "gl/core/framebuffer.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "strings/format.h"

namespace Qel::GL {

namespace {

// The front Framebuffer derives from this class, so the downcast reaches the format, entries and
// size that the GL half reads and writes.
Framebuffer &front(OpenGLFramebuffer &framebuffer) {
  return static_cast<Framebuffer &>(framebuffer);
}

// glCreateFramebuffers returns an initialised object that can be edited by name without ever
// binding it, while glGenFramebuffers only reserves a name.
GLuint create_object() {
  GLuint name = 0;
  if (ARB_direct_state_access)
    glCreateFramebuffers(1, &name);
  else
    glGenFramebuffers(1, &name);
  return name;
}

// Every point that is not depth or stencil counts as colour, matching get_gl_attachment, so it
// goes into the draw-buffer list.
bool is_colour_point(GLenum point) {
  return point != GL_DEPTH_ATTACHMENT && point != GL_STENCIL_ATTACHMENT;
}

// A null texture detaches the point. Only targets other than the 2D ones, given a non-negative
// layer, attach a single layer; otherwise the whole level is attached.
void attach_named(GLuint object, GLenum point, const Texture *texture, unsigned level, int layer) {
  if (!texture) {
    glNamedFramebufferTexture(object, point, 0, 0);
    return;
  }
  GLenum target = texture->get_target();
  auto gl_level = static_cast<GLint>(level);
  if (target != GL_TEXTURE_2D && target != GL_TEXTURE_2D_MULTISAMPLE && layer >= 0)
    glNamedFramebufferTextureLayer(object, point, texture->get_id(), gl_level, layer);
  else
    glNamedFramebufferTexture(object, point, texture->get_id(), gl_level);
}

// Without named calls each target needs its own entry point on the bound framebuffer. A negative
// layer attaches all layers, array and 3D textures attach one layer, and a cube map attaches the
// face its layer selects, e.g. layer 3 passes get_gl_cube_face(3).
void attach_bound(GLenum point, const Texture *texture, unsigned level, int layer) {
  if (!texture) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    return;
  }
  GLenum target = texture->get_target();
  GLuint name = texture->get_id();
  auto gl_level = static_cast<GLint>(level);
  if (target == GL_TEXTURE_2D || target == GL_TEXTURE_2D_MULTISAMPLE)
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, target, name, gl_level);
  else if (layer < 0)
    glFramebufferTexture(GL_FRAMEBUFFER, point, name, gl_level);
  else if (target == GL_TEXTURE_2D_ARRAY)
    glFramebufferTextureLayer(GL_FRAMEBUFFER, point, name, gl_level, layer);
  else if (target == GL_TEXTURE_3D)
    glFramebufferTexture3D(GL_FRAMEBUFFER, point, GL_TEXTURE_3D, name, gl_level, layer);
  else if (target == GL_TEXTURE_CUBE_MAP)
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, get_gl_cube_face(static_cast<unsigned>(layer)), name, gl_level);
}

}  // namespace

// A system framebuffer starts complete and owns no object. Any other starts as missing-attachment,
// so require_complete throws until update has checked it. The static guard runs its extension
// check only once, before the first object is created.
OpenGLFramebuffer::OpenGLFramebuffer(bool system):
  status{system ? GLenum{GL_FRAMEBUFFER_COMPLETE} : GLenum{GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT}}
{
  if (system)
    return;
  static const RequireOnce check{EXT_framebuffer_object};
  id = create_object();
}

// Zeroing the source's names keeps its destructor from deleting objects now owned here.
OpenGLFramebuffer::OpenGLFramebuffer(OpenGLFramebuffer &&other) noexcept:
  id{std::exchange(other.id, 0)},
  resolve_id{std::exchange(other.resolve_id, 0)},
  status{other.status}
{ }

// Without a current device there is no context to delete in, so the names are left alone.
OpenGLFramebuffer::~OpenGLFramebuffer() {
  if (!Device::find_current())
    return;
  if (id)
    glDeleteFramebuffers(1, &id);
  if (resolve_id)
    glDeleteFramebuffers(1, &resolve_id);
}

// Without both query extensions nothing can be asked, so the format is assumed supported.
// Otherwise every attachment must report full support; e.g. with 4 samples each is queried for
// GL_TEXTURE_2D_MULTISAMPLE, and one attachment with caveats fails the whole format.
bool OpenGLFramebuffer::is_format_supported(const FrameFormat &format) {
  if (!ARB_internalformat_query || !ARB_internalformat_query2)
    return true;
  GLenum target = format.get_samples() >= 2 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
  for (FrameAttachment a: format) {
    GLenum internal = get_gl_pixelformat(get_attachment_pixelformat(a));
    GLint value = 0;
    glGetInternalformativ(target, internal, GL_FRAMEBUFFER_RENDERABLE, 1, &value);
    if (value != GL_FULL_SUPPORT)
      return false;
  }
  return true;
}

void OpenGLFramebuffer::require_layered() {
  static const RequireOnce check{ARB_geometry_shader4};
}

// The resolve object is made once, on the first multisampled format, and kept if the format later
// drops to one sample.
void OpenGLFramebuffer::format_changed(const FrameFormat &format) {
  if (format.get_samples() > 1 && !resolve_id)
    resolve_id = create_object();
}

// Without named calls, the resolve object must be bound as draw framebuffer while it is edited,
// and then id is rebound so the caller's binding holds again.
void OpenGLFramebuffer::update(unsigned mask) {
  update_attachments(mask, false);
  if (!front(*this).has_resolve_attachments())
    return;
  if (!ARB_direct_state_access)
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_id);
  update_attachments(mask, true);
  if (!ARB_direct_state_access)
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, id);
}

// Walks the format in attachment order, so bit i of the mask selects entry i. Every colour point
// enters the draw-buffer list whether or not its bit is set, because the list is rebuilt in full
// each time. The first colour point also becomes the read buffer, or GL_NONE when there is none.
void OpenGLFramebuffer::update_attachments(unsigned mask, bool resolve_pass) {
  Framebuffer &self = front(*this);
  GLuint object = resolve_pass ? resolve_id : id;
  GLenum draw_buffers[FrameFormat::max_attachments];
  GLsizei n_draw = 0;
  unsigned i = 0;
  for (FrameAttachment a: self.get_format()) {
    GLenum point = get_gl_attachment(a);
    if (mask & (1u << i)) {
      const Framebuffer::Attachment &entry = self.get_entry(i);
      const Texture *texture = resolve_pass ? static_cast<const Texture *>(entry.resolve) : entry.texture;
      if (ARB_direct_state_access)
        attach_named(object, point, texture, static_cast<unsigned>(entry.level), entry.layer);
      else
        attach_bound(point, texture, static_cast<unsigned>(entry.level), entry.layer);
    }
    if (is_colour_point(point))
      draw_buffers[n_draw++] = point;
    ++i;
  }
  // One draw buffer can be selected without ARB_draw_buffers; two or more need it, checked once.
  if (n_draw > 1) {
    static const RequireOnce check{ARB_draw_buffers};
  }
  GLenum read_buffer = n_draw ? draw_buffers[0] : GL_NONE;
  if (ARB_direct_state_access) {
    glNamedFramebufferDrawBuffers(object, n_draw, draw_buffers);
    glNamedFramebufferReadBuffer(object, read_buffer);
  } else {
    // Without glDrawBuffers only the first colour point can be selected for drawing, and only when
    // QEL_buffer_control is supported.
    if (ARB_draw_buffers)
      glDrawBuffers(n_draw, draw_buffers);
    else if (QEL_buffer_control)
      glDrawBuffer(read_buffer);
    if (QEL_buffer_control)
      glReadBuffer(read_buffer);
  }
  // Only the main object's completeness is recorded; the resolve object is never checked.
  if (!resolve_pass) {
    if (ARB_direct_state_access)
      status = glCheckNamedFramebufferStatus(id, GL_FRAMEBUFFER);
    else
      status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
}

// %#x prints the status in hexadecimal with a 0x prefix, for codes without a message of their own.
void OpenGLFramebuffer::require_complete() const {
  switch (status) {
  case GL_FRAMEBUFFER_COMPLETE:
    return;
  case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
    throw framebuffer_incomplete("incomplete or unsupported attachment");
  case GL_FRAMEBUFFER_UNSUPPORTED:
    throw framebuffer_incomplete("unsupported configuration");
  default:
    throw framebuffer_incomplete(format("incomplete (%#x)", status));
  }
}

// Writes the front's fields directly, with no attachments or GL check, because the window's
// framebuffer has nothing to edit.
void OpenGLFramebuffer::set_system_format(const FrameFormat &format) {
  front(*this).format = format;
}

void OpenGLFramebuffer::set_system_size(unsigned width, unsigned height) {
  Framebuffer &self = front(*this);
  self.width = width;
  self.height = height;
}

}  // namespace Qel::GL
