/*
 * Decodes the left channel of a wave capture and finds where a reference segment starts in it.
 * align first correlates 10 ms envelopes at every block offset and keeps the best local peaks. It
 * then compares raw samples near each peak over up to two seconds. longest_silence measures
 * dropouts in a range of samples.
 */
#include "tests/support/wave_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace QelTest {

namespace {

std::uint32_t le32(const std::string &bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

}  // namespace

std::vector<float> left_channel(const char *bytes, std::size_t size) {
  // A stereo frame is four bytes with left first, so a partial frame is dropped; 10 bytes give 2
  // samples.
  std::vector<float> out(size / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::int16_t sample;
    std::memcpy(&sample, bytes + 4 * i, 2);
    out[i] = sample;
  }
  return out;
}

std::vector<float> wave_left(const std::string &file) {
  if (file.size() < 12 || file.compare(0, 4, "RIFF") || file.compare(8, 4, "WAVE"))
    throw std::runtime_error("not a wave file");
  // Chunks start at byte 12 with an id and a size; odd sizes are padded, so a 25-byte chunk at 12
  // puts the next one at 12+8+25+1=46.
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t size = le32(file, at + 4);
    // A data chunk whose size runs past the end of the file is clipped to the bytes present.
    if (!file.compare(at, 4, "data"))
      return left_channel(file.data() + at + 8, std::min<std::size_t>(size, file.size() - at - 8));
    at += 8 + size + (size & 1);
  }
  throw std::runtime_error("no data chunk");
}

std::vector<double> envelope(const std::vector<float> &samples, std::size_t from, std::size_t blocks) {
  std::vector<double> out(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    double sum = 0;
    // The caller must ensure that from+blocks*441 samples exist; no bounds are checked here.
    for (int i = 0; i < envelope_block; ++i)
      sum += std::fabs(samples[from + b * envelope_block + i]);
    out[b] = sum / envelope_block;
  }
  return out;
}

double correlation(const std::vector<double> &a, const std::vector<double> &b) {
  const double n = static_cast<double>(a.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i] / n;
    mb += b[i] / n;
  }
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  // Pearson correlation from -1 to 1; b must be at least as long as a.
  return ab / std::sqrt(aa * bb);
}

std::size_t align(const std::vector<float> &capture, const std::vector<float> &segment) {
  const std::size_t block = envelope_block;
  const std::size_t blocks = segment.size() / block;
  const std::vector<double> reference = envelope(segment, 0, blocks);
  // If the capture has fewer whole blocks than the segment, the result is 0.
  const std::vector<double> heard = envelope(capture, 0, capture.size() / block);
  if (heard.size() < blocks)
    return 0;
  std::vector<double> score(heard.size() - blocks + 1);
  for (std::size_t b = 0; b < score.size(); ++b)
    score[b] = correlation(std::vector<double>(heard.begin() + b, heard.begin() + b + blocks), reference);
  // Blocks cut clicks at other phases in the capture than in the segment, which can lift a
  // block a bar away above the true one: the samples decide among the best peaks.
  std::vector<std::size_t> peaks;
  // A plateau makes each of its points a peak, and an end counts when it is not below its single
  // neighbour.
  for (std::size_t b = 0; b < score.size(); ++b)
    if ((b == 0 || score[b] >= score[b - 1]) && (b + 1 == score.size() || score[b] >= score[b + 1]))
      peaks.push_back(b);
  constexpr std::size_t candidates = 8;
  std::partial_sort(peaks.begin(), peaks.begin() + std::min(candidates, peaks.size()), peaks.end(),
                    [&](std::size_t a, std::size_t b) { return score[a] > score[b]; });
  peaks.resize(std::min(candidates, peaks.size()));

  // Two seconds hold a bar line: a shift by whole periods of one held note, which half a
  // second of it cannot tell from no shift, does not fit the next note as well.
  const std::size_t window = std::min<std::size_t>(2 * wave_rate, segment.size());
  // Prefix sums of squared samples give any window's energy with one subtraction.
  std::vector<double> energy_before(capture.size() + 1, 0.0);
  for (std::size_t i = 0; i < capture.size(); ++i)
    energy_before[i + 1] = energy_before[i] + static_cast<double>(capture[i]) * capture[i];
  std::size_t best_sample = peaks.empty() ? 0 : peaks[0] * block;
  double best_match = -2;
  // Each peak is refined sample by sample from one block before it to one block after; peak 10
  // tries starts 3969 to 4851. Starts whose window would pass the end are skipped.
  for (const std::size_t peak : peaks)
    for (std::size_t start = peak >= 1 ? (peak - 1) * block : 0;
         start <= (peak + 1) * block && start + window <= capture.size(); ++start) {
      const float *heard_from = capture.data() + start;
      double product = 0;
      for (std::size_t i = 0; i < window; ++i)
        product += static_cast<double>(heard_from[i]) * segment.data()[i];
      const double energy = energy_before[start + window] - energy_before[start];
      // The segment's energy is the same for every start, so it is left out; a silent window
      // scores -1.
      if (const double match = energy > 0 ? product / std::sqrt(energy) : -1.0; match > best_match) {
        best_match = match;
        best_sample = start;
      }
    }
  return best_sample;
}

std::size_t longest_silence(const std::vector<float> &capture, std::size_t from, std::size_t to) {
  std::size_t run = 0, longest = 0;
  for (std::size_t i = from; i < to; ++i) {
    // Near-silent means a magnitude of at most 16 on the 16-bit scale.
    run = std::fabs(capture[i]) <= 16 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace QelTest
