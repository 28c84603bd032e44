/*
 * Helpers for tests that run against an X server. One helper captures the standard output of a
 * shell command, one formats window ids as hex text, and two drive a Display by syncing with the
 * server and ticking, either until a condition holds or for a fixed spell. StagedModes adds
 * temporary RandR modes of given sizes to the screen's first output and remembers that output's
 * mode at the time. Tests switch among those sizes with switch_to and read back the current size.
 * The destructor puts the remembered mode back and removes every staged mode.
 */
#include "tests/graphics/x_tools.h"
#include <chrono>
#include <cstdio>
#include <thread>
#include "graphics/display.h"
#include <X11/extensions/Xrandr.h>
#include "graphics/x11/display_private.h"

// Reads the command's whole standard output in chunks of up to 4096 bytes until fread returns 0.
// If popen fails the result is empty, and the command's exit status is thrown away.
std::string command_output(const std::string &command) {
  std::string out;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Lower-case hex with a "0x" prefix, so window 42 gives "0x2a".
std::string window_id_text(unsigned long window) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", window);
  return text;
}

// Polls for up to 5 seconds. The condition is checked after every tick, and the deadline only
// after a failed check, so a condition that turns true in the last round still counts.
bool tick_until(Qel::Graphics::Display &display, const std::function<bool()> &condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // XSync returns only once the server has handled every request sent so far, so the events
    // those requests caused are queued before tick dispatches them.
    XSync(display.get_private().display, False);
    display.tick();
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Ten rounds of sync, tick and a 5 ms sleep, at least 50 ms in all. It is meant for cases where no
// condition can be polled.
void tick_awhile(Qel::Graphics::Display &display) {
  for (int i = 0; i < 10; ++i) {
    XSync(display.get_private().display, False);
    display.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

// Fetches the screen resources of the default root window and frees them when the holder goes out
// of scope. Each holder frees only what it fetched itself.
struct ScreenResources {
  XRRScreenResources *res;
  ScreenResources(::Display *x): res(XRRGetScreenResources(x, DefaultRootWindow(x))) { }
  ~ScreenResources() { XRRFreeScreenResources(res); }
};

// Looks up which CRTC currently drives the output. The output info is freed before returning, so
// only the id leaves the function.
RRCrtc crtc_of(::Display *x, XRRScreenResources *res, RROutput output) {
  XRROutputInfo *o = XRRGetOutputInfo(x, res, output);
  RRCrtc c = o->crtc;
  XRRFreeOutputInfo(o);
  return c;
}

// Looks up the mode a CRTC is showing now, freeing the CRTC info before returning.
RRMode crtc_mode(::Display *x, XRRScreenResources *res, RRCrtc crtc) {
  XRRCrtcInfo *c = XRRGetCrtcInfo(x, res, crtc);
  RRMode m = c->mode;
  XRRFreeCrtcInfo(c);
  return m;
}

// Takes fresh screen resources and puts the output's current CRTC at position 0,0, unrotated, in
// the given mode, with this output as its only output. The XSync makes the change done on the
// server before the function returns.
void set_crtc_mode(::Display *x, RROutput output, RRMode mode) {
  ScreenResources now(x);
  XRRSetCrtcConfig(x, now.res, crtc_of(x, now.res, output), CurrentTime, 0, 0, mode, RR_Rotate_0, &output, 1);
  XSync(x, False);
}

}  // namespace

// Only the first output of the screen is used. Its present mode is saved as desktop_mode so the
// destructor can put it back. Each requested size becomes a mode named "qel-test-WxH", created on
// the root window, added to the output and recorded in added together with its size.
StagedModes::StagedModes(const std::vector<std::pair<unsigned, unsigned>> &sizes) {
  ScreenResources now(client.x);
  output = now.res->outputs[0];
  desktop_mode = crtc_mode(client.x, now.res, crtc_of(client.x, now.res, output));
  for (auto [width, height]: sizes) {
    // Without timings, like Xvfb's own modes.
    std::string name = "qel-test-" + std::to_string(width) + "x" + std::to_string(height);
    // Zero-initialising leaves every timing field 0; only size and name are set.
    XRRModeInfo info = {};
    info.width = width;
    info.height = height;
    info.name = name.data();
    info.nameLength = name.size();
    RRMode mode = XRRCreateMode(client.x, DefaultRootWindow(client.x), &info);
    XRRAddOutputMode(client.x, output, mode);
    added.push_back({{width, height}, mode});
  }
  // Syncs so that the modes exist on the server before a test tries to switch to one.
  XSync(client.x, False);
}

// Puts the output back on the desktop mode first, and only if it has changed, so that none of the
// staged modes is in use by the CRTC when it is deleted and destroyed.
StagedModes::~StagedModes() {
  ScreenResources now(client.x);
  if (crtc_mode(client.x, now.res, crtc_of(client.x, now.res, output)) != desktop_mode)
    set_crtc_mode(client.x, output, desktop_mode);
  for (auto &[size, mode]: added) {
    XRRDeleteOutputMode(client.x, output, mode);
    XRRDestroyMode(client.x, mode);
  }
  XSync(client.x, False);
}

// Reads the width and height of the output's CRTC as the server reports them at this moment.
std::pair<unsigned, unsigned> StagedModes::current_size() const {
  ScreenResources now(client.x);
  XRRCrtcInfo *c = XRRGetCrtcInfo(client.x, now.res, crtc_of(client.x, now.res, output));
  std::pair<unsigned, unsigned> size{c->width, c->height};
  XRRFreeCrtcInfo(c);
  return size;
}

// Switches to each staged entry whose size matches exactly. A size that was not staged in the
// constructor does nothing, and no error is raised.
void StagedModes::switch_to(unsigned width, unsigned height) {
  for (auto &[size, mode]: added)
    if (size == std::make_pair(width, height))
      set_crtc_mode(client.x, output, mode);
}
