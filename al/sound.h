#ifndef QEL_AL_SOUND_H
#define QEL_AL_SOUND_H

#include "al/format.h"
#include "core/noncopyable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel::IO {
class Seekable;
}

namespace Qel::AL {

class SoundDecoder;

// A whole sound decoded into memory. A load that fails leaves the sound empty; its old
// data is gone either way.
class Sound : private NonCopyable {
public:
  Sound() = default;
  ~Sound();

  // Decodes from the decoder's position to its end.
  void load_decoder(SoundDecoder &decoder);
  void load_file(const std::string &name);
  // The stream stays with the caller; its name is for the decoder's errors.
  void load_io(IO::Seekable &stream, const std::string &name);

  Format get_format() const { return format; }
  std::uint32_t get_frequency() const { return frequency; }
  std::uint32_t get_size() const { return size; }
  const char *get_data() const { return data.get(); }

private:
  Format format = MONO8;
  std::uint32_t frequency = 0;
  std::uint32_t size = 0;
  std::unique_ptr<char[]> data;
};

}  // namespace Qel::AL

#endif
