#ifndef QEL_TESTS_GRAPHICS_X_TOOLS_H
#define QEL_TESTS_GRAPHICS_X_TOOLS_H

#include <functional>
#include <utility>
#include <vector>
#include <string>
#include <X11/Xlib.h>

namespace Qel::Graphics {
class Display;
}

// The standard output of a shell command (xprop, xwininfo, xdotool, glxinfo).
std::string command_output(const std::string &command);

// The hexadecimal id the X tools take.
std::string window_id_text(unsigned long window);

// Ticks the display until the condition holds or five seconds have passed; the
// condition's last value.
bool tick_until(Qel::Graphics::Display &, const std::function<bool()> &condition);

// Ticks the display for a little while, so that late events would arrive.
void tick_awhile(Qel::Graphics::Display &);

// A test's own connection to the server, to stage it and to look at what a Display did.
struct XClient {
  ::Display *x = XOpenDisplay(nullptr);
  ~XClient() {
    if (x)
      XCloseDisplay(x);
  }
  XClient() = default;
  XClient(const XClient &) = delete;
  XClient &operator=(const XClient &) = delete;
};

#endif

// Extra video modes on the server's first output for one test, removed again (with
// the output back in its mode of before) by the destructor.
class StagedModes {
public:
  explicit StagedModes(const std::vector<std::pair<unsigned, unsigned>> &sizes);
  ~StagedModes();
  StagedModes(const StagedModes &) = delete;
  StagedModes &operator=(const StagedModes &) = delete;

  // The output's current mode size.
  std::pair<unsigned, unsigned> current_size() const;
  void switch_to(unsigned width, unsigned height);

private:
  XClient client;
  unsigned long output = 0;
  unsigned long desktop_mode = 0;
  std::vector<std::pair<std::pair<unsigned, unsigned>, unsigned long>> added;
};
