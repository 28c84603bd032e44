/*
 * Tests the BMP loader against fixture files and against headers built byte by byte. Header
 * assembles the file header and DIB header from fields with le32 and le16, so each error case
 * changes one field and checks the loader's exact message through load_error. Other tests compare
 * decoded rows with reference samples of the same fixtures, check that sizes the data cannot hold
 * fail before pixel memory is taken, read from a stream that cannot seek, and hand the loader a
 * stream whose signature bytes were already read.
 */
#include "graphics/bmp_loader.h"
#include "graphics/image_loader.h"
#include "tests/core/heap_probe.h"
#include "tests/graphics/image_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {
namespace bmp_loader_test {

using namespace Qel::Graphics;
using namespace ImageTest;

namespace {

// Little-endian, low byte first, as BMP stores its integers: le32(54) gives the bytes 0x36, 0, 0,
// 0.
std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(std::uint16_t v) { return {char(v), char(v >> 8)}; }

// A bitmap's file and DIB headers, then `tail` (the pixel rows).
struct Header {
  // The defaults describe a valid 1x1 uncompressed 24-bit bitmap with a 40-byte DIB header.
  std::uint32_t header_size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::int64_t data_offset = -1;  // -1: right after the header
  // One 3-byte pixel padded to a 4-byte row.
  std::string tail = std::string(4, '\0');

  std::string bytes() const {
    std::string dib = le32(header_size) + le32(width) + le32(height) + le16(planes) + le16(bits) + le32(compression);
    // The fields take 20 bytes; resizing to header_size cuts them or pads with zeros, but never
    // below 12, so header_size 12 keeps only the size, width and height.
    dib.resize(header_size >= 12 ? header_size : 12, '\0');
    // With the defaults the pixels start at 14 + 40 = 54 and the file is 54 + 4 = 58 bytes.
    std::uint32_t offset = data_offset < 0 ? 14 + dib.size() : std::uint32_t(data_offset);
    // File header: "BM", total size, four reserved zero bytes, then the pixel offset.
    return "BM" + le32(14 + dib.size() + tail.size()) + le32(0) + le32(offset) + dib + tail;
  }
};

// Gives the exception text, or "(loaded)" on success, so an unexpected success shows as a
// mismatch.
std::string load_error(const std::string &data, Image &image) {
  StringStream io(data);
  try {
    image.load_io(io);
  } catch (const std::exception &e) {
    return e.what();
  }
  return "(loaded)";
}

}  // namespace

TEST(BmpLoader, DecodesToTheSamplesImageMagickReads) {
  const struct {
    const char *file;
    PixelFormat format;
    std::uint32_t stride;
    const char *kind;
  } cases[] = {
      {"bgr-3x2.bmp", BGR, 12, "bgr"},
      {"bgr.bmp", BGR, 112, "bgr"},  // 37 * 3 = 111, padded to 112
      {"bgr-header124.bmp", BGR, 112, "bgr"},
      {"bgra.bmp", BGRA, 148, "bgra"},
  };
  // Strides are row bytes padded to a multiple of 4: 3 pixels of 3 bytes give 9, padded to 12; 37
  // pixels of 4 bytes give exactly 148.
  for (const auto &c : cases) {
    Image image;
    image.load_file(fixture(c.file));
    EXPECT_EQ(image.get_format(), c.format) << c.file;
    EXPECT_EQ(image.get_stride(), c.stride) << c.file;
    // Rows are compared top row first with the fixture's reference samples, so the row order is
    // checked as well as the values.
    EXPECT_EQ(rows_top_first(image), convert_raw(fixture(c.file), c.kind)) << c.file;
  }
}

TEST(BmpLoader, TopDownFilesGiveTheSameImageAsTheirTwins) {
  const char *pairs[][2] = {
      {"bgr-3x2.bmp", "bgr-3x2-topdown.bmp"},
      {"bgr.bmp", "bgr-topdown.bmp"},
      // A 200-byte header: 124 bytes are read, the other 76 skipped with the gap.
      {"bgr.bmp", "bgr-header200.bmp"},
  };
  // Pixels are compared byte for byte over stride times height, so a top-down file must end up
  // with the same rows in the same memory order as its twin.
  for (const auto &pair : pairs) {
    Image plain, other;
    plain.load_file(fixture(pair[0]));
    other.load_file(fixture(pair[1]));
    EXPECT_EQ(other.get_height(), plain.get_height());
    EXPECT_EQ(other.get_stride(), plain.get_stride());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(other.get_pixels()), other.get_stride() * other.get_height()),
              std::string(reinterpret_cast<const char *>(plain.get_pixels()), plain.get_stride() * plain.get_height()))
        << pair[1];
  }
}

TEST(BmpLoader, EightBitFilesGiveTheRawIndices) {
  Image image;
  image.load_file(fixture("index8.bmp"));
  EXPECT_EQ(image.get_format(), COLOR_INDEX);
  EXPECT_EQ(image.get_stride(), 40u);  // 37 padded to a multiple of 4
  // Colour-table entry i has red i (make-images.py), so the red channel is the index.
  EXPECT_EQ(rows_top_first(image), channel(convert_raw(fixture("index8.bmp"), "rgb"), 3, 0));
}

TEST(BmpLoader, HeaderErrors) {
  // The default header with one change applied, so each case differs from a valid file in one way
  // only.
  auto with = [](auto change) {
    Header h;
    change(h);
    return h.bytes();
  };
  // Header sizes 12 and 39 both count as too short; a negative height is accepted as a top-down
  // image, so -40000 is reported as 1x40000, while a negative width and an INT32_MIN height are
  // refused.
  const struct {
    std::string data;
    const char *message;
  } cases[] = {
      {with([](Header &h) { h.header_size = 12; }), "DIB header too short (very old bmp file?)"},
      {with([](Header &h) { h.header_size = 39; }), "DIB header too short (very old bmp file?)"},
      {with([](Header &h) { h.planes = 2; }), "color_planes!=1"},
      {with([](Header &h) { h.bits = 32, h.compression = 3; }), "compression not supported"},
      {with([](Header &h) { h.compression = 1; }), "compression not supported"},
      {with([](Header &h) { h.bits = 16; }), "bits per pixel value not supported"},
      {with([](Header &h) { h.bits = 4; }), "bits per pixel value not supported"},
      {with([](Header &h) { h.bits = 1; }), "bits per pixel value not supported"},
      {with([](Header &h) { h.width = -5; }), "invalid width -5"},
      {with([](Header &h) { h.height = INT32_MIN; }), "invalid height -2147483648"},
      {with([](Header &h) { h.width = 40000; }), "image too large: 40000x1"},
      {with([](Header &h) { h.height = -40000; }), "image too large: 1x40000"},
      // 2^31 - 1 pixels of 32 bits: the row size overflows 32 bits.
      {with([](Header &h) { h.width = INT32_MAX, h.bits = 32; }), "image too large: 2147483647x1"},
      {with([](Header &h) { h.width = 16384, h.height = 16385, h.bits = 32; }), "image too large: 16384x16385"},
      // The offset lies inside the header: the unsigned gap runs past the end of the data.
      {with([](Header &h) { h.data_offset = 20; }), "premature end of file"},
      {with([](Header &h) { h.tail = "abc"; }), "premature end of file"},
      {Header().bytes().substr(0, 30), "premature end of file"},
      {"BM" + std::string(12, '\0'), "premature end of file"},
  };
  for (const auto &c : cases) {
    Image image;
    EXPECT_EQ(load_error(c.data, image), c.message);
  }
}

TEST(BmpLoader, SizesTheFileCannotHoldFailBeforeThePixelsAreAllocated) {
  // 16000 x 16000 pixels of 3 bytes would take 768,000,000 bytes; the file holds 4 of them.
  Header h;
  // A negative height, read as 16000 rows top-down, passes the sign check so the size check is
  // reached.
  h.width = 16000, h.height = -16000;
  // Allocation watching may be unavailable; then only the message and the width are checked.
  const bool watched = QelTest::watch_allocations();
  QelTest::reset_largest_allocation();
  Image image;
  EXPECT_EQ(load_error(h.bytes(), image), "premature end of file");
  if (watched) {
    // Under 1 MiB, far below the 768,000,000 bytes the pixels would need, so the size was checked
    // against the data before any pixel buffer was made.
    EXPECT_LT(QelTest::largest_allocation().load(), std::size_t(1) << 20);
  }
  // The header's size was read all the same.
  EXPECT_EQ(image.get_width(), 16000u);
}

TEST(BmpLoader, ReadsAStreamThatCannotSeek) {
  const std::string name = fixture("bgr-3x2.bmp");
  // The whole file is there, but the stream offers no seeking, so the loader must read it in
  // order.
  ForwardStream io(read_file(name));
  BmpLoader loader(io);
  Image image;
  image.load(loader);
  Image whole;
  whole.load_file(name);
  EXPECT_EQ(rows_top_first(image), rows_top_first(whole));

  Header h;
  h.width = 16000, h.height = -16000;
  // The oversized header through a forward-only stream must fail with bad_image_data and the same
  // message.
  ForwardStream forged(h.bytes());
  BmpLoader forged_loader(forged);
  Image never_filled;
  try {
    never_filled.load(forged_loader);
    ADD_FAILURE() << "loaded";
  } catch (const bad_image_data &e) {
    EXPECT_STREQ(e.what(), "premature end of file");
  }
}

TEST(BmpLoader, ErrorKindsFollowTheCause) {
  Header h;
  // Compression 3 with 32 bits is refused as unsupported, not as bad data.
  h.bits = 32, h.compression = 3, h.width = 5, h.height = -7;
  Image image;
  StringStream io(h.bytes());
  EXPECT_THROW(image.load_io(io), unsupported_image_format);
  // The size is stored before the compression is looked at.
  EXPECT_EQ(image.get_width(), 5u);
  EXPECT_EQ(image.get_height(), 7u);

  // A cut-off file and a plane count of 0 are bad data instead.
  StringStream truncated(read_file(fixture("bgr-truncated.bmp")));
  EXPECT_THROW(image.load_io(truncated), bad_image_data);
  h = Header();
  h.planes = 0;
  StringStream planes(h.bytes());
  EXPECT_THROW(image.load_io(planes), bad_image_data);
}

TEST(BmpLoader, SignatureBytesAlreadyTaken) {
  StringStream none("");
  // An empty stream with 11 bytes said to be taken already is refused at construction.
  EXPECT_THROW(BmpLoader(none, 11), std::invalid_argument);

  // Not "BM": refused when the loader reads the signature itself, ignored otherwise.
  std::string data = read_file(fixture("bgr-3x2.bmp"));
  data[0] = 'X';
  StringStream io(data);
  // Without a second argument the loader reads the signature itself and checks it.
  BmpLoader own(io);
  Image image;
  try {
    image.load(own);
    ADD_FAILURE() << "loaded";
  } catch (const bad_image_data &e) {
    EXPECT_STREQ(e.what(), "bitmap header mismatch");
  }

  StringStream rest(data.substr(10));
  // The stream starts after the first 10 bytes and the loader is told so, so the changed signature
  // is never read and the image equals the whole file's.
  BmpLoader after(rest, 10);
  image.load(after);
  Image whole;
  whole.load_file(fixture("bgr-3x2.bmp"));
  EXPECT_EQ(rows_top_first(image), rows_top_first(whole));
}

}  // namespace bmp_loader_test
}  // namespace
