/*
 * Tests the GL option and version text helpers, the parsing of GL_VERSION strings, and GLContext
 * creation on a live X server with GLX. Results are checked against GL's own queries and against
 * the maxima glxinfo reports for each profile. Each fixture opens a display and a 64 x 48 window.
 * SetUp discards an X error left queued by an earlier test, and TearDown keeps the DRI drivers
 * loaded so the leak checker still sees their globals. Refusal tests capture stderr, because the
 * display's error handler prints the server's refusal there.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "graphics/display.h"
#include "graphics/gl_context.h"
#include "graphics/window.h"
#include "graphics/x11/display_private.h"
#include "graphics/x11/gl_context_private.h"
#include "strings/lexical.h"
#include "tests/graphics/x_server_lock.h"
#include "tests/graphics/x_tools.h"
#include "tests/support/text_pattern.h"

namespace G = Qel::Graphics;

namespace {

struct VersionTextCase { G::GLVersion version; const char *text; };
const VersionTextCase version_text_cases[] = {
  {G::GLVersion::LATEST, "LATEST"},
  {G::GLVersion::DEFAULT, "DEFAULT"},
  {G::GLVersion(3, 3), "3.3"},
  {G::GLVersion(4, 10), "4.10"},
};

// Only a leading "major.minor" word parses: a lone major, an empty string, a leading space or a
// first word that is not a number gives no version.
struct ReadCase { const char *gl_version; std::optional<G::GLVersion> want; };
const ReadCase read_cases[] = {
  {"4.6 (Core Profile) Mesa 23.1.0", G::GLVersion(4, 6)},
  {"4.5 (Compatibility Profile) Mesa 22.3.6", G::GLVersion(4, 5)},
  {"3.3.0 NVIDIA 535.54.03", G::GLVersion(3, 3)},
  {"4.6.0 Compatibility Profile Context 23.10.2.230601", G::GLVersion(4, 6)},
  {"2.1", G::GLVersion(2, 1)},
  {"1.4.0.0", G::GLVersion(1, 4)},
  {"4.10 vendor", G::GLVersion(4, 10)},
  // No major and minor in the first word.
  {"4 Mesa", std::nullopt},
  {"4", std::nullopt},
  {"", std::nullopt},
  {" 4.5", std::nullopt},
  {"OpenGL ES 3.2 Mesa", std::nullopt},
};

// A null GL_VERSION becomes "", which read_gl_version turns into no version.
std::string current_gl_version() {
  const GLubyte *text = glGetString(GL_VERSION);
  return text ? reinterpret_cast<const char *>(text) : "";
}

// The version glxinfo reports as the highest of a profile ("core" or "compat").
G::GLVersion glxinfo_max_version(const std::string &profile) {
  // Static, so glxinfo runs once per test process and both profiles are read from the same output.
  static const std::string info = command_output("glxinfo -B");
  const auto m = QelTest::TextPattern("Max " + profile + " profile version: (\\d+)\\.(\\d+)").search(info);
  // A missing line yields a default GLVersion, which will not equal a real context's version.
  if (!m)
    return G::GLVersion();
  return G::GLVersion(std::stoul((*m)[1]), std::stoul((*m)[2]));
}

G::GLVersion queried_version() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return G::GLVersion(major, minor);
}

GLint profile_mask() {
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  return mask;
}

// The core profile is asked for unless core is false.
G::GLOptions with_version(G::GLVersion v, bool core = true) {
  G::GLOptions o;
  o.gl_version = v;
  o.core_profile = core;
  return o;
}

unsigned child_count(::Display *x, ::Window window) {
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  // The children list is only used for its count and is freed when XQueryTree hands one back.
  XQueryTree(x, window, &root, &parent, &children, &n);
  if (children)
    XFree(children);
  return n;
}

// The GL driver is unloaded when the display closes, and the leak checker then takes the
// blocks its globals held for leaks of unknown origin. Keeping it loaded keeps them reachable.
void keep_gl_drivers_loaded() {
  // RTLD_NOLOAD only takes another reference to a driver already mapped, and RTLD_NODELETE keeps
  // it mapped after the display closes. Returning 0 goes on to the next object.
  dl_iterate_phdr([](dl_phdr_info *info, size_t, void *) {
    std::string name = info->dlpi_name ? info->dlpi_name : "";
    if (name.find("_dri.so") != std::string::npos)
      dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
  }, nullptr);
}

struct GLContextTest: testing::Test {
  G::Display display;
  ::Display *x = display.get_private().display;
  G::Window window{display, 64, 48, false};

  // A queued X error surfaces here as runtime_error and is dropped, so it is not blamed on this
  // test.
  void SetUp() override {
    try {
      G::Display::check_error();
    } catch (const std::runtime_error &) {
    }
  }
  void TearDown() override { keep_gl_drivers_loaded(); }
};

}  // namespace

TEST(GLVersionText, NamesTheSpecialVersions) {
  for (const auto &c: version_text_cases)
    EXPECT_EQ(G::gl_version_text(c.version), c.text);
}

// Default options print double-buffered, core profile and LATEST, with every other field off or 0.
TEST(GLOptionsText, ListsEveryField) {
  // The back end's options: double-buffered core profile of the latest version.
  EXPECT_EQ(G::gl_options_text(G::GLOptions()),
            "{ .alpha=false, .stencil=false, .doublebuffer=true, .multisample=0, .forward_compatible=false, "
            ".core_profile=true, .gl_version=LATEST }");
  G::GLOptions o;
  o.alpha = o.stencil = o.forward_compatible = true;
  o.doublebuffer = o.core_profile = false;
  o.multisample = 8;
  o.gl_version = G::GLVersion(3, 2);
  // unsupported_gl_mode's message is the same text gl_options_text produces.
  EXPECT_STREQ(G::unsupported_gl_mode(o).what(),
               "{ .alpha=true, .stencil=true, .doublebuffer=false, .multisample=8, .forward_compatible=true, "
               ".core_profile=false, .gl_version=3.2 }");
}

TEST(ReadGLVersion, TakesMajorAndMinorFromTheFirstWord) {
  for (const auto &c: read_cases)
    EXPECT_EQ(G::read_gl_version(c.gl_version), c.want) << '"' << c.gl_version << '"';
}

// A first word with a piece that is not a number throws lexical_error, unlike a missing piece,
// which gives no version.
TEST(ReadGLVersion, APieceThatIsNoNumberThrows) {
  for (const char *text: {"4.x Mesa", "four.five", "-1.5", "4.5beta"})
    EXPECT_THROW(G::read_gl_version(text), Qel::lexical_error) << text;
}

TEST_F(GLContextTest, ACoreProfile33RequestGivesACurrentCoreContext) {
  // Creating the context also makes it current, which the next line checks.
  G::GLContext context(window, with_version(G::GLVersion(3, 3)));
  ASSERT_EQ(glXGetCurrentContext(), context.get_private().context);
  std::optional<G::GLVersion> version = G::read_gl_version(current_gl_version());
  ASSERT_TRUE(version) << current_gl_version();
  // The parsed string must agree with GL_MAJOR_VERSION and GL_MINOR_VERSION.
  EXPECT_EQ(*version, queried_version()) << current_gl_version();
  // Mesa gives the highest version compatible with the request.
  EXPECT_EQ(*version, glxinfo_max_version("core")) << current_gl_version();
  EXPECT_EQ(profile_mask(), GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLContextTest, LatestAsksForTheHighestVersionOfTheProfile) {
  {
    G::GLContext context(window, with_version(G::GLVersion::LATEST));
    EXPECT_EQ(G::read_gl_version(current_gl_version()), glxinfo_max_version("core")) << current_gl_version();
    EXPECT_EQ(profile_mask(), GL_CONTEXT_CORE_PROFILE_BIT);
  }
  // Leaving the scope destroys the first context, which also releases it as current.
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  // The version the legacy context showed, in the compatibility profile.
  G::GLContext context(window, with_version(G::GLVersion::LATEST, false));
  EXPECT_EQ(G::read_gl_version(current_gl_version()), glxinfo_max_version("compat")) << current_gl_version();
  EXPECT_EQ(profile_mask(), GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
}

// Left to its default, GLX would make a core context of any version from 3.2 on.
TEST_F(GLContextTest, AVersionWithoutTheCoreProfileGivesACompatibilityContext) {
  // Each requested version, whether below, at or above 3.2, yields the compat maximum.
  for (G::GLVersion asked: {G::GLVersion(2, 1), G::GLVersion(3, 3), G::GLVersion(4, 5)}) {
    G::GLContext context(window, with_version(asked, false));
    std::string version = current_gl_version();
    EXPECT_EQ(G::read_gl_version(version), glxinfo_max_version("compat")) << version;
    EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
    EXPECT_EQ(profile_mask(), GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << version;
  }
}

TEST_F(GLContextTest, TheDefaultVersionMakesAPlainContextEvenWithCoreProfileSet) {
  G::GLContext context(window, with_version(G::GLVersion::DEFAULT, true));
  // DEFAULT ignores core_profile and passes no version attributes at all.
  EXPECT_NE(glXGetCurrentContext(), nullptr);
  // A context made without attributes is a compatibility one.
  EXPECT_NE(current_gl_version().find("Compatibility"), std::string::npos) << current_gl_version();
}

TEST_F(GLContextTest, ForwardCompatibilityIsAskedForWithTheFlags) {
  G::GLOptions o = with_version(G::GLVersion(3, 3));
  o.forward_compatible = true;
  {
    G::GLContext context(window, o);
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_TRUE(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) << flags;
  }
  // Without a version the flags go alone, which asks for a forward-compatible 1.0:
  // GLX_ARB_create_context refuses that with BadMatch.
  o.gl_version = G::GLVersion::DEFAULT;
  // The X error handler prints the server's refusal to stderr, so it is captured to look for
  // BadMatch.
  testing::internal::CaptureStderr();
  EXPECT_THROW(G::GLContext(window, o), G::unsupported_gl_mode);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("BadMatch"), std::string::npos) << printed;
  // The refusal was handled while the context was being made and is not queued for the next tick.
  EXPECT_NO_THROW(display.tick());
}

TEST_F(GLContextTest, MultisampleGivesTheSamplesAskedFor) {
  G::GLOptions o;
  o.multisample = 4;
  G::GLContext context(window, o);
  GLint buffers = 0, samples = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(buffers, 1);
  EXPECT_EQ(samples, 4);
}

TEST_F(GLContextTest, OptionsNoConfigurationMatchesThrowWithTheirText) {
  G::GLOptions o = with_version(G::GLVersion(3, 3));
  // No framebuffer configuration offers 64 samples, so creation fails before any context exists.
  o.multisample = 64;
  try {
    G::GLContext context(window, o);
    FAIL() << "no exception";
  } catch (const G::unsupported_gl_mode &e) {
    EXPECT_STREQ(e.what(), "{ .alpha=false, .stencil=false, .doublebuffer=true, .multisample=64, "
                           ".forward_compatible=false, .core_profile=true, .gl_version=3.3 }");
  }
  // No child window is left behind on the failure path.
  EXPECT_EQ(child_count(x, window.get_x_window()), 0u);
}

TEST_F(GLContextTest, AVersionTheDriverRefusesThrowsAndCleansUp) {
  testing::internal::CaptureStderr();
  // No driver offers 9.9, so the server refuses the request.
  EXPECT_THROW(G::GLContext(window, with_version(G::GLVersion(9, 9))), G::unsupported_gl_mode);
  std::string printed = testing::internal::GetCapturedStderr();
  // The server's refusal was printed, and is not raised a second time.
  EXPECT_NE(printed.find("failed with"), std::string::npos) << printed;
  EXPECT_NO_THROW(display.tick());
  EXPECT_EQ(child_count(x, window.get_x_window()), 0u);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
}

// A refusal sent as a request (9.9) and one Mesa reports without sending any (the
// forward-compatible flags without a version).
G::GLOptions impossible_options(bool forward_compatible) {
  // DEFAULT plus forward_compatible is the flags-only request that
  // ForwardCompatibilityIsAskedForWithTheFlags shows is refused.
  G::GLOptions o = with_version(forward_compatible ? G::GLVersion::DEFAULT : G::GLVersion(9, 9));
  o.forward_compatible = forward_compatible;
  return o;
}

TEST_F(GLContextTest, ARefusalLeavesAnEarlierErrorQueuedForTheNextTick) {
  for (bool forward_compatible : {false, true}) {
    testing::internal::CaptureStderr();
    // The server answers this id with BadWindow, as the expected message below shows; that error
    // must outlive the refusal that follows.
    XDestroyWindow(x, 0x0BADBEEF);
    EXPECT_THROW(G::GLContext(window, impossible_options(forward_compatible)), G::unsupported_gl_mode);
    // The printed text does not matter here and is dropped.
    testing::internal::GetCapturedStderr();
    try {
      // The earlier BadWindow is raised on the next tick, once, and the second tick below is
      // quiet.
      display.tick();
      ADD_FAILURE() << "no exception, forward_compatible=" << forward_compatible;
    } catch (const std::runtime_error &e) {
      EXPECT_EQ(std::string(e.what()),
                "Request X_DestroyWindow failed with BadWindow (invalid Window parameter) [0BADBEEF]");
    }
    EXPECT_NO_THROW(display.tick());
  }
}

TEST_F(GLContextTest, TheChildWindowFollowsTheWindowAndGoesWithTheContext) {
  {
    G::GLContext context(window, G::GLOptions());
    ::Window child = context.get_private().subwindow;
    EXPECT_EQ(child_count(x, window.get_x_window()), 1u);
    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(x, child, &attr));
    EXPECT_EQ(std::make_pair(attr.width, attr.height), std::make_pair(64, 48));
    EXPECT_EQ(attr.map_state, IsUnviewable);  // mapped, inside a window not yet shown

    // A slot connected after the context sees the child at the new size already.
    std::pair<int, int> seen;
    // The guard is declared after the context, so it is destroyed first and the slot is gone
    // before the child it reads is destroyed.
    struct Disconnect {
      sigc::connection c;
      ~Disconnect() { c.disconnect(); }
    } watch{window.signal_resize.connect([&](unsigned, unsigned) {
      XGetWindowAttributes(x, child, &attr);
      seen = {attr.width, attr.height};
    })};
    // xdotool resizes through the server, and tick_until pumps events until the window sees the
    // new width.
    command_output("xdotool windowsize " + window_id_text(window.get_x_window()) + " 120 90");
    ASSERT_TRUE(tick_until(display, [&] { return window.get_options().width == 120; }));
    EXPECT_EQ(seen, std::make_pair(120, 90));
  }
  EXPECT_EQ(child_count(x, window.get_x_window()), 0u);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  // The window lives on without the context's slot.
  command_output("xdotool windowsize " + window_id_text(window.get_x_window()) + " 100 80");
  EXPECT_TRUE(tick_until(display, [&] { return window.get_options().width == 100; }));
}

TEST_F(GLContextTest, AClearedAndSwappedFrameIsShown) {
  // Full-screen windows of other tests would cover the screenshot; the other windows
  // they map stay far from this corner.
  XServerLock lock;
  // Placed at 1150, 900, the corner kept free of the other tests' windows.
  G::WindowOptions opts;
  opts.user_position = true;
  opts.left = 1150;
  opts.top = 900;
  opts.width = 64;
  opts.height = 48;
  G::Window shown(display, opts);
  shown.show();
  // Let the window map before the context is made on it.
  tick_awhile(display);
  G::GLContext context(shown, G::GLOptions());

  // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153.
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  // Reads the centre of the 64 x 48 back buffer before the swap.
  glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_NEAR(pixel[0], 51, 1);
  EXPECT_NEAR(pixel[1], 102, 1);
  EXPECT_NEAR(pixel[2], 153, 1);
  context.swap_buffers();
  // glFinish makes the swapped frame reach the window before the server is asked for its pixels.
  glFinish();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  XSync(x, False);
  // Root coordinates of the same centre pixel: 1150 + 32, 900 + 24.
  XImage *image = XGetImage(x, DefaultRootWindow(x), opts.left + 32, opts.top + 24, 1, 1, AllPlanes, ZPixmap);
  ASSERT_TRUE(image);
  unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // The code reads red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7 of the pixel
  // value.
  EXPECT_NEAR((value >> 16) & 0xFF, 51, 1);
  EXPECT_NEAR((value >> 8) & 0xFF, 102, 1);
  EXPECT_NEAR(value & 0xFF, 153, 1);
}
