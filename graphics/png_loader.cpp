#include "graphics/png_loader.h"

#include <png.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

namespace Qel::Graphics {

struct PngLoader::Private {
  std::string message;
  png_structp png = nullptr;
  png_infop info = nullptr;
  int interlace = PNG_INTERLACE_NONE;
  IO::Seekable *io;
  // An exception the stream threw inside libpng's read callback, thrown again once
  // libpng has been left; C++ exceptions must not unwind through the C library.
  std::exception_ptr stream_error;
  // Row pointers for interlaced images, which libpng fills in several passes.
  std::vector<png_bytep> rows;

  [[noreturn]] void fail();
};

namespace {

[[noreturn]] void error_fn(png_structp png, png_const_charp text) {
  auto *priv = static_cast<PngLoader::Private *>(png_get_error_ptr(png));
  try {
    priv->message = text;
  } catch (...) {
    priv->message.clear();
  }
  png_longjmp(png, 1);
}

void read_fn(png_structp png, png_bytep data, std::size_t length) {
  auto *priv = static_cast<PngLoader::Private *>(png_get_io_ptr(png));
  std::size_t got = 0;
  bool failed = false;
  try {
    while (got < length) {
      std::size_t n = priv->io->do_read(reinterpret_cast<char *>(data) + got, length - got);
      if (n == 0)
        break;
      got += n;
    }
  } catch (...) {
    priv->stream_error = std::current_exception();
    failed = true;
  }
  // png_error leaves by longjmp, so never from inside the catch block.
  if (failed)
    png_error(png, "stream error");
  if (got < length)
    png_error(png, "premature end of file");
}

// The steps below are entered again by longjmp when libpng fails; they hold no object
// with a destructor and report the failure by returning false.

bool read_header(png_structp png, png_infop info, png_uint_32 *width, png_uint_32 *height, int *depth,
    int *color_type, int *interlace, int *channels) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, width, height, depth, color_type, interlace, nullptr, nullptr);
  *channels = png_get_channels(png, info);
  return true;
}

bool read_pixels(png_structp png, unsigned char *pixels, std::size_t stride, png_uint_32 height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  if (rows) {
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
      png_read_rows(png, rows, nullptr, height);
  } else {
    for (png_uint_32 i = 0; i < height; ++i)
      png_read_row(png, pixels + (height - 1 - i) * stride, nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

void PngLoader::Private::fail() {
  if (stream_error) {
    std::exception_ptr error = stream_error;
    stream_error = nullptr;
    std::rethrow_exception(error);
  }
  throw bad_image_data(message);
}

PngLoader::PngLoader(IO::Seekable &io, unsigned sig_bytes) : priv(new Private) {
  priv->io = &io;
  priv->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, priv, error_fn, nullptr);
  if (priv->png)
    priv->info = png_create_info_struct(priv->png);
  if (!priv->info) {
    png_destroy_read_struct(&priv->png, nullptr, nullptr);
    delete priv;
    throw std::bad_alloc();
  }
  png_set_read_fn(priv->png, priv, read_fn);
  png_set_sig_bytes(priv->png, sig_bytes);
  // No ancillary chunk changes the samples we take, and libpng would read each one whole
  // into memory first, as long as its length field says: skipped, they are read past in
  // small pieces and a length beyond the file fails at its end.
  png_set_keep_unknown_chunks(priv->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

PngLoader::~PngLoader() {
  png_destroy_read_struct(&priv->png, &priv->info, nullptr);
  delete priv;
}

bool PngLoader::detect(const std::string &signature) {
  return png_sig_cmp(reinterpret_cast<png_const_bytep>(signature.data()), 0, signature.size()) == 0;
}

void PngLoader::load_headers_impl(Image &image) {
  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0, channels = 0;
  if (!read_header(priv->png, priv->info, &width, &height, &depth, &color_type, &priv->interlace, &channels))
    priv->fail();
  if (depth != 8)
    throw unsupported_image_format("depth!=8");

  std::uint64_t stride = std::uint64_t(width) * channels;
  check_size(width, height, stride);
  // At depth 8 each pixel takes at least a byte of inflated data, and deflate inflates
  // no byte to more than 1032 (two one-bit codes for a copy of 258 bytes).
  check_data(*priv->io, std::uint64_t(width) * height, 1032);
  set_width(image, width);
  set_height(image, height);
  set_stride(image, stride);

  switch (color_type) {
  case PNG_COLOR_TYPE_GRAY:
    set_format(image, GRAY);
    break;
  case PNG_COLOR_TYPE_RGB:
    set_format(image, channels == 4 ? RGBX : RGB);
    break;
  case PNG_COLOR_TYPE_PALETTE:
    set_format(image, COLOR_INDEX);
    break;
  case PNG_COLOR_TYPE_GRAY_ALPHA:
    set_format(image, GRAY_ALPHA);
    break;
  case PNG_COLOR_TYPE_RGB_ALPHA:
    set_format(image, RGBA);
    break;
  default:
    throw unsupported_image_format("unknown color type");
  }
}

void PngLoader::load_pixels_impl(Image &image) {
  unsigned char *pixels = pixels_of(image);
  std::size_t stride = image.get_stride();
  png_uint_32 height = image.get_height();
  png_bytepp rows = nullptr;
  if (priv->interlace == PNG_INTERLACE_ADAM7) {
    // libpng counts rows from the top; ours go bottom up.
    priv->rows.resize(height);
    for (png_uint_32 i = 0; i < height; ++i)
      priv->rows[i] = pixels + stride * (height - 1 - i);
    rows = priv->rows.data();
  }
  bool ok = read_pixels(priv->png, pixels, stride, height, rows);
  std::vector<png_bytep>().swap(priv->rows);
  if (!ok)
    priv->fail();
}

}  // namespace Qel::Graphics
