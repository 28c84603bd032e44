// Ogg Vorbis and MPEG audio through SoundDecoder::open_io: read to the end, then seek into
// the middle and past the end and read again. Only the errors the decoders document may
// come out; a read must keep within its buffer and whole sample frames.
#include "al/except.h"
#include "al/format.h"
#include "al/sound_decoder.h"
#include "io/memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

using Qel::AL::SoundDecoder;

// Reads until the decoder gives 0, which must come with its end flag; returns the bytes read.
std::uint64_t read_to_end(SoundDecoder &decoder) {
  static std::array<char, 4096> buffer;
  const unsigned unit = get_unit_size(decoder.get_format());
  std::uint64_t total = 0;
  for (;;) {
    const std::uint32_t n = decoder.read(buffer.data(), buffer.size());
    if (n > buffer.size() || n % unit != 0)
      std::abort();
    if (n == 0)
      break;
    total += n;
  }
  if (!decoder.eof())
    std::abort();
  return total;
}

void decode(Qel::IO::Memory &stream) {
  const std::unique_ptr<SoundDecoder> decoder(SoundDecoder::open_io(stream, "fuzz"));
  const std::uint64_t total = read_to_end(*decoder);
  const unsigned unit = get_unit_size(decoder->get_format());
  decoder->seek(static_cast<std::uint32_t>(total / 2 / unit * unit));
  read_to_end(*decoder);
  decoder->seek(UINT32_MAX);
  read_to_end(*decoder);
  decoder->rewind();
  read_to_end(*decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Qel::IO::Memory stream(reinterpret_cast<const char *>(data), size);
  try {
    decode(stream);
  } catch (const Qel::AL::unsupported_sound &) {
  } catch (const Qel::AL::ogg_error &) {
  } catch (const Qel::AL::mp3_error &) {
  } catch (const std::invalid_argument &e) {
    // A Vorbis stream of more than two channels has no format.
    if (std::string_view(e.what()) != "create_format")
      std::abort();
  } catch (const std::runtime_error &e) {
    if (std::string_view(e.what()) != "no mp3 data")
      std::abort();
  }
  return 0;
}
