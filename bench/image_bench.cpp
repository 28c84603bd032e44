// Decoding a 4096 x 4096 RGBA PNG and a 4096 x 4096 JPEG, beside bare libpng and libjpeg
// loops that decode the same bytes from memory into a buffer of the same size.
#include "graphics/image.h"
#include "io/memory.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Both pictures are 4096 x 4096: the raw RGBA data is 67,108,864 bytes, the RGB data 50,331,648.
constexpr unsigned side = 4096;

// A texture-like picture: smooth gradients with a little noise.
std::vector<unsigned char> picture(unsigned channels) {
  std::vector<unsigned char> out(std::size_t(side) * side * channels);
  std::mt19937 rng(3);
  std::size_t i = 0;
  // Each byte is (x * (c + 1) + y * (3 - c % 3)) / 16 plus noise from 0 to 7, truncated to eight
  // bits; x = 32, y = 0, c = 0 gives 2 plus noise. The fixed seed 3 makes every run's bytes
  // identical.
  for (unsigned y = 0; y < side; ++y)
    for (unsigned x = 0; x < side; ++x)
      for (unsigned c = 0; c < channels; ++c)
        out[i++] = static_cast<unsigned char>((x * (c + 1) + y * (3 - c % 3)) / 16 + rng() % 8);
  return out;
}

// The write callback: the io pointer is the std::string handed to png_set_write_fn, and each chunk
// of encoded bytes is appended to it.
void png_write_to_string(png_structp png, png_bytep data, std::size_t size) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), size);
}

// Encoded once per process, outside any timing: 8 bits per channel RGBA, not interlaced, rows
// written top to bottom.
const std::string &png_data() {
  static const std::string data = [] {
    std::vector<unsigned char> pixels = picture(4);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, png_write_to_string, nullptr);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < side; ++y)
      png_write_row(png, pixels.data() + std::size_t(y) * side * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
  }();
  return data;
}

const std::string &jpeg_data() {
  static const std::string data = [] {
    std::vector<unsigned char> pixels = picture(3);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest lets libjpeg allocate and grow buffer and set size; the bytes are copied into
    // the string before the buffer is released with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = side;
    cinfo.image_height = side;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 90, with baseline-compatible quantisation tables forced.
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop writes one row per pass until all
    // 4096 are done.
    while (cinfo.next_scanline < side) {
      JSAMPROW row = pixels.data() + std::size_t(cinfo.next_scanline) * side * 3;
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char *>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
  }();
  return data;
}

void BM_PngDecode_Qel(benchmark::State &state) {
  const std::string &data = png_data();
  for (auto _ : state) {
    // A fresh stream and Image each iteration, so every pass decodes the whole file; the bytes
    // counter counts decoded pixel bytes, not the compressed input.
    Qel::IO::Memory io(data.data(), data.size());
    Qel::Graphics::Image image;
    image.load_io(io);
    benchmark::DoNotOptimize(image.get_pixels());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side * 4);
}

// A read position in an encoded file held in a std::string, handed to libpng as its io pointer.
struct MemoryReader {
  const std::string *data;
  std::size_t pos;
};

void png_read_from_memory(png_structp png, png_bytep out, std::size_t size) {
  auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
  // pos only grows after this check, so it never exceeds the size and the subtraction cannot wrap;
  // png_error does not return, so no copy reads past the end.
  if (reader->data->size() - reader->pos < size)
    png_error(png, "Read Error");
  std::memcpy(out, reader->data->data() + reader->pos, size);
  reader->pos += size;
}

void BM_PngDecode_libpng(benchmark::State &state) {
  const std::string &data = png_data();
  for (auto _ : state) {
    MemoryReader reader{&data, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, png_read_from_memory);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // No transforms are set, so rows keep the file's 8-bit RGBA layout: 4096 x 4 = 16,384 bytes
    // each.
    std::size_t stride = png_get_rowbytes(png, info);
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * height]);
    // Rows are stored bottom-up: row y = 0 lands at offset 4095 x stride.
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, pixels.get() + (height - 1 - y) * stride, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.get());
    benchmark::DoNotOptimize(width);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side * 4);
}

void BM_JpegDecode_Qel(benchmark::State &state) {
  const std::string &data = jpeg_data();
  for (auto _ : state) {
    Qel::IO::Memory io(data.data(), data.size());
    Qel::Graphics::Image image;
    image.load_io(io);
    benchmark::DoNotOptimize(image.get_pixels());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side * 3);
}

void BM_JpegDecode_libjpeg(benchmark::State &state) {
  const std::string &data = jpeg_data();
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    jpeg_read_header(&cinfo, TRUE);
    // RGB output with three components, so a row holds 4096 x 3 = 12,288 bytes.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
    JDIMENSION height = cinfo.output_height;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * height]);
    // Up to eight rows per call, stored bottom-up from output_scanline; jpeg_read_scanlines may
    // return fewer rows than asked, so the targets are recomputed from output_scanline on each
    // pass.
    while (cinfo.output_scanline < height) {
      JSAMPROW rows[8];
      // The min keeps the last pass inside the image when fewer than eight rows are left.
      JDIMENSION n = std::min<JDIMENSION>(8, height - cinfo.output_scanline);
      for (JDIMENSION k = 0; k < n; ++k)
        rows[k] = pixels.get() + stride * (height - 1 - cinfo.output_scanline - k);
      jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side * 3);
}

// All four decode benchmarks report in milliseconds.
BENCHMARK(BM_PngDecode_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_Qel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_libjpeg)->Unit(benchmark::kMillisecond);

}  // namespace
