#ifndef QEL_TESTS_PRODUCTION_SCREEN_SAMPLE_HELPERS_H
#define QEL_TESTS_PRODUCTION_SCREEN_SAMPLE_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace QelTest {

// The character screen's picture of one frame as the capture harness samples it
// (QEL_CAPTURE_SCREEN): its 1920 x 1080 target every 12 pixels, 160 x 90 RGB, top row first.
struct ScreenSamples {
  static constexpr unsigned columns = 160, rows = 90;
  std::vector<unsigned char> rgb;
};

// Every frame of a harness's sample file, in the order it logged them; std::runtime_error
// naming the file when its size is no whole number of frames.
std::vector<ScreenSamples> read_screen_samples(const std::string &path);

// What a viewer sees of the 40 x 25 cells, leaving out the border around them.
// Coverage: the share of the cells' area whose colour differs from the paper's.
double coverage(const ScreenSamples &frame);
// The share of the cells' area whose colour differs between two frames.
double change(const ScreenSamples &a, const ScreenSamples &b);
// The share of the border's first cell around the cells that shows anything but the
// border: cells drawn past the picture's edge. The border's shade changes only from row to
// row, so each sample there is compared with its row's first sample, which no cell reaches.
double overhang(const ScreenSamples &frame);
// A frame's colours on the cells, ready to be compared with another frame's: each
// sample's colour and the colours within about two cells of it, as bits of a numbering
// that the frames of one show share.
struct ScreenColors {
  std::vector<std::uint64_t> own, near;
};

class ColorNumbering {
public:
  // std::runtime_error when the frames numbered show more than 64 colours on their cells.
  ScreenColors colors_of(const ScreenSamples &frame);

private:
  std::vector<std::uint32_t> colors;
};

// The share of the cells' area that shows, in one frame, a colour the other frame has
// nowhere within about two cells: content that appeared or vanished rather than moved.
// The larger of the two ways.
double jump(const ScreenColors &a, const ScreenColors &b);

}  // namespace QelTest

#endif
