#ifndef QEL_TESTS_PRODUCTION_FRAME_HELPERS_H
#define QEL_TESTS_PRODUCTION_FRAME_HELPERS_H

#include <string>
#include <utility>
#include <vector>

namespace QelTest {

// An 8-bit RGB picture, top row first.
struct Frame {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb;

  bool operator==(const Frame &) const = default;
};

// A binary PPM ("P6", maxval 255), as the capture harness writes; std::runtime_error
// naming the file when it is not one.
Frame read_ppm(const std::string &path);
void write_ppm(const std::string &path, const Frame &frame);
// Any image file the engine decodes, as RGB.
Frame read_image(const std::string &path);

// How far two frames of one size lie apart: the share of pixels whose every channel is
// within `tolerance`, and the largest difference of any channel.
struct FrameDistance {
  double share_within = 0;
  int largest = 0;
};
FrameDistance frame_distance(const Frame &a, const Frame &b, int tolerance);

// Each channel's difference, times 8 so that small ones show.
Frame difference_image(const Frame &a, const Frame &b);

// "<name> <beat>" lines of a file, "#" starting a comment.
std::vector<std::pair<std::string, std::string>> read_sections(const std::string &path);

}  // namespace QelTest

#endif
