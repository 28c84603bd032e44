/*
 * Turns GL versions and options into text, reads a driver's version string, and builds a context
 * whose platform setup is undone if it fails partway.
 */
#include "graphics/gl_context.h"
#include <sigc++/functors/mem_fun.h>
#include "graphics/window.h"
#include "graphics/x11/gl_context_private.h"
#include "strings/format.h"
#include "strings/lexical.h"
#include "strings/utils.h"

namespace Qel::Graphics {

std::string gl_version_text(const GLVersion &v) {
  // LATEST is tested first; both sentinels are told apart by major alone, whatever their minor.
  if (v.major == GLVersion::LATEST.major)
    return "LATEST";
  if (v.major == GLVersion::DEFAULT.major)
    return "DEFAULT";
  return format("%d.%d", v.major, v.minor);
}

std::string gl_options_text(const GLOptions &o) {
  return format("{ .alpha=%s, .stencil=%s, .doublebuffer=%s, .multisample=%d, .forward_compatible=%s, "
                ".core_profile=%s, .gl_version=%s }",
                o.alpha, o.stencil, o.doublebuffer, o.multisample, o.forward_compatible, o.core_profile,
                gl_version_text(o.gl_version));
}

std::optional<GLVersion> read_gl_version(const std::string &text) {
  // Only the first blank-separated word counts, and pieces after the second are ignored.
  std::vector<std::string> pieces = split(text.substr(0, text.find(' ')), '.');
  if (pieces.size() < 2)
    return std::nullopt;
  return GLVersion(lexical_cast<unsigned>(pieces[0]), lexical_cast<unsigned>(pieces[1]));
}

unsupported_gl_mode::unsupported_gl_mode(const GLOptions &o):
  std::runtime_error(gl_options_text(o))
{ }

GLContext::GLContext(Window &w, const GLOptions &options):
  display(w.get_display()),
  window(w),
  priv(std::make_unique<Private>())
{
  try {
    platform_init(options);
  } catch (...) {
    platform_cleanup();
    throw;
  }
  // Connected last, so a failed init leaves no connection pointing at this object.
  resize_connection = window.signal_resize.connect(sigc::mem_fun(*this, &GLContext::window_resized));
}

GLContext::~GLContext() {
  // Disconnected first, so no resize reaches a context being torn down.
  resize_connection.disconnect();
  platform_cleanup();
}

}  // namespace Qel::Graphics
