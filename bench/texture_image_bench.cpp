// Decoding a 1024 x 1024 RGB PNG and uploading it as level 0 of a texture: through
// Texture2D::image beside bare libpng with glTextureSubImage2D, on the same bytes. Needs
// an X display with OpenGL 4.5 (make bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/gl_context.h"
#include "gl/core/texture_2d.h"
#include "graphics/image.h"
#include "io/memory.h"

namespace GL = Qel::GL;

namespace {

// Width and height of the generated image; at 3 bytes a pixel a row is 3072 bytes and the image
// 3,145,728, the figure both benchmarks report per iteration.
constexpr unsigned side = 1024;

// libpng write callback that appends each block of encoded bytes to the std::string passed to
// png_set_write_fn.
void png_write_to_string(png_structp png, png_bytep data, std::size_t size) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), size);
}

// Gradients with a little noise, as a photograph-like texture compresses.
const std::string &png_data() {
  // The fixed seed gives the same bytes on every run, so each benchmark and each run decodes
  // identical data.
  static const std::string data = [] {
    std::mt19937 rng(7);
    std::vector<unsigned char> row(side * 3);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, png_write_to_string, nullptr);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < side; ++y) {
      for (unsigned x = 0; x < side; ++x)
        for (unsigned c = 0; c < 3; ++c)
          row[x * 3 + c] = static_cast<unsigned char>((x * (c + 1) + y * (3 - c)) / 16 + rng() % 8);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
  }();
  return data;
}

// Read cursor over the encoded bytes; a new one each iteration starts decoding at 0.
struct MemoryReader {
  const std::string *data;
  std::size_t pos;
};

// libpng read callback that copies the next size bytes and advances pos. Checking the remaining
// count, rather than pos + size, keeps the test from overflowing. A request past the end calls
// png_error, which does not return.
void png_read_from_memory(png_structp png, png_bytep out, std::size_t size) {
  auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
  if (reader->data->size() - reader->pos < size)
    png_error(png, "Read Error");
  std::memcpy(out, reader->data->data() + reader->pos, size);
  reader->pos += size;
}

void BM_PngToTexture_Qel(benchmark::State &state) {
  QelBench::gl_context();
  const std::string &data = png_data();
  GL::Texture2D texture;
  for (auto _: state) {
    Qel::IO::Memory io(data.data(), data.size());
    Qel::Graphics::Image image;
    image.load_io(io);
    texture.image(image, 0);
    // glFinish waits for the upload to finish, so the time covers the GPU work and not only
    // queuing it; the peer does the same.
    glFinish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side * 3);
}
BENCHMARK(BM_PngToTexture_Qel)->Unit(benchmark::kMillisecond);

void BM_PngToTexture_libpng_glTextureSubImage2D(benchmark::State &state) {
  QelBench::gl_context();
  const std::string &data = png_data();
  GLuint texture = 0;
  QelBench::gl_entry<PFNGLCREATETEXTURESPROC>("glCreateTextures")(GL_TEXTURE_2D, 1, &texture);
  // Storage is made once outside the loop, with 11 levels, the full chain from 1024 down to 1;
  // only level 0 is written.
  QelBench::gl_entry<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D")(texture, 11, GL_RGB8, side, side);
  auto upload = QelBench::gl_entry<PFNGLTEXTURESUBIMAGE2DPROC>("glTextureSubImage2D");
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (auto _: state) {
    MemoryReader reader{&data, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, png_read_from_memory);
    png_read_info(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    std::size_t stride = png_get_rowbytes(png, info);
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * height]);
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, pixels.get() + (height - 1 - y) * stride, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    upload(texture, 0, 0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, pixels.get());
    glFinish();
  }
  glDeleteTextures(1, &texture);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side * 3);
}
BENCHMARK(BM_PngToTexture_libpng_glTextureSubImage2D)->Unit(benchmark::kMillisecond);

}  // namespace
