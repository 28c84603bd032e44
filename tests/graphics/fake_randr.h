#ifndef QEL_TESTS_GRAPHICS_FAKE_RANDR_H
#define QEL_TESTS_GRAPHICS_FAKE_RANDR_H

#include <map>
#include <optional>
#include <string>
#include <vector>
#include "graphics/randr.h"

// An Xrandr server in memory: outputs, CRTCs and modes as a test stages them. Setting
// a CRTC's configuration changes the state and is recorded, as a server would.
class FakeRandr: public Qel::Graphics::Randr {
public:
  struct Output {
    Id id;
    std::string name;
    Id crtc = 0;
    std::vector<Id> modes;
    std::optional<std::vector<unsigned char>> edid;
  };
  struct Crtc {
    Id id;
    CrtcInfo info;
  };
  struct Config {
    Id crtc;
    int x, y;
    Id mode;
    unsigned rotation;
    std::vector<Id> outputs;
    bool operator==(const Config &) const = default;
  };

  bool extension = true;
  int major = 1, minor = 6;
  Id primary = 0;
  std::vector<ModeInfo> modes;
  std::vector<Output> outputs;
  std::vector<Crtc> crtcs;
  std::vector<Config> configs;

  // A mode with timings giving the rate in Hz (dot clock rate * 1000 * 1000 over a
  // 1000 x 1000 total); rate 0 gives the zero totals of Xvfb.
  Id add_mode(unsigned width, unsigned height, double rate);
  // An output with its modes, lit by a new CRTC at (x, y) showing `current` unless 0.
  Id add_output(const std::string &name, const std::vector<Id> &output_modes, Id current = 0,
                int x = 0, int y = 0, unsigned rotation = 1);
  Id add_free_crtc();

  bool query_version(int &ma, int &mi) override;
  ScreenResources get_screen_resources() override;
  Id get_output_primary() override { return primary; }
  OutputInfo get_output_info(const ScreenResources &, Id output) override;
  CrtcInfo get_crtc_info(const ScreenResources &, Id crtc) override;
  std::optional<std::vector<unsigned char>> get_edid(Id output) override;
  void set_crtc_config(const ScreenResources &, Id crtc, int x, int y, Id mode, unsigned rotation,
                       const std::vector<Id> &outs) override;

  Output &output(Id);
  Crtc &crtc(Id);

private:
  Id next_id = 100;
};

#endif
