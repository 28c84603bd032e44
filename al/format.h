#ifndef QEL_AL_FORMAT_H
#define QEL_AL_FORMAT_H

#include <cstdint>

namespace Qel::AL {

// A sample format, held as its OpenAL value. 16-bit samples are signed, 8-bit ones
// unsigned; stereo samples interleave left and right. A "unit" is one sample frame:
// one sample of every channel.
enum Format : std::uint32_t {
  MONO8 = 0x1100,
  MONO16 = 0x1101,
  STEREO8 = 0x1102,
  STEREO16 = 0x1103,
};

// The format of that sample size in bytes (1 or 2) and channel count (1 or 2);
// std::invalid_argument "create_format" for any other pair.
Format create_format(unsigned sample_size, unsigned channels);
// Each throws std::invalid_argument with its own name for a value outside the four formats.
unsigned get_sample_size(Format format);
unsigned get_n_channels(Format format);
// Bytes per sample frame; the sample size is asked first, so its error comes first.
unsigned get_unit_size(Format format);

}  // namespace Qel::AL

#endif
