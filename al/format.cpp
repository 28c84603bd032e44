/*
 * Maps between sample size, channel count and the four OpenAL formats, and rejects anything
 * outside them.
 */
#include "al/format.h"

#include <stdexcept>

namespace Qel::AL {

Format create_format(unsigned sample_size, unsigned channels) {
  // For example, sample size 2 with 2 channels gives MONO8 + 1 × 2 + 1, which is STEREO16.
  if (sample_size < 1 || sample_size > 2 || channels < 1 || channels > 2)
    throw std::invalid_argument("create_format");
  // The four values go mono before stereo, 8-bit before 16-bit.
  return static_cast<Format>(MONO8 + (channels - 1) * 2 + (sample_size - 1));
}

unsigned get_sample_size(Format format) {
  switch (format) {
  case MONO8:
  case STEREO8: return 1;
  case MONO16:
  case STEREO16: return 2;
  }
  // Reached only by a value cast from outside the enumeration.
  throw std::invalid_argument("get_sample_size");
}

unsigned get_n_channels(Format format) {
  switch (format) {
  case MONO8:
  case MONO16: return 1;
  case STEREO8:
  case STEREO16: return 2;
  }
  throw std::invalid_argument("get_n_channels");
}

unsigned get_unit_size(Format format) {
  const unsigned sample_size = get_sample_size(format);
  // STEREO16, for instance, gives 2 × 2 = 4 bytes per sample frame.
  return sample_size * get_n_channels(format);
}

}  // namespace Qel::AL
