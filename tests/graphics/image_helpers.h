#ifndef QEL_TESTS_GRAPHICS_IMAGE_HELPERS_H
#define QEL_TESTS_GRAPHICS_IMAGE_HELPERS_H

#include "graphics/image.h"
#include "io/memory.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <cstdint>

namespace ImageTest {

// Path of a file under tests/fixtures/images, made by tests/fixtures/make-images.py.
std::string fixture(const std::string &name);
std::string read_file(const std::string &path);

// ImageMagick's decode of a file into raw samples ("rgb", "rgba", "bgr", "gray"...),
// top row first.
std::string convert_raw(const std::string &path, const std::string &kind);
// djpeg's decode of a JPEG, top row first: the samples of its PPM or PGM output.
std::string djpeg_raw(const std::string &path);

// The image's pixel bytes, top row first, without row padding: the layout the
// reference tools print.
std::string rows_top_first(const Qel::Graphics::Image &image);

// Every k-th byte starting at byte first: one channel of interleaved samples.
std::string channel(const std::string &samples, std::size_t count, std::size_t first);

// Holds the bytes of a stream, as a base made before the stream over them.
struct Bytes {
  std::string bytes;
};

// A memory stream over its own copy of a string.
class StringStream : private Bytes, public Qel::IO::Memory {
public:
  explicit StringStream(std::string data) : Bytes{std::move(data)}, Memory(bytes.data(), bytes.size()) {}
};

// A memory stream whose reads throw once `limit` bytes have been handed out.
class FailingStream : private Bytes, public Qel::IO::Memory {
public:
  FailingStream(std::string data, std::size_t limit)
      : Bytes{std::move(data)}, Memory(bytes.data(), bytes.size()), left(limit) {}
  std::size_t do_read(char *buffer, std::size_t size) override;

private:
  std::size_t left;
};

// A memory stream that reads forward only: asking its position or to seek throws.
class ForwardStream : private Bytes, public Qel::IO::Memory {
public:
  explicit ForwardStream(std::string data) : Bytes{std::move(data)}, Memory(bytes.data(), bytes.size()) {}
  Qel::IO::SeekOffset seek(Qel::IO::SeekOffset, Qel::IO::SeekType) override;
  Qel::IO::SeekOffset tell() const override;
};

// The exception FailingStream throws.
class stream_broken : public std::runtime_error {
public:
  stream_broken() : std::runtime_error("stream broken") {}
};

// One PNG chunk with its length and checksum.
std::string png_chunk(const std::string &type, const std::string &data);
// A PNG signature and IHDR for the given header, and nothing more.
std::string png_header(std::uint32_t width, std::uint32_t height, int depth, int color_type);

}  // namespace ImageTest

#endif
