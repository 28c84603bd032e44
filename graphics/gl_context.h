#ifndef QEL_GRAPHICS_GL_CONTEXT_H
#define QEL_GRAPHICS_GL_CONTEXT_H

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sigc++/connection.h>
#include "core/noncopyable.h"

namespace Qel::Graphics {

class Display;
class Window;

// An OpenGL version to ask for. Major 0 asks for none (DEFAULT); major 0xFFFFFFFF
// asks for the highest one the driver offers (LATEST).
struct GLVersion {
  unsigned major = 0;
  unsigned minor = 0;

  constexpr GLVersion() = default;
  constexpr GLVersion(unsigned mj, unsigned mn): major{mj}, minor{mn} { }

  static const GLVersion DEFAULT;
  static const GLVersion LATEST;

  bool operator==(const GLVersion &) const = default;
};

inline constexpr GLVersion GLVersion::DEFAULT{0, 0};
inline constexpr GLVersion GLVersion::LATEST{0xFFFFFFFF, 0};

// What the context and its framebuffer must offer. The defaults ask for a
// double-buffered core-profile context of the latest version.
struct GLOptions {
  bool alpha = false;    // at least one bit
  bool stencil = false;  // at least one bit
  bool doublebuffer = true;
  unsigned multisample = 0;  // samples; 0 for none
  bool forward_compatible = false;
  bool core_profile = true;
  GLVersion gl_version = GLVersion::LATEST;
};

// "LATEST", "DEFAULT" or "major.minor".
std::string gl_version_text(const GLVersion &);
// The options as one line, "{ .alpha=false, ... .gl_version=LATEST }".
std::string gl_options_text(const GLOptions &);

// The version at the start of a GL_VERSION string ("4.6 Mesa 23.1" gives 4.6). None
// when its first word has no major and minor; a piece that is no number throws
// Qel::lexical_error.
std::optional<GLVersion> read_gl_version(const std::string &);

// No context can be made with these options; the message is their text form.
class unsupported_gl_mode: public std::runtime_error {
public:
  explicit unsupported_gl_mode(const GLOptions &);
};

// An OpenGL context drawing into a window, through GLX. It draws into a child window
// that follows the window's size, and is current from construction to destruction.
class GLContext: public NonCopyable {
public:
  struct Private;

  // std::runtime_error "glX not found" without GLX; unsupported_gl_mode when no
  // framebuffer configuration or context matches the options.
  GLContext(Window &, const GLOptions &);
  ~GLContext() override;

  void swap_buffers();
  // std::runtime_error "glXSwapIntervalEXT not found" without the entry point.
  void set_swap_interval(int);

  Display &get_display() const { return display; }
  Window &get_window() const { return window; }
  const Private &get_private() const { return *priv; }

private:
  void platform_init(const GLOptions &);
  void platform_cleanup();
  void window_resized(unsigned width, unsigned height);

  Display &display;
  Window &window;
  std::unique_ptr<Private> priv;
  sigc::connection resize_connection;
};

}  // namespace Qel::Graphics

#endif
