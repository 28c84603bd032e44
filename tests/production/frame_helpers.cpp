/*
 * Turns binary PPM files, and any image the engine's Image class decodes, into Frames of packed
 * 8-bit RGB rows, top row first; write_ppm writes a Frame back as a PPM. frame_distance and
 * difference_image compare two such frames channel by channel: the first yields numbers for
 * assertions, the second a picture for a person to look at. read_sections parses "name beat"
 * lines, ignoring anything after a '#'.
 */
#include "tests/production/frame_helpers.h"

#include "graphics/image.h"
#include "tests/support/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace QelTest {

// Only one exact layout is accepted: four whitespace-separated header fields, a single newline,
// then exactly width × height × 3 bytes. A 2 × 1 frame, for example, must be followed by exactly 6
// bytes, so trailing bytes are refused too.
Frame read_ppm(const std::string &path) {
  const std::string bytes = read_bytes(path);
  std::istringstream in(bytes);
  std::string magic;
  unsigned maxval = 0;
  Frame frame;
  in >> magic >> frame.width >> frame.height >> maxval;
  if (!in || magic != "P6" || maxval != 255 || in.get() != '\n')
    throw std::runtime_error(path + ": not a binary 8-bit PPM");
  const std::size_t size = std::size_t(frame.width) * frame.height * 3;
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  if (bytes.size() - start != size)
    throw std::runtime_error(path + ": " + std::to_string(bytes.size() - start) + " pixel bytes, not " +
                             std::to_string(size));
  frame.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  return frame;
}

void write_ppm(const std::string &path, const Frame &frame) {
  const std::string header = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
  write_bytes(path, header + std::string(frame.rgb.begin(), frame.rgb.end()));
}

Frame read_image(const std::string &path) {
  Qel::Graphics::Image image;
  image.load_file(path);
  const Qel::Graphics::PixelFormat format = image.get_format();
  if (format != Qel::Graphics::RGB && format != Qel::Graphics::RGBA)
    throw std::runtime_error(path + ": neither RGB nor RGBA");
  const unsigned size = Qel::Graphics::pixel_size(format);
  Frame frame;
  frame.width = image.get_width();
  frame.height = image.get_height();
  frame.rgb.reserve(std::size_t(frame.width) * frame.height * 3);
  // Rows are taken from the image's last row to its first so that the Frame comes out top row
  // first. Each row starts at a multiple of the stride, and only the first three bytes of each
  // pixel are kept, which drops RGBA's alpha.
  for (unsigned row = frame.height; row-- > 0;) {
    const unsigned char *pixel = image.get_pixels() + std::size_t(row) * image.get_stride();
    for (unsigned x = 0; x < frame.width; ++x, pixel += size)
      frame.rgb.insert(frame.rgb.end(), pixel, pixel + 3);
  }
  return frame;
}

FrameDistance frame_distance(const Frame &a, const Frame &b, int tolerance) {
  if (a.width != b.width || a.height != b.height)
    throw std::invalid_argument("frames of different sizes");
  FrameDistance distance;
  std::size_t within = 0;
  // A pixel counts as within when its worst channel is within the tolerance: a pixel differing by
  // (3, 0, 10) with tolerance 5 is not. Two empty frames count as wholly within.
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    int worst = 0;
    for (std::size_t c = i; c < i + 3; ++c)
      worst = std::max(worst, std::abs(int(a.rgb[c]) - int(b.rgb[c])));
    within += worst <= tolerance;
    distance.largest = std::max(distance.largest, worst);
  }
  distance.share_within = a.rgb.empty() ? 1.0 : double(within) / double(a.rgb.size() / 3);
  return distance;
}

Frame difference_image(const Frame &a, const Frame &b) {
  Frame diff{a.width, a.height, std::vector<unsigned char>(a.rgb.size())};
  for (std::size_t i = 0; i < diff.rgb.size() && i < b.rgb.size(); ++i)
    diff.rgb[i] = static_cast<unsigned char>(std::min(255, 8 * std::abs(int(a.rgb[i]) - int(b.rgb[i]))));
  return diff;
}

std::vector<std::pair<std::string, std::string>> read_sections(const std::string &path) {
  std::istringstream in(read_bytes(path));
  std::vector<std::pair<std::string, std::string>> sections;
  for (std::string line; std::getline(in, line);) {
    // Text from the first '#' on is dropped. Lines with fewer than two words are skipped, and any
    // extra words are ignored.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string name, beat;
    if (words >> name >> beat)
      sections.emplace_back(name, beat);
  }
  return sections;
}

}  // namespace QelTest
