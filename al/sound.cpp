#include "al/sound.h"

#include "al/sound_decoder.h"
#include "core/refptr.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Qel::AL {

namespace {

// First capacity when the decoder cannot tell its size; a whole number of units in every format.
constexpr std::uint32_t initial_capacity = 65536;

}  // namespace

Sound::~Sound() = default;

void Sound::load_decoder(SoundDecoder &decoder) {
  data.reset();
  size = 0;
  format = decoder.get_format();
  frequency = decoder.get_frequency();

  // A decoder that knows its size fills exactly that; one that does not (MP3) gets a
  // growing array, so that its sound is not cut short.
  const bool known = decoder.get_size() != 0;
  const std::uint32_t unit = get_unit_size(format);
  std::uint32_t capacity = known ? decoder.get_size() : initial_capacity;
  std::unique_ptr<char[]> array(new char[capacity]);
  std::uint32_t filled = 0;
  for (;;) {
    if (capacity - filled < unit) {
      if (known || capacity == std::numeric_limits<std::uint32_t>::max())
        break;
      const std::uint32_t grown = capacity > std::numeric_limits<std::uint32_t>::max() / 2
                                      ? std::numeric_limits<std::uint32_t>::max()
                                      : capacity * 2;
      std::unique_ptr<char[]> larger(new char[grown]);
      std::memcpy(larger.get(), array.get(), filled);
      array = std::move(larger);
      capacity = grown;
    }
    const std::uint32_t got = decoder.read(array.get() + filled, capacity - filled);
    if (got == 0)
      break;
    filled += got;
  }
  data = std::move(array);
  size = filled;
}

void Sound::load_file(const std::string &name) {
  data.reset();
  size = 0;
  RefPtr<SoundDecoder> decoder(SoundDecoder::open_file(name));
  load_decoder(*decoder);
}

void Sound::load_io(IO::Seekable &stream, const std::string &name) {
  data.reset();
  size = 0;
  RefPtr<SoundDecoder> decoder(SoundDecoder::open_io(stream, name));
  load_decoder(*decoder);
}

}  // namespace Qel::AL
