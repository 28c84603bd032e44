/*
 * Helpers for the sound tests: fixture paths in the build tree, reading a decoder to its end,
 * turning bytes into 16-bit samples, and lining a decoded signal up with a reference. best_lag
 * finds the lag by cross-correlation. compare_at_lag then measures the largest per-sample
 * difference over the overlap at that lag, using for_overlap to pair frames.
 */
#include "tests/al/sound_helpers.h"

#include "tests/support/project_paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace QelTest {

std::string sound_fixture(const std::string &name) { return QelTest::binary_dir() + "/tests/fixtures/sounds/" + name; }

std::string decode_rest(Qel::AL::SoundDecoder &decoder, std::uint32_t piece) {
  std::string out;
  std::string buffer(piece, '\0');
  // Stops at the first read that returns 0 and appends only the bytes each read returned.
  while (std::uint32_t got = decoder.read(buffer.data(), piece))
    out.append(buffer, 0, got);
  return out;
}

std::vector<std::int16_t> pcm16(const std::string &bytes) {
  // An odd trailing byte is dropped. Each pair is low byte then high byte, so the bytes 0x34 and
  // 0x12 give 0x1234.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return samples;
}

namespace {

// Sample i of the first channel of ours against sample i - lag of the reference.
template <typename F>
void for_overlap(std::size_t ours_frames, std::size_t ref_frames, int lag, F f) {
  // Starting at max(lag, 0) keeps i - lag from going negative. For example, lag 3 pairs our frame
  // 3 with reference frame 0.
  for (std::size_t i = std::max(lag, 0); i < ours_frames && static_cast<long>(i) - lag < static_cast<long>(ref_frames); ++i)
    f(i, static_cast<std::size_t>(static_cast<long>(i) - lag));
}

}  // namespace

int best_lag(const std::vector<std::int16_t> &ours, const std::vector<std::int16_t> &reference,
             unsigned channels, int max_lag) {
  // A window from the middle of the reference is enough to place a whole tone.
  const std::size_t ref_frames = reference.size() / channels;
  // The window is 4096 frames or half the reference, whichever is smaller, and it is centred. For
  // example, 10000 frames give window 4096 and start 2952.
  const std::size_t window = std::min<std::size_t>(4096, ref_frames / 2);
  const std::size_t start = (ref_frames - window) / 2;
  int best = 0;
  double best_sum = -1e300;
  for (int lag = -max_lag; lag <= max_lag; ++lag) {
    double sum = 0;
    for (std::size_t j = start; j < start + window; ++j) {
      // Pairs reference frame j with our frame j + lag and skips frames that fall outside ours.
      const long i = static_cast<long>(j) + lag;
      if (i >= 0 && static_cast<std::size_t>(i) < ours.size() / channels)
        sum += static_cast<double>(ours[i * channels]) * reference[j * channels];
    }
    // The strict comparison keeps the most negative lag among ties. best_sum starts below any
    // reachable sum.
    if (sum > best_sum) {
      best_sum = sum;
      best = lag;
    }
  }
  return best;
}

Overlap compare_at_lag(const std::vector<std::int16_t> &ours, const std::vector<std::int16_t> &reference,
                       unsigned channels, int lag) {
  Overlap result;
  // The difference is taken after promotion to int, so it cannot overflow int16. With no overlap,
  // frames stays 0.
  for_overlap(ours.size() / channels, reference.size() / channels, lag, [&](std::size_t i, std::size_t j) {
    ++result.frames;
    for (unsigned c = 0; c < channels; ++c)
      result.max_difference = std::max(result.max_difference, std::abs(ours[i * channels + c] - reference[j * channels + c]));
  });
  return result;
}

}  // namespace QelTest
