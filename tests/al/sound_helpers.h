#ifndef QEL_TESTS_AL_SOUND_HELPERS_H
#define QEL_TESTS_AL_SOUND_HELPERS_H

#include "al/sound_decoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QelTest {

// A file written by tests/fixtures/make-sounds.py into the build tree.
std::string sound_fixture(const std::string &name);

// Reads the decoder to its end in pieces of that many bytes.
std::string decode_rest(Qel::AL::SoundDecoder &decoder, std::uint32_t piece = 4096);

// 16-bit little-endian samples.
std::vector<std::int16_t> pcm16(const std::string &bytes);

// How many sample frames `ours` runs behind `reference` (negative: ahead), found as the lag of
// the highest cross-correlation of their first channels within ±max_lag frames.
int best_lag(const std::vector<std::int16_t> &ours, const std::vector<std::int16_t> &reference,
             unsigned channels, int max_lag);

// Compares the overlap of the two at that lag sample by sample; the count of sample frames
// compared, and the largest difference seen.
struct Overlap {
  std::size_t frames = 0;
  int max_difference = 0;
};
Overlap compare_at_lag(const std::vector<std::int16_t> &ours, const std::vector<std::int16_t> &reference,
                       unsigned channels, int lag);

}  // namespace QelTest

#endif
