#include "graphics/bmp_loader.h"

#include "strings/format.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace Qel::Graphics {

namespace {

std::uint32_t le32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t le16(const unsigned char *p) { return p[0] | (p[1] << 8); }

// The largest header version; longer headers are read only this far.
constexpr std::uint32_t MAX_HEADER = 124;

}  // namespace

BmpLoader::BmpLoader(IO::Seekable &io_, unsigned sig_bytes_) : io(io_), sig_bytes(sig_bytes_) {
  if (sig_bytes > 10)
    throw std::invalid_argument("BmpLoader::BmpLoader");
}

BmpLoader::~BmpLoader() = default;

bool BmpLoader::detect(const std::string &signature) {
  return signature.size() >= 2 && signature[0] == 'B' && signature[1] == 'M';
}

void BmpLoader::read_exact(void *buffer, std::size_t size) {
  if (io.do_read(static_cast<char *>(buffer), size) != size)
    throw bad_image_data("premature end of file");
}

void BmpLoader::load_headers_impl(Image &image) {
  unsigned char file_header[14] = {};
  read_exact(file_header + sig_bytes, 14 - sig_bytes);
  if (sig_bytes == 0 && (file_header[0] != 'B' || file_header[1] != 'M'))
    throw bad_image_data("bitmap header mismatch");
  std::uint32_t data_offset = le32(file_header + 10);

  unsigned char header[MAX_HEADER];
  read_exact(header, 12);
  std::uint32_t header_size = le32(header);
  if (header_size <= 39)
    throw bad_image_data("DIB header too short (very old bmp file?)");
  header_size = std::min(header_size, MAX_HEADER);
  read_exact(header + 12, header_size - 12);

  std::int32_t width = static_cast<std::int32_t>(le32(header + 4));
  std::int32_t height = static_cast<std::int32_t>(le32(header + 8));
  // INT32_MIN has no absolute value; a negative width has no meaning.
  if (width < 0)
    throw bad_image_data(format("invalid width %d", width));
  if (height == INT32_MIN)
    throw bad_image_data(format("invalid height %d", height));
  std::uint32_t rows = height < 0 ? -height : height;
  set_width(image, width);
  set_height(image, rows);

  if (le16(header + 12) != 1)
    throw bad_image_data("color_planes!=1");
  if (le32(header + 16) != 0)
    throw unsupported_image_format("compression not supported");

  std::uint32_t bits = le16(header + 14);
  std::uint64_t stride = ((std::uint64_t(bits) * std::uint32_t(width) + 31) >> 5) << 2;
  PixelFormat format;
  switch (bits) {
  case 8:
    format = COLOR_INDEX;
    break;
  case 24:
    format = BGR;
    break;
  case 32:
    format = BGRA;
    break;
  default:
    throw unsupported_image_format("bits per pixel value not supported");
  }
  check_size(std::uint32_t(width), rows, stride);
  set_stride(image, stride);
  set_format(image, format);

  // The colour table and anything else before the pixels is read and dropped: the
  // stream is never asked to seek.
  std::uint32_t gap = data_offset - 14 - header_size;
  unsigned char scratch[1024];
  while (gap > 0) {
    std::uint32_t piece = std::min<std::uint32_t>(gap, sizeof(scratch));
    read_exact(scratch, piece);
    gap -= piece;
  }
  top_down = height < 0;
  read_pixel_data(stride * rows);
}

void BmpLoader::read_pixel_data(std::uint64_t size) {
  // Grown as the bytes arrive, so a header promising more than its stream holds fails
  // before the image is allocated, and the stream is never asked where its end is.
  constexpr std::size_t FIRST_PIECE = 65536;
  pixel_data.clear();
  while (pixel_data.size() < size) {
    std::size_t have = pixel_data.size();
    std::size_t piece = std::min<std::uint64_t>(size - have, std::max(have, FIRST_PIECE));
    pixel_data.resize(have + piece);
    read_exact(pixel_data.data() + have, piece);
  }
}

void BmpLoader::load_pixels_impl(Image &image) {
  unsigned char *pixels = pixels_of(image);
  std::size_t stride = image.get_stride();
  std::uint32_t height = image.get_height();
  for (std::uint32_t i = 0; i < height; ++i)
    std::copy_n(pixel_data.data() + stride * i, stride, pixels + stride * (top_down ? height - 1 - i : i));
  std::vector<unsigned char>().swap(pixel_data);
}

}  // namespace Qel::Graphics
