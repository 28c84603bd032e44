#include "graphics/jpeg_loader.h"

#include "io/except.h"

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace Qel::Graphics {

struct JpegLoader::Private {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  std::jmp_buf jump;
  std::string message;
  jpeg_source_mgr source;
  IO::Seekable *io;
  // An exception the stream threw inside a library callback, thrown again once the
  // library has been left; C++ exceptions must not unwind through the C library.
  std::exception_ptr stream_error;
  JOCTET buffer[4096];

  [[noreturn]] void fail();
};

namespace {

using Private = JpegLoader::Private;

Private &record(j_common_ptr cinfo) { return *static_cast<Private *>(cinfo->client_data); }
Private &record(j_decompress_ptr cinfo) { return *static_cast<Private *>(cinfo->client_data); }

[[noreturn]] void error_exit(j_common_ptr cinfo) {
  Private &priv = record(cinfo);
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  try {
    priv.message = text;
  } catch (...) {
    priv.message.clear();
  }
  std::longjmp(priv.jump, 1);
}

void emit_message(j_common_ptr, int) {}

void init_source(j_decompress_ptr cinfo) {
  Private &priv = record(cinfo);
  priv.source.next_input_byte = priv.buffer;
  priv.source.bytes_in_buffer = 0;
}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  Private &priv = record(cinfo);
  std::size_t got = 0;
  bool failed = false;
  try {
    got = priv.io->do_read(reinterpret_cast<char *>(priv.buffer), sizeof(priv.buffer));
  } catch (...) {
    priv.stream_error = std::current_exception();
    failed = true;
  }
  // The error exit leaves by longjmp, so never from inside the catch block.
  if (failed)
    ERREXIT(cinfo, JERR_FILE_READ);
  // Running out of data before the picture is complete is an error, not a grey tail.
  if (got == 0)
    ERREXIT(cinfo, JERR_INPUT_EOF);
  priv.source.next_input_byte = priv.buffer;
  priv.source.bytes_in_buffer = got;
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
  Private &priv = record(cinfo);
  if (num_bytes <= 0)
    return;
  if (static_cast<unsigned long>(num_bytes) < priv.source.bytes_in_buffer) {
    priv.source.next_input_byte += num_bytes;
    priv.source.bytes_in_buffer -= num_bytes;
    return;
  }
  bool past_end = false;
  bool failed = false;
  try {
    priv.io->seek(num_bytes - static_cast<long>(priv.source.bytes_in_buffer), IO::CURRENT);
  } catch (const IO::bad_seek &) {
    past_end = true;
  } catch (...) {
    priv.stream_error = std::current_exception();
    failed = true;
  }
  if (past_end)
    ERREXIT(cinfo, JERR_INPUT_EOF);
  if (failed)
    ERREXIT(cinfo, JERR_FILE_READ);
  priv.source.bytes_in_buffer = 0;
}

void term_source(j_decompress_ptr) {}

// The steps below are entered again by longjmp when the library fails; they hold no
// object with a destructor and report the failure by returning false.

bool create(Private *priv) {
  if (setjmp(priv->jump))
    return false;
  jpeg_create_decompress(&priv->cinfo);
  return true;
}

bool read_header(Private *priv) {
  if (setjmp(priv->jump))
    return false;
  jpeg_read_header(&priv->cinfo, TRUE);
  return true;
}

bool start(Private *priv) {
  if (setjmp(priv->jump))
    return false;
  priv->cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&priv->cinfo);
  return true;
}

bool read_pixels(Private *priv, unsigned char *pixels, std::size_t stride, JDIMENSION height) {
  if (setjmp(priv->jump))
    return false;
  j_decompress_ptr cinfo = &priv->cinfo;
  while (cinfo->output_scanline < height) {
    JSAMPROW rows[8];
    JDIMENSION n = height - cinfo->output_scanline;
    if (n > 8)
      n = 8;
    // The top row of the JPEG goes to the last row of the image.
    for (JDIMENSION k = 0; k < n; ++k)
      rows[k] = pixels + stride * (height - 1 - cinfo->output_scanline - k);
    if (jpeg_read_scanlines(cinfo, rows, n) == 0)
      ERREXIT(cinfo, JERR_INPUT_EOF);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

void JpegLoader::Private::fail() {
  if (stream_error) {
    std::exception_ptr error = stream_error;
    stream_error = nullptr;
    std::rethrow_exception(error);
  }
  throw bad_image_data(message);
}

JpegLoader::JpegLoader(IO::Seekable &io) : priv(new Private) {
  priv->cinfo.err = jpeg_std_error(&priv->jerr);
  priv->jerr.error_exit = error_exit;
  priv->jerr.emit_message = emit_message;
  priv->cinfo.client_data = priv;
  if (!create(priv)) {
    std::string text = "error creating jpeg decompressor: " + priv->message;
    delete priv;
    throw std::runtime_error(text);
  }
  // jpeg_create_decompress clears everything but the error manager and client data.
  priv->cinfo.src = &priv->source;
  priv->source.init_source = init_source;
  priv->source.fill_input_buffer = fill_input_buffer;
  priv->source.skip_input_data = skip_input_data;
  priv->source.resync_to_restart = jpeg_resync_to_restart;
  priv->source.term_source = term_source;
  priv->source.next_input_byte = nullptr;
  priv->source.bytes_in_buffer = 0;
  priv->io = &io;
}

JpegLoader::~JpegLoader() {
  jpeg_destroy_decompress(&priv->cinfo);
  delete priv;
}

bool JpegLoader::detect(const std::string &signature) {
  return signature.size() >= 3 && static_cast<unsigned char>(signature[0]) == 0xFF &&
         static_cast<unsigned char>(signature[1]) == 0xD8 && static_cast<unsigned char>(signature[2]) == 0xFF;
}

void JpegLoader::load_headers_impl(Image &image) {
  if (!read_header(priv))
    priv->fail();
  // Checked before the decompressor sizes its buffers from the header.
  const jpeg_decompress_struct &cinfo = priv->cinfo;
  check_size(cinfo.image_width, cinfo.image_height, std::uint64_t(cinfo.image_width) * 3);
  if (!start(priv))
    priv->fail();
  set_width(image, cinfo.output_width);
  set_height(image, cinfo.output_height);
  set_format(image, RGB);
  set_stride(image, cinfo.output_width * cinfo.output_components);
}

void JpegLoader::load_pixels_impl(Image &image) {
  if (!read_pixels(priv, pixels_of(image), image.get_stride(), image.get_height()))
    priv->fail();
}

}  // namespace Qel::Graphics
