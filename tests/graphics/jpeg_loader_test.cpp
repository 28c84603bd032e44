/*
 * Checks the JPEG loader against reference samples from djpeg, over baseline, odd-sized,
 * progressive and grey fixtures. Each case loads through Image, either with one load_file or
 * load_io call or through an ImageLoader opened on a stream, calling load_headers and then load.
 * It also pins which exception each failure raises: bad_image_data with libjpeg's message for
 * damaged input, stream_broken passed through unchanged from the stream, and
 * unsupported_image_format for a size refused before decoding. Stored rows run bottom to top, so
 * pixel comparisons go through rows_top_first.
 */
#include "graphics/image_loader.h"
#include "graphics/jpeg_loader.h"
#include "tests/graphics/image_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace jpeg_loader_test {

using namespace Qel::Graphics;
using namespace ImageTest;

TEST(JpegLoader, DecodesToTheSamplesDjpegWrites) {
  for (const char *file : {"color.jpg", "color-13x10.jpg", "progressive.jpg"}) {
    Image image;
    image.load_file(fixture(file));
    EXPECT_EQ(image.get_format(), RGB) << file;
    EXPECT_EQ(image.get_stride(), 3 * image.get_width()) << file;
    EXPECT_EQ(rows_top_first(image), djpeg_raw(fixture(file))) << file;
  }
}

TEST(JpegLoader, GreyPicturesGiveThreeEqualChannels) {
  Image image;
  image.load_file(fixture("gray.jpg"));
  EXPECT_EQ(image.get_format(), RGB);
  EXPECT_EQ(image.get_stride(), 3 * image.get_width());
  std::string rows = rows_top_first(image);
  std::string grey = djpeg_raw(fixture("gray.jpg"));
  // djpeg writes a grey JPEG as one byte per pixel, so the output is 37 x 23 = 851 bytes, and each
  // of the three RGB channels must repeat them.
  ASSERT_EQ(grey.size(), std::size_t(37) * 23);
  for (unsigned k = 0; k < 3; ++k)
    EXPECT_EQ(channel(rows, 3, k), grey) << k;
}

TEST(JpegLoader, TenRowsPutTheTopRowLast) {
  Image image;
  image.load_file(fixture("color-13x10.jpg"));
  ASSERT_EQ(image.get_height(), 10u);
  std::string top = djpeg_raw(fixture("color-13x10.jpg")).substr(0, 13 * 3);
  // Rows are stored bottom first, so the top row of djpeg's output (13 pixels x 3 bytes = 39) sits
  // in the tenth stored row, 9 strides from the start.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.get_pixels()) + 9 * image.get_stride(), 13 * 3), top);
}

TEST(JpegLoader, HeadersThenPixels) {
  StringStream io(read_file(fixture("color.jpg")));
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  ASSERT_NE(dynamic_cast<JpegLoader *>(loader.get()), nullptr);
  Image image;
  image.load_headers(*loader);
  EXPECT_EQ(image.get_width(), 37u);
  EXPECT_EQ(image.get_height(), 23u);
  // 37 pixels x 3 bytes of RGB gives 111, and the size is known after load_headers alone.
  EXPECT_EQ(image.get_stride(), 111u);
  image.load(*loader);
  EXPECT_EQ(rows_top_first(image), djpeg_raw(fixture("color.jpg")));
}

TEST(JpegLoader, CorruptAndTruncatedDataIsBadData) {
  struct Case {
    std::string data;
    const char *message;  // libjpeg's own text, or null for any
  };
  std::string color = read_file(fixture("color.jpg"));
  // Each cut of color.jpg ends mid-stream: after 100 bytes, without its last two bytes, or, in the
  // last case, after the start-of-image marker and one more byte.
  const Case cases[] = {
      {read_file(fixture("garbage.jpg")), nullptr},
      {read_file(fixture("truncated.jpg")), "Premature end of input file"},
      {color.substr(0, 100), "Premature end of input file"},
      {color.substr(0, color.size() - 2), "Premature end of input file"},
      {std::string("\xff\xd8\xff", 3), "Premature end of input file"},
  };
  for (const Case &c : cases) {
    StringStream io(c.data);
    Image image;
    try {
      image.load_io(io);
      ADD_FAILURE() << c.data.size() << " bytes loaded";
    } catch (const bad_image_data &e) {
      if (c.message)
        EXPECT_STREQ(e.what(), c.message);
      else
        EXPECT_STRNE(e.what(), "");
    }
  }
}

TEST(JpegLoader, StreamErrorsComeThroughUnchanged) {
  std::string data = read_file(fixture("progressive.jpg"));
  // Failures ranging from the very first read to ten bytes before the end must reach the caller as
  // stream_broken, not be turned into bad_image_data.
  for (std::size_t limit : {std::size_t(0), std::size_t(100), data.size() - 10}) {
    FailingStream io(data, limit);
    JpegLoader loader(io);
    Image image;
    EXPECT_THROW(image.load(loader), stream_broken) << limit;
  }
}

TEST(JpegLoader, OversizedHeadersAreRefusedBeforeDecoding) {
  // The frame header (FF C0, length, precision, height, width) of color.jpg made to claim
  // 60000 x 60000 pixels.
  std::string data = read_file(fixture("color.jpg"));
  std::size_t sof = data.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // Height and width are big-endian 16-bit fields at offsets 5 and 7 from the marker, so 60000 is
  // split into the high byte 60000 >> 8 and the low byte 60000 & 255.
  data[sof + 5] = data[sof + 7] = char(60000 >> 8);
  data[sof + 6] = data[sof + 8] = char(60000 & 255);
  StringStream io(data);
  Image image;
  try {
    image.load_io(io);
    ADD_FAILURE() << "loaded";
  } catch (const unsupported_image_format &e) {
    EXPECT_STREQ(e.what(), "image too large: 60000x60000");
  }
}

}  // namespace jpeg_loader_test
}  // namespace
