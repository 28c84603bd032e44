/*
 * Tests Image and ImageLoader: empty images, pixel sizes per format, deep copies, the order of
 * loading headers and pixels, loading into a caller's buffer, format detection and its error
 * messages, and the loader registry's sorting. Most tests load the 3 x 2 BGR bitmap fixture
 * through a StringStream and compare with rows_top_first. The registry tests change the shared
 * registry and put its entries back, setting changed each time so the next open_io sorts it again.
 */
#include "graphics/bmp_loader.h"
#include "graphics/image.h"
#include "graphics/image_loader.h"
#include "io/except.h"
#include "tests/graphics/image_helpers.h"
#include "tests/support/project_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace image_test {

using namespace Qel::Graphics;
using namespace ImageTest;

namespace {

// 3 x 2 BMP of 24 bits, stride 12: bottom row white, grey, black; top row red, green, blue.
const char *const small_bmp = "bgr-3x2.bmp";

// Returns what() of the exception f throws, or a marker text if it throws none, so messages can be
// compared with EXPECT_EQ.
std::string message_of(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace

TEST(Image, DefaultIsTheEmptyImage) {
  Image image;
  EXPECT_EQ(image.get_format(), RGB);
  EXPECT_EQ(image.get_width(), 0u);
  EXPECT_EQ(image.get_height(), 0u);
  EXPECT_EQ(image.get_stride(), 0u);
  EXPECT_EQ(image.get_pixels(), nullptr);
}

TEST(Image, PixelSizesFollowTheFormatTable) {
  // Indexed by PixelFormat code 0 to 8.
  const unsigned want[] = {1, 1, 2, 3, 4, 4, 3, 4, 4};
  for (int code = 0; code <= 8; ++code)
    EXPECT_EQ(pixel_size(PixelFormat(code)), want[code]) << code;
}

TEST(Image, CopiesOwnTheirPixelsAndSelfAssignmentKeepsThem) {
  Image image;
  image.load_file(fixture(small_bmp));
  std::string rows = rows_top_first(image);

  // A copy gets its own pixel buffer with the same rows.
  Image copy(image);
  EXPECT_NE(copy.get_pixels(), image.get_pixels());
  EXPECT_EQ(rows_top_first(copy), rows);

  Image assigned;
  assigned.load_file(fixture("rgb.png"));
  // Assigning over a loaded PNG takes the bitmap's format and stride as well as its pixels.
  assigned = image;
  EXPECT_EQ(assigned.get_format(), BGR);
  EXPECT_EQ(assigned.get_stride(), 12u);
  EXPECT_EQ(rows_top_first(assigned), rows);

  Image &alias = assigned;
  assigned = alias;
  EXPECT_EQ(rows_top_first(assigned), rows);

  Image empty;
  Image empty_copy(empty);
  EXPECT_EQ(empty_copy.get_pixels(), nullptr);
  // Assigning an empty image frees the pixels and zeroes the size.
  assigned = empty;
  EXPECT_EQ(assigned.get_pixels(), nullptr);
  EXPECT_EQ(assigned.get_width(), 0u);
}

TEST(Image, LoadTwiceWithOneLoaderIsRefused) {
  StringStream io(read_file(fixture(small_bmp)));
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  Image image;
  image.load(*loader);
  // A second load, or a headers load after pixels, throws logic_error with these messages.
  EXPECT_EQ(message_of([&] { image.load(*loader); }), "already loaded");
  EXPECT_THROW(image.load(*loader), std::logic_error);
  EXPECT_EQ(message_of([&] { image.load_headers(*loader); }), "headers already loaded");
}

TEST(Image, HeadersThenPixelsReadTheHeadersOnce) {
  StringStream io(read_file(fixture(small_bmp)));
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  Image image;
  image.load_headers(*loader);
  EXPECT_EQ(image.get_format(), BGR);
  EXPECT_EQ(image.get_width(), 3u);
  EXPECT_EQ(image.get_height(), 2u);
  EXPECT_EQ(image.get_stride(), 12u);
  EXPECT_EQ(image.get_pixels(), nullptr);
  // A second headers read is refused before it touches the stream.
  EXPECT_EQ(message_of([&] { image.load_headers(*loader); }), "headers already loaded");
  // Reading the headers again would have consumed pixel bytes and shifted the rows.
  image.load(*loader);
  ASSERT_NE(image.get_pixels(), nullptr);
  Image whole;
  whole.load_file(fixture(small_bmp));
  EXPECT_EQ(rows_top_first(image), rows_top_first(whole));
}

TEST(Image, LoadIntoWritesTheCallersBufferAndCopiesDeeply) {
  StringStream io(read_file(fixture(small_bmp)));
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  auto image = std::make_unique<Image>();
  image->load_headers(*loader);
  // The bitmap's stride 12 times height 2 gives 24 bytes.
  std::vector<unsigned char> buffer(image->get_stride() * image->get_height());
  image->load_into(*loader, buffer.data());
  EXPECT_EQ(image->get_pixels(), buffer.data());
  // Bottom row first: white, grey, black, then 3 padding bytes; then blue green red.
  const unsigned char bottom[] = {255, 255, 255, 128, 128, 128, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buffer.data(), bottom, 9), 0);
  const unsigned char top[] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
  EXPECT_EQ(std::memcmp(buffer.data() + 12, top, 9), 0);

  Image copy(*image);
  EXPECT_NE(copy.get_pixels(), buffer.data());
  EXPECT_EQ(rows_top_first(copy), rows_top_first(*image));
  // The image never frees a lent buffer: under ASan a free here would be reported.
  image.reset();
  buffer[0] = 1;
}

TEST(Image, LoadIntoOnAFreshLoaderAllocatesItsOwnBuffer) {
  StringStream io(read_file(fixture(small_bmp)));
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  std::vector<unsigned char> buffer(24, 0xEE);
  Image image;
  // Without headers loaded first, load_into ignores the given buffer and the bytes stay 0xEE.
  image.load_into(*loader, buffer.data());
  EXPECT_NE(image.get_pixels(), buffer.data());
  EXPECT_EQ(buffer, std::vector<unsigned char>(24, 0xEE));
  EXPECT_EQ(image.get_width(), 3u);
}

TEST(Image, LoadResetsAnImageThatHeldAnotherPicture) {
  Image image;
  image.load_file(fixture("rgb.png"));
  image.load_file(fixture(small_bmp));
  EXPECT_EQ(image.get_format(), BGR);
  EXPECT_EQ(image.get_width(), 3u);
  EXPECT_EQ(image.get_height(), 2u);
  EXPECT_EQ(image.get_stride(), 12u);
}

TEST(ImageLoader, UnrecognisedDataListsTheBytesRead) {
  struct Case {
    std::string data;
    std::string message;
  };
  const Case cases[] = {
      {"ABC", "41 42 43"},
      {"", ""},
      {std::string("\x00\xff\x10GIF89a!", 10), "00 FF 10 47 49 46 38 39"},
  };
  for (const Case &c : cases) {
    StringStream io(c.data);
    EXPECT_EQ(message_of([&] { delete ImageLoader::open_io(io); }), c.message);
    // Each failed detection seeks back to offset 0.
    EXPECT_EQ(io.tell(), 0);
  }
  StringStream io("ABC");
  EXPECT_THROW(ImageLoader::open_io(io), unsupported_image_format);
}

TEST(ImageLoader, OpenFileNamesTheFileInItsMessage) {
  // A GIF: 47 49 46 38 39 61 ("GIF89a"), then its width, 4, as 04 00.
  std::string gif = fixture("red.gif");
  EXPECT_EQ(message_of([&] { delete ImageLoader::open_file(gif); }), gif + ": 47 49 46 38 39 61 04 00");
  Image image;
  EXPECT_THROW(image.load_file(gif), unsupported_image_format);

  // An empty file gives the path followed by ": " and no bytes.
  std::string empty = QelTest::binary_dir() + "/image-test-empty";
  { std::ofstream(empty, std::ios::trunc); }
  EXPECT_EQ(message_of([&] { delete ImageLoader::open_file(empty); }), empty + ": ");

  EXPECT_THROW(image.load_file(fixture("no-such-image.png")), Qel::IO::file_not_found);
}

TEST(ImageLoader, DetectionLeavesTheStreamAtOffsetZero) {
  StringStream io(read_file(fixture("rgb.png")));
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  EXPECT_EQ(io.tell(), 0);
  Image image;
  image.load(*loader);
  EXPECT_EQ(image.get_width(), 37u);
}

TEST(ImageLoader, TwoBytesBMAreTakenForABitmapThatEndsEarly) {
  // "BM" is enough for the BMP loader to claim the data, so failing to read the rest is
  // bad_image_data rather than an unsupported format.
  StringStream io("BM");
  Image image;
  EXPECT_EQ(message_of([&] { image.load_io(io); }), "premature end of file");
  StringStream again("BM");
  EXPECT_THROW(image.load_io(again), bad_image_data);
}

TEST(ImageLoader, DetectSignatureAsksEveryLoader) {
  const struct {
    std::string signature;
    bool want;
  } cases[] = {
      {"BM", true},
      {"B", false},
      {"\xff\xd8\xff", true},
      {"\xff\xd8", false},
      {"\x89PNG\r\n\x1a\n", true},
      {"\x89PNG", true},  // libpng compares only the bytes it is given
      {"GIF89a", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ImageLoader::detect_signature(c.signature), c.want) << c.signature;
}

namespace {

// Claims data starting with "B" on one byte, so that after sorting it is asked before the
// BMP loader; it never makes a loader, so detection must go on to the next entry.
struct ShortSignature {
  // Counts create calls, so the test can show this entry was asked once.
  static int asked;
  static unsigned get_signature_size() { return 1; }
  static bool detect(const std::string &signature) { return !signature.empty() && signature[0] == 'B'; }
};
int ShortSignature::asked = 0;

struct ShortSignatureEntry : ImageLoader::RegisterBase {
  unsigned get_signature_size() const override { return 1; }
  bool detect(const std::string &signature) const override { return ShortSignature::detect(signature); }
  // Returning null makes open_io try the next entry.
  ImageLoader *create(Qel::IO::Seekable &) const override {
    ++ShortSignature::asked;
    return nullptr;
  }
};

}  // namespace

TEST(ImageLoader, RegistrySortsBySignatureSizeAndSkipsNullLoaders) {
  ImageLoader::Registry &registry = ImageLoader::get_registry();
  std::vector<ImageLoader::RegisterBase *> saved = registry.loaders;
  // The extra entry has a 1-byte signature, so sorting puts it before the BMP loader.
  registry.loaders.push_back(new ShortSignatureEntry);
  // changed asks open_io to sort the registry again before searching it.
  registry.changed = true;

  StringStream io(read_file(fixture(small_bmp)));
  std::unique_ptr<ImageLoader> loader(ImageLoader::open_io(io));
  EXPECT_EQ(ShortSignature::asked, 1);
  EXPECT_NE(dynamic_cast<BmpLoader *>(loader.get()), nullptr);
  ASSERT_EQ(registry.loaders.size(), 4u);
  EXPECT_EQ(registry.loaders.front()->get_signature_size(), 1u);
  EXPECT_EQ(registry.loaders[1]->get_signature_size(), 2u);
  EXPECT_EQ(registry.loaders[2]->get_signature_size(), 3u);
  EXPECT_EQ(registry.loaders[3]->get_signature_size(), 8u);

  // Without entries nothing is recognised.
  std::vector<ImageLoader::RegisterBase *> all;
  // Swapping in an empty list makes open_io report "no loaders" instead of the bytes read.
  all.swap(registry.loaders);
  StringStream png(read_file(fixture("rgb.png")));
  EXPECT_EQ(message_of([&] { delete ImageLoader::open_io(png); }), "no loaders");
  all.swap(registry.loaders);

  // Only the entry this test added is deleted; the built-in entries go back from saved.
  for (ImageLoader::RegisterBase *entry : registry.loaders)
    if (dynamic_cast<ShortSignatureEntry *>(entry))
      delete entry;
  registry.loaders = saved;
  registry.changed = true;
}

TEST(ImageLoader, BuiltinsAreSortedBmpJpegPng) {
  StringStream io("ABC");
  // A failed open_io still sorts the registry, so the order below is checked after sorting.
  EXPECT_THROW(delete ImageLoader::open_io(io), unsupported_image_format);
  const auto &loaders = ImageLoader::get_registry().loaders;
  ASSERT_EQ(loaders.size(), 3u);
  EXPECT_EQ(loaders[0]->get_signature_size(), 2u);
  EXPECT_EQ(loaders[1]->get_signature_size(), 3u);
  EXPECT_EQ(loaders[2]->get_signature_size(), 8u);
}

}  // namespace image_test
}  // namespace
