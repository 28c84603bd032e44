#include "graphics/image_loader.h"
#include "graphics/png_loader.h"
#include "tests/core/heap_probe.h"
#include "tests/graphics/image_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace png_loader_test {

using namespace Qel::Graphics;
using namespace ImageTest;

namespace {

struct DecodeCase {
  const char *file;
  PixelFormat format;
  unsigned channels;
  // ImageMagick's raw output kind to compare with, and which of its interleaved channels
  // make our samples (palette entry i has red i, and grey decodes as R = G = B).
  const char *kind;
  unsigned kind_channels;
  std::vector<unsigned> pick;
};

const DecodeCase decode_cases[] = {
    {"rgb-3x2.png", RGB, 3, "rgb", 3, {0, 1, 2}},
    {"rgb.png", RGB, 3, "rgb", 3, {0, 1, 2}},
    {"rgba.png", RGBA, 4, "rgba", 4, {0, 1, 2, 3}},
    {"rgb-interlaced.png", RGB, 3, "rgb", 3, {0, 1, 2}},
    {"rgba-interlaced.png", RGBA, 4, "rgba", 4, {0, 1, 2, 3}},
    {"gray.png", GRAY, 1, "gray", 1, {0}},
    {"gray-alpha.png", GRAY_ALPHA, 2, "rgba", 4, {0, 3}},
    {"palette.png", COLOR_INDEX, 1, "rgb", 3, {0}},
};

// The reference samples, with the channels picked and interleaved again.
std::string expected(const DecodeCase &c) {
  std::string raw = convert_raw(fixture(c.file), c.kind);
  std::string out;
  for (std::size_t i = 0; i < raw.size(); i += c.kind_channels)
    for (unsigned k : c.pick)
      out += raw[i + k];
  return out;
}

}  // namespace

TEST(PngLoader, DecodesToTheSamplesImageMagickReads) {
  for (const DecodeCase &c : decode_cases) {
    Image image;
    image.load_file(fixture(c.file));
    EXPECT_EQ(image.get_format(), c.format) << c.file;
    EXPECT_EQ(image.get_stride(), image.get_width() * c.channels) << c.file;
    EXPECT_EQ(rows_top_first(image), expected(c)) << c.file;
  }
}

TEST(PngLoader, SmallPictureStoresItsTopRowLast) {
  Image image;
  image.load_file(fixture("rgb-3x2.png"));
  ASSERT_EQ(image.get_width(), 3u);
  ASSERT_EQ(image.get_height(), 2u);
  EXPECT_EQ(image.get_stride(), 9u);
  // Written by make-images.py: top row red, green, blue; bottom row white, grey, black.
  std::string bytes(reinterpret_cast<const char *>(image.get_pixels()), 18);
  EXPECT_EQ(bytes, std::string("\xff\xff\xff\x80\x80\x80\0\0\0" "\xff\0\0\0\xff\0\0\0\xff", 18));
}

TEST(PngLoader, InterlacedGivesTheBytesOfThePlainFile) {
  const char *pairs[][2] = {{"rgb.png", "rgb-interlaced.png"}, {"rgba.png", "rgba-interlaced.png"}};
  for (const auto &pair : pairs) {
    Image plain, interlaced;
    plain.load_file(fixture(pair[0]));
    interlaced.load_file(fixture(pair[1]));
    EXPECT_EQ(interlaced.get_format(), plain.get_format());
    EXPECT_EQ(rows_top_first(interlaced), rows_top_first(plain)) << pair[1];
  }
}

TEST(PngLoader, OtherDepthsAreRefusedBeforeTheImageChanges) {
  for (const char *file : {"palette-4bit.png", "rgb16.png"}) {
    StringStream io(read_file(fixture(file)));
    std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
    Image image;
    try {
      image.load_headers(*loader);
      ADD_FAILURE() << file << " loaded";
    } catch (const unsupported_image_format &e) {
      EXPECT_STREQ(e.what(), "depth!=8") << file;
    }
    EXPECT_EQ(image.get_width(), 0u) << file;
    EXPECT_EQ(image.get_height(), 0u) << file;
  }
}

TEST(PngLoader, CriticalChecksumErrorsAreBadDataAncillaryOnesOnlyWarnings) {
  for (const char *file : {"bad-crc-ihdr.png", "bad-crc-idat.png"}) {
    Image image;
    try {
      image.load_file(fixture(file));
      ADD_FAILURE() << file << " loaded";
    } catch (const bad_image_data &e) {
      // libpng's text, e.g. "IHDR: CRC error".
      EXPECT_NE(std::string(e.what()).find("CRC error"), std::string::npos) << e.what();
    }
  }
  Image damaged, clean;
  damaged.load_file(fixture("bad-crc-text.png"));
  clean.load_file(fixture("rgb.png"));
  EXPECT_EQ(rows_top_first(damaged), rows_top_first(clean));
}

TEST(PngLoader, TruncatedDataIsBadData) {
  std::string data = read_file(fixture("rgb.png"));
  // Cut inside the header, inside the pixel data, and just before the end chunk.
  for (std::size_t size : {std::size_t(20), data.size() / 2, data.size() - 12}) {
    StringStream io(data.substr(0, size));
    Image image;
    EXPECT_THROW(image.load_io(io), bad_image_data) << size;
  }
  StringStream io(data.substr(0, data.size() / 2));
  Image image;
  try {
    image.load_io(io);
  } catch (const bad_image_data &e) {
    EXPECT_STREQ(e.what(), "premature end of file");
  }
}

TEST(PngLoader, StreamErrorsComeThroughUnchanged) {
  std::string data = read_file(fixture("rgb-interlaced.png"));
  for (std::size_t limit : {std::size_t(8), std::size_t(40), data.size() / 2}) {
    FailingStream io(data, limit);
    std::unique_ptr<ImageLoader> loader(new PngLoader(io));
    Image image;
    EXPECT_THROW(image.load(*loader), stream_broken) << limit;
  }
}

TEST(PngLoader, OversizedHeadersAreRefusedBeforeAllocating) {
  // An empty data chunk ends the headers; a loader that allocated the pixels before
  // looking at the size would ask for gigabytes here.
  const struct {
    std::uint32_t width, height;
    int color_type;
    const char *message;
  } cases[] = {
      {40000, 1, 2, "image too large: 40000x1"},
      {1, 40000, 0, "image too large: 1x40000"},
      {30000, 30000, 6, "image too large: 30000x30000"},  // 3.6e9 bytes
  };
  for (const auto &c : cases) {
    StringStream io(png_header(c.width, c.height, 8, c.color_type) + png_chunk("IDAT", ""));
    Image image;
    try {
      image.load_io(io);
      ADD_FAILURE() << c.message;
    } catch (const unsupported_image_format &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

namespace {

// Loading fails with "premature end of file" without any allocation of 1 MiB or more.
void expect_early_end(const std::string &bytes) {
  const bool watched = QelTest::watch_allocations();
  QelTest::reset_largest_allocation();
  StringStream io(bytes);
  Image image;
  try {
    image.load_io(io);
    ADD_FAILURE() << "loaded";
  } catch (const bad_image_data &e) {
    EXPECT_STREQ(e.what(), "premature end of file");
  }
  if (watched) {
    EXPECT_LT(QelTest::largest_allocation().load(), std::size_t(1) << 20);
  }
}

}  // namespace

TEST(PngLoader, SizesTheDataCannotFillFailBeforeThePixelsAreAllocated) {
  // 16000 x 16000 grey pixels are 256,000,000 bytes; deflate makes at most 1032 bytes of
  // each, so less than 248,062 bytes of data cannot hold them: these 100 cannot.
  expect_early_end(png_header(16000, 16000, 8, 0) + png_chunk("IDAT", std::string(100, 'x')) +
                   png_chunk("IEND", ""));
}

TEST(PngLoader, ChunksLongerThanTheFileFailBeforeTheirDataIsAllocated) {
  // A text chunk claiming 1,280,000,000 bytes, of which the file holds 3.
  const std::string length("\x4c\x4b\xa4\x00", 4);
  expect_early_end(png_header(4, 4, 8, 0) + length + "zTXtabc");
}

TEST(PngLoader, SignatureBytesAlreadyTakenAreSkipped) {
  std::string data = read_file(fixture("rgb.png"));
  StringStream io(data);
  char skip[8];
  ASSERT_EQ(io.do_read(skip, 8), 8u);
  PngLoader loader(io, 8);
  Image image, whole;
  image.load(loader);
  whole.load_file(fixture("rgb.png"));
  EXPECT_EQ(rows_top_first(image), rows_top_first(whole));
}

}  // namespace png_loader_test
}  // namespace
