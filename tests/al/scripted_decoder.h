#ifndef QEL_TESTS_AL_SCRIPTED_DECODER_H
#define QEL_TESTS_AL_SCRIPTED_DECODER_H

#include "al/except.h"
#include "al/sound_decoder.h"
#include "io/base.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace QelTest {

// A decoder of `total` bytes whose byte n is n mod 251, handed out at most `piece` bytes a
// read. The end flag is set by the read that returns 0, or with `end_with_data` by the read
// that hands out the last byte. Read number `failing_read` (from 1) throws an ogg_error.
class ScriptedDecoder : public Qel::AL::SoundDecoder {
public:
  ScriptedDecoder(std::uint32_t frequency, Qel::AL::Format format, std::uint32_t total) : total(total) {
    this->frequency = frequency;
    this->format = format;
  }

  void seek(std::uint32_t position) override {
    at = std::min(position, total);
    seeks.push_back(position);
  }

  std::uint32_t read(char *destination, std::uint32_t size) override {
    ++reads;
    if (reads == failing_read)
      throw Qel::AL::ogg_error("ov_read", -3);
    const std::uint32_t count = std::min({size, piece, total - at});
    for (std::uint32_t i = 0; i < count; ++i)
      destination[i] = static_cast<char>((at + i) % 251);
    at += count;
    if (!count || (end_with_data && at == total))
      end = true;
    return count;
  }

  void set_end(bool value) { end = value; }

  std::uint32_t total;
  std::uint32_t at = 0;
  std::uint32_t piece = 10000;
  bool end_with_data = false;
  unsigned reads = 0;
  unsigned failing_read = 0;
  std::vector<std::uint32_t> seeks;
};

}  // namespace QelTest

#endif
