/*
 * Implements the Randr interface over libXrandr, copying each reply into plain vectors and freeing
 * the Xlib structure straight away. ScreenResources keeps the raw XRRScreenResources alive in a
 * shared handle, because the output and CRTC queries and set_crtc_config need it, and xrr gets it
 * back. A failed query gives a default-constructed result instead of an exception.
 */
#include "graphics/x11/randr.h"
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

namespace Qel::Graphics {

namespace {

// Null when get_screen_resources failed, which each caller below checks first.
XRRScreenResources *xrr(const Randr::ScreenResources &res) {
  return static_cast<XRRScreenResources *>(res.handle.get());
}

}  // namespace

X11Randr::X11Randr(::Display *d, ::Window r): display(d), root(r) { }

bool X11Randr::query_version(int &major, int &minor) {
  int event_base, error_base;
  if (!XRRQueryExtension(display, &event_base, &error_base))
    return false;
  return XRRQueryVersion(display, &major, &minor);
}

Randr::ScreenResources X11Randr::get_screen_resources() {
  ScreenResources res;
  XRRScreenResources *r = XRRGetScreenResources(display, root);
  // On failure the result has no handle and empty lists.
  if (!r)
    return res;
  // The handle owns the reply, so copies of ScreenResources share it and the last copy frees it.
  res.handle.reset(r, [](void *p) { XRRFreeScreenResources(static_cast<XRRScreenResources *>(p)); });
  res.crtcs.assign(r->crtcs, r->crtcs + r->ncrtc);
  res.outputs.assign(r->outputs, r->outputs + r->noutput);
  for (int i = 0; i < r->nmode; ++i) {
    const XRRModeInfo &m = r->modes[i];
    // Refresh follows as dotClock / (hTotal * vTotal), e.g. 148500000 / (2200 * 1125) = 60 Hz.
    res.modes.push_back({m.id, m.width, m.height, m.dotClock, m.hTotal, m.vTotal});
  }
  return res;
}

Randr::Id X11Randr::get_output_primary() {
  return XRRGetOutputPrimary(display, root);
}

Randr::OutputInfo X11Randr::get_output_info(const ScreenResources &res, Id output) {
  OutputInfo info;
  if (!xrr(res))
    return info;
  XRROutputInfo *o = XRRGetOutputInfo(display, xrr(res), output);
  if (!o)
    return info;
  info.name.assign(o->name, o->nameLen);
  info.crtc = o->crtc;
  info.modes.assign(o->modes, o->modes + o->nmode);
  XRRFreeOutputInfo(o);
  return info;
}

Randr::CrtcInfo X11Randr::get_crtc_info(const ScreenResources &res, Id crtc) {
  CrtcInfo info;
  if (!xrr(res))
    return info;
  XRRCrtcInfo *c = XRRGetCrtcInfo(display, xrr(res), crtc);
  if (!c)
    return info;
  info.x = c->x;
  info.y = c->y;
  info.mode = c->mode;
  info.rotation = c->rotation;
  info.outputs.assign(c->outputs, c->outputs + c->noutput);
  XRRFreeCrtcInfo(c);
  return info;
}

std::optional<std::vector<unsigned char>> X11Randr::get_edid(Id output) {
  // Looked up only once; with only_if_exists set to True, a server without the atom gives 0, and
  // every later call then returns nullopt.
  if (!edid_atom_known) {
    edid_atom = XInternAtom(display, "EDID", True);
    edid_atom_known = true;
  }
  if (!edid_atom)
    return std::nullopt;

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char *data = nullptr;
  // 32 units of 32 bits: the 128-byte base block.
  XRRGetOutputProperty(display, output, edid_atom, 0, 32, False, False, XA_INTEGER, &type,
                       &format, &count, &remaining, &data);
  std::optional<std::vector<unsigned char>> edid;
  // Only 8-bit integer data is accepted; count may be under 128 when the output reports less.
  if (type == XA_INTEGER && format == 8 && data)
    edid.emplace(data, data + count);
  if (data)
    XFree(data);
  return edid;
}

void X11Randr::set_crtc_config(const ScreenResources &res, Id crtc, int x, int y, Id mode,
                               unsigned rotation, const std::vector<Id> &outputs) {
  if (!xrr(res))
    return;
  std::vector<RROutput> list(outputs.begin(), outputs.end());
  // An empty output list goes out as null with a count of 0.
  XRRSetCrtcConfig(display, xrr(res), crtc, CurrentTime, x, y, mode,
                   static_cast<Rotation>(rotation), list.empty() ? nullptr : list.data(),
                   static_cast<int>(list.size()));
}

}  // namespace Qel::Graphics
