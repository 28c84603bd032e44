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
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint32_t size = le32(file, at + 4);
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
  return ab / std::sqrt(aa * bb);
}

std::size_t align(const std::vector<float> &capture, const std::vector<float> &segment) {
  const std::size_t block = envelope_block;
  const std::size_t blocks = segment.size() / block;
  const std::vector<double> reference = envelope(segment, 0, blocks);
  const std::vector<double> heard = envelope(capture, 0, capture.size() / block);
  std::size_t best_block = 0;
  double best = -2;
  for (std::size_t b = 0; b + blocks <= heard.size(); ++b) {
    const double c = correlation(std::vector<double>(heard.begin() + b, heard.begin() + b + blocks), reference);
    if (c > best) {
      best = c;
      best_block = b;
    }
  }
  const std::size_t window = wave_rate / 2;
  std::size_t best_sample = best_block * block;
  double best_sum = -1e300;
  const std::size_t first = best_block >= 1 ? (best_block - 1) * block : 0;
  for (std::size_t start = first; start <= (best_block + 1) * block && start + window <= capture.size(); ++start) {
    double sum = 0;
    for (std::size_t i = 0; i < window; ++i)
      sum += static_cast<double>(capture[start + i]) * segment[i];
    if (sum > best_sum) {
      best_sum = sum;
      best_sample = start;
    }
  }
  return best_sample;
}

std::size_t longest_silence(const std::vector<float> &capture, std::size_t from, std::size_t to) {
  std::size_t run = 0, longest = 0;
  for (std::size_t i = from; i < to; ++i) {
    run = std::fabs(capture[i]) <= 16 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace QelTest
