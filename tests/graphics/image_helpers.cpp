/*
 * Helpers for the image tests: fixture paths and file reading, reference decodes by external
 * tools, converting a loaded Image to the same top-first, unpadded layout so the two can be
 * compared byte for byte, memory streams that fail or refuse to seek, and hand-built PNG bytes.
 * Each stream class takes its data into a private Bytes base built before the Memory base, so the
 * memory it reads outlives the stream.
 */
#include "tests/graphics/image_helpers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

namespace ImageTest {

std::string fixture(const std::string &name) { return QelTest::source_dir() + "/tests/fixtures/images/" + name; }

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  // Reads the whole file in binary mode; a file that cannot be opened throws runtime_error.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string convert_raw(const std::string &path, const std::string &kind) {
  // The full path, past any stand-in earlier on PATH.
  return QelTest::shell_output("/usr/bin/convert '" + path + "' -depth 8 " + kind + ":-");
}

std::string djpeg_raw(const std::string &path) {
  std::string pnm = QelTest::shell_output("djpeg -pnm '" + path + "'");
  // "P6\n<w> <h>\n255\n" or P5: the samples follow the third header line.
  std::istringstream header(pnm);
  std::string magic;
  unsigned width, height, maxval;
  // Only the header fields are parsed, to learn the sample count.
  header >> magic >> width >> height >> maxval;
  // P6 has three samples per pixel; anything else is taken as one.
  std::size_t channels = magic == "P6" ? 3 : 1;
  std::size_t size = std::size_t(width) * height * channels;
  // The samples are the last width * height * channels bytes, so the header's exact length does
  // not matter: a 3 x 2 P6 gives the last 18 bytes.
  return pnm.substr(pnm.size() - size);
}

std::string rows_top_first(const Qel::Graphics::Image &image) {
  std::string out;
  // Only the pixel bytes of a row are kept: the 3-pixel BGR fixture gives 9 of its 12-byte stride.
  std::size_t row = std::size_t(image.get_width()) * Qel::Graphics::pixel_size(image.get_format());
  const unsigned char *pixels = image.get_pixels();
  // y runs from height - 1 down to 0, because the image keeps its bottom row first in memory.
  for (std::uint32_t y = image.get_height(); y-- > 0;)
    out.append(reinterpret_cast<const char *>(pixels) + std::size_t(y) * image.get_stride(), row);
  return out;
}

std::string channel(const std::string &samples, std::size_t count, std::size_t first) {
  std::string out;
  // With count 3 and first 1, bytes 1, 4, 7 and so on are taken.
  for (std::size_t i = first; i < samples.size(); i += count)
    out += samples[i];
  return out;
}

// left counts the bytes still allowed: with limit 10, two 8-byte reads return 8 and then 2, and
// the third read throws stream_broken.
std::size_t FailingStream::do_read(char *buffer, std::size_t size) {
  if (left == 0)
    throw stream_broken();
  std::size_t n = Memory::do_read(buffer, std::min(size, left));
  left -= n;
  return n;
}

Qel::IO::SeekOffset ForwardStream::seek(Qel::IO::SeekOffset, Qel::IO::SeekType) {
  // Any seek, even to the current position, throws logic_error, so a loader that seeks is caught.
  throw std::logic_error("ForwardStream::seek");
}

Qel::IO::SeekOffset ForwardStream::tell() const {
  throw std::logic_error("ForwardStream::tell");
}

// The length field counts only data, and the CRC covers type followed by data, each written as a
// big-endian 32-bit number.
std::string png_chunk(const std::string &type, const std::string &data) {
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  std::string body = type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.data()), body.size());
  return be32(data.size()) + body + be32(crc);
}

std::string png_header(std::uint32_t width, std::uint32_t height, int depth, int color_type) {
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  // IHDR holds 13 bytes: width, height, bit depth, colour type and three zero bytes for
  // compression, filter and interlace.
  std::string ihdr = be32(width) + be32(height) + char(depth) + char(color_type) + std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr);
}

}  // namespace ImageTest
