#ifndef QEL_GRAPHICS_RANDR_H
#define QEL_GRAPHICS_RANDR_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qel::Graphics {

// The Xrandr requests the display makes, with their answers as plain records. The
// X11 layer implements it over libXrandr; the layout logic only ever talks to this,
// so layouts Xvfb cannot show (several outputs, rotation) can be staged by a fake.
class Randr {
public:
  using Id = unsigned long;

  struct ModeInfo {
    Id id = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned long dot_clock = 0;
    unsigned h_total = 0;
    unsigned v_total = 0;
  };

  // The server's answer stays alive (and is released) with the last copy of `handle`.
  struct ScreenResources {
    std::shared_ptr<void> handle;
    std::vector<Id> crtcs;
    std::vector<Id> outputs;
    std::vector<ModeInfo> modes;
  };

  struct OutputInfo {
    std::string name;
    Id crtc = 0;  // 0 when the output drives no CRTC
    std::vector<Id> modes;
  };

  struct CrtcInfo {
    int x = 0;
    int y = 0;
    Id mode = 0;
    unsigned rotation = 1;
    std::vector<Id> outputs;
  };

  virtual ~Randr() = default;

  // False when the extension is missing; otherwise its version.
  virtual bool query_version(int &major, int &minor) = 0;
  virtual ScreenResources get_screen_resources() = 0;
  virtual Id get_output_primary() = 0;
  virtual OutputInfo get_output_info(const ScreenResources &, Id output) = 0;
  virtual CrtcInfo get_crtc_info(const ScreenResources &, Id crtc) = 0;
  // The first 128 bytes of the output's EDID property when it is 8-bit integer data;
  // nothing when the server has no EDID atom or the output no such property.
  virtual std::optional<std::vector<unsigned char>> get_edid(Id output) = 0;
  virtual void set_crtc_config(const ScreenResources &, Id crtc, int x, int y, Id mode,
                               unsigned rotation, const std::vector<Id> &outputs) = 0;
};

}  // namespace Qel::Graphics

#endif
