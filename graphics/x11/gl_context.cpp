/*
 * Creates and tears down a GLX rendering context for a Window. platform_init picks a framebuffer
 * config (GLX 1.3 and later) or a visual (older GLX), creates a child X window of that visual
 * covering the client area, and makes a context current on it. A forward-compatible context or an
 * explicit major version needs GLX_ARB_create_context; asking for LATEST first probes a throw-away
 * context for the driver's version. A refused context becomes unsupported_gl_mode, with the X
 * error it caused removed from the display's shared queue. platform_cleanup frees only the handles
 * that are set and then resets Private, so it also works after a partial init.
 */
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>
#include "graphics/display.h"
#include "graphics/gl_context.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "graphics/x11/gl_context_private.h"
#include "strings/utils.h"

namespace Qel::Graphics {

namespace {

// Deleter that makes XPtr free arrays allocated by libX11 and GLX with XFree rather than delete.
struct XFreer {
  void operator()(void *p) const { XFree(p); }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreer>;

// Returns the screen's GLX extension names, split on whitespace; the set is empty below GLX 1.1,
// where glXQueryExtensionsString does not exist.
std::set<std::string> glx_extensions(::Display *display, int screen, int major, int minor) {
  std::set<std::string> names;
  if (major > 1 || (major == 1 && minor >= 1)) {
    if (const char *text = glXQueryExtensionsString(display, screen)) {
      for (std::string &name: split(text, " \t\r\n"))
        names.insert(std::move(name));
    }
  }
  return names;
}

// A context made for one question and thrown away again, whatever happens meanwhile.
class TemporaryContext {
public:
  TemporaryContext(::Display *d, GLXContext c): display(d), context(c) { }
  // Leaves no context current afterwards, even one that was current before the probe.
  ~TemporaryContext() {
    glXMakeContextCurrent(display, 0, 0, nullptr);
    glXDestroyContext(display, context);
  }
  TemporaryContext(const TemporaryContext &) = delete;
  TemporaryContext &operator=(const TemporaryContext &) = delete;

private:
  ::Display *display;
  GLXContext context;
};

// The highest version the driver offers, as a context made without asking shows it.
GLVersion probe_latest_version(::Display *display, GLXFBConfig config, GLXWindow drawable,
                               const GLOptions &options) {
  // Made with the legacy call, so the driver picks the version itself; direct rendering is
  // requested.
  GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
  if (!context)
    throw unsupported_gl_mode(options);
  // Constructed before the make-current call, so every throw below still destroys the context.
  TemporaryContext temporary(display, context);
  if (!glXMakeContextCurrent(display, drawable, drawable, context))
    throw unsupported_gl_mode(options);
  const GLubyte *text = glGetString(GL_VERSION);
  if (!text)
    throw unsupported_gl_mode(options);
  std::optional<GLVersion> version = read_gl_version(reinterpret_cast<const char *>(text));
  if (!version)
    throw unsupported_gl_mode(options);
  return *version;
}

// A refused context comes with an X error, already printed by the display's handler.
// The caller hears of it as unsupported_gl_mode, so the queue must not raise it again;
// an error of an earlier request stays queued. first_serial is NextRequest taken just
// before the request: Mesa reports some refusals without sending one, under that serial.
[[noreturn]] void refuse_context(::Display *display, unsigned long first_serial, const GLOptions &options) {
  // XSync makes the server answer, so the error handler has queued the refusal's error before it
  // is dropped.
  XSync(display, False);
  discard_errors_from(first_serial);
  throw unsupported_gl_mode(options);
}

}  // namespace

void GLContext::platform_init(const GLOptions &options) {
  const Display::Private &dpy = display.get_private();
  ::Display *x = dpy.display;
  int screen = DefaultScreen(x);

  int error_base, event_base;
  if (!glXQueryExtension(x, &error_base, &event_base))
    throw std::runtime_error("glX not found");
  int glx_major = 0;
  int glx_minor = 0;
  glXQueryVersion(x, &glx_major, &glx_minor);
  std::set<std::string> extensions = glx_extensions(x, screen, glx_major, glx_minor);
  // The ARB creation path is taken for forward compatibility or a non-default major; a different
  // minor with the default major stays on the legacy call.
  bool version_wanted = options.forward_compatible || options.gl_version.major != GLVersion::DEFAULT.major;
  unsigned width = window.get_options().width;
  unsigned height = window.get_options().height;

  // GLX 1.3 or later uses framebuffer configs and a GLX window; older servers take the visual path
  // below.
  if (glx_major > 1 || (glx_major == 1 && glx_minor > 2)) {
    // Sizes are minimums, so the chosen config may have deeper buffers than asked for; a depth
    // buffer is always requested.
    std::vector<int> attribs = {
      GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
      GLX_RENDER_TYPE, GLX_RGBA_BIT,
      GLX_DEPTH_SIZE, 1,
    };
    if (options.alpha)
      attribs.insert(attribs.end(), {GLX_ALPHA_SIZE, 1});
    if (options.stencil)
      attribs.insert(attribs.end(), {GLX_STENCIL_SIZE, 1});
    // Always given with a value, since GLX_DOUBLEBUFFER left out of a config list matches either
    // kind.
    attribs.insert(attribs.end(), {GLX_DOUBLEBUFFER, options.doublebuffer ? 1 : 0});
    if (options.multisample)
      attribs.insert(attribs.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, static_cast<int>(options.multisample)});
    attribs.push_back(None);

    int n_configs = 0;
    XPtr<GLXFBConfig> configs(glXChooseFBConfig(x, screen, attribs.data(), &n_configs));
    if (!configs || n_configs < 1)
      throw unsupported_gl_mode(options);
    // glXChooseFBConfig returns the configs sorted best first, so the first one is taken.
    GLXFBConfig config = configs.get()[0];
    XPtr<XVisualInfo> visual(glXGetVisualFromFBConfig(x, config));
    if (!visual)
      throw unsupported_gl_mode(options);

    // The subwindow may use a visual other than its parent's, and X then requires a colormap of
    // that visual.
    priv->colormap = XCreateColormap(x, dpy.root_window, visual->visual, AllocNone);
    XSetWindowAttributes attr = {};
    attr.colormap = priv->colormap;
    // The subwindow fills the client area from (0, 0); window_resized keeps its size in step.
    priv->subwindow = XCreateWindow(x, window.get_x_window(), 0, 0, width, height, 0, visual->depth,
                                    InputOutput, visual->visual, CWColormap, &attr);
    XMapWindow(x, priv->subwindow);
    priv->glx_window = glXCreateWindow(x, config, priv->subwindow, nullptr);

    unsigned long first_serial;
    if (version_wanted) {
      if (!extensions.count("GLX_ARB_create_context") || !extensions.count("GLX_ARB_get_proc_address"))
        throw unsupported_gl_mode(options);
      GLVersion version = options.gl_version;
      // LATEST is turned into a concrete major and minor before the attribute list is built.
      if (version == GLVersion::LATEST)
        version = probe_latest_version(x, config, priv->glx_window, options);

      std::vector<int> context_attribs = {GLX_RENDER_TYPE, GLX_RGBA_TYPE};
      if (options.forward_compatible)
        context_attribs.insert(context_attribs.end(), {GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB});
      if (options.core_profile)
        context_attribs.insert(context_attribs.end(), {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB});
      else if (extensions.count("GLX_ARB_create_context_profile"))
        // Left out, the profile defaults to core, and versions from 3.2 on would lose
        // the old language versions and the fixed pipeline.
        context_attribs.insert(context_attribs.end(),
                               {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB});
      // Tests the requested major, not the probed one; a forward-compatible request at the default
      // major carries no version, leaving the choice to the driver.
      if (options.gl_version.major != GLVersion::DEFAULT.major) {
        context_attribs.insert(context_attribs.end(), {
          GLX_CONTEXT_MAJOR_VERSION_ARB, static_cast<int>(version.major),
          GLX_CONTEXT_MINOR_VERSION_ARB, static_cast<int>(version.minor)});
      }
      context_attribs.push_back(None);

      auto create_context = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXCreateContextAttribsARB")));
      if (!create_context)
        throw unsupported_gl_mode(options);
      // Taken right before the create call, so only errors from this request are discarded and
      // older queued ones stay.
      first_serial = NextRequest(x);
      priv->context = create_context(x, config, nullptr, True, context_attribs.data());
    } else {
      first_serial = NextRequest(x);
      priv->context = glXCreateNewContext(x, config, GLX_RGBA_TYPE, nullptr, True);
    }
    if (!priv->context)
      refuse_context(x, first_serial, options);

    if (!glXMakeContextCurrent(x, priv->glx_window, priv->glx_window, priv->context))
      throw unsupported_gl_mode(options);
  } else {
    // Before GLX 1.3 only the legacy creation call is used, so a version or a forward-compatible
    // context cannot be had.
    if (version_wanted)
      throw unsupported_gl_mode(options);
    std::vector<int> attribs = {GLX_RGBA, GLX_DEPTH_SIZE, 1};
    if (options.alpha)
      attribs.insert(attribs.end(), {GLX_ALPHA_SIZE, 1});
    if (options.stencil)
      attribs.insert(attribs.end(), {GLX_STENCIL_SIZE, 1});
    // In glXChooseVisual lists, GLX_DOUBLEBUFFER is a bare flag with no value, unlike in the
    // config list above.
    if (options.doublebuffer)
      attribs.push_back(GLX_DOUBLEBUFFER);
    if (options.multisample)
      attribs.insert(attribs.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, static_cast<int>(options.multisample)});
    attribs.push_back(None);

    XPtr<XVisualInfo> visual(glXChooseVisual(x, screen, attribs.data()));
    if (!visual)
      throw unsupported_gl_mode(options);
    unsigned long first_serial = NextRequest(x);
    priv->context = glXCreateContext(x, visual.get(), nullptr, True);
    if (!priv->context)
      refuse_context(x, first_serial, options);

    // Here the context comes before the subwindow, since glXCreateContext needs only the visual.
    priv->colormap = XCreateColormap(x, dpy.root_window, visual->visual, AllocNone);
    XSetWindowAttributes attr = {};
    attr.colormap = priv->colormap;
    priv->subwindow = XCreateWindow(x, window.get_x_window(), 0, 0, width, height, 0, visual->depth,
                                    InputOutput, visual->visual, CWColormap, &attr);
    XMapWindow(x, priv->subwindow);
    if (!glXMakeCurrent(x, priv->subwindow, priv->context))
      throw unsupported_gl_mode(options);
  }
}

void GLContext::platform_cleanup() {
  ::Display *x = display.get_private().display;
  // Another context may be current when our construction failed early; leave that one be.
  if (priv->context && glXGetCurrentContext() == priv->context) {
    if (priv->glx_window)
      glXMakeContextCurrent(x, 0, 0, nullptr);
    else
      glXMakeCurrent(x, 0, nullptr);
  }
  // The GLX window is destroyed before the context and before the X window it wraps.
  if (priv->glx_window)
    glXDestroyWindow(x, priv->glx_window);
  if (priv->context)
    glXDestroyContext(x, priv->context);
  if (priv->subwindow)
    XDestroyWindow(x, priv->subwindow);
  // Left alone, every context made would cost the server a colormap until we disconnect.
  if (priv->colormap)
    XFreeColormap(x, priv->colormap);
  *priv = Private();
}

void GLContext::swap_buffers() {
  ::Display *x = display.get_private().display;
  // Before GLX 1.3 there is no GLX window, and the plain subwindow is the drawable.
  glXSwapBuffers(x, priv->glx_window ? priv->glx_window : priv->subwindow);
}

// The function is looked up on each call; a driver that does not export glXSwapIntervalEXT makes
// this throw.
void GLContext::set_swap_interval(int interval) {
  auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
    glXGetProcAddress(reinterpret_cast<const GLubyte *>("glXSwapIntervalEXT")));
  if (!swap_interval)
    throw std::runtime_error("glXSwapIntervalEXT not found");
  ::Display *x = display.get_private().display;
  swap_interval(x, priv->glx_window ? priv->glx_window : priv->subwindow, interval);
}

void GLContext::window_resized(unsigned width, unsigned height) {
  // Only the GL subwindow is resized, and it always stays at (0, 0) inside the window.
  XMoveResizeWindow(display.get_private().display, priv->subwindow, 0, 0, width, height);
}

}  // namespace Qel::Graphics
