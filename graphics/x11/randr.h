/*
 * Declares X11Randr, the Randr implementation that talks to one X connection and root window
 * through libXrandr.
 */
#ifndef QEL_GRAPHICS_X11_RANDR_H
#define QEL_GRAPHICS_X11_RANDR_H

#include <X11/Xlib.h>
#include "graphics/randr.h"

namespace Qel::Graphics {

// Randr over libXrandr on one connection and root window.
class X11Randr: public Randr {
public:
  X11Randr(::Display *, ::Window root);

  bool query_version(int &major, int &minor) override;
  ScreenResources get_screen_resources() override;
  Id get_output_primary() override;
  OutputInfo get_output_info(const ScreenResources &, Id output) override;
  CrtcInfo get_crtc_info(const ScreenResources &, Id crtc) override;
  std::optional<std::vector<unsigned char>> get_edid(Id output) override;
  void set_crtc_config(const ScreenResources &, Id crtc, int x, int y, Id mode,
                       unsigned rotation, const std::vector<Id> &outputs) override;

private:
  ::Display *display;
  ::Window root;
  // Both "not yet looked up" and "looked up but absent" hold 0 here, so edid_atom_known tells the
  // two apart.
  Atom edid_atom = 0;
  bool edid_atom_known = false;
};

}  // namespace Qel::Graphics

#endif
