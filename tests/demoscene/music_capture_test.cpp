// The demo's music as it is heard: a real-time run captured through OpenAL's wave-file
// output, compared with the reference decoders' output of the same file.
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

const std::string sounds = std::string(QEL_BINARY_DIR) + "/tests/fixtures/sounds";
constexpr int rate = 44100;
// 10 ms: the envelope's step and the shortest dropout.
constexpr int block = 441;

// The left channel of interleaved 16-bit little-endian stereo.
std::vector<float> left_channel(const char *bytes, std::size_t size) {
  std::vector<float> out(size / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::int16_t sample;
    std::memcpy(&sample, bytes + 4 * i, 2);
    out[i] = sample;
  }
  return out;
}

std::uint32_t le32(const std::string &bytes, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The samples of a RIFF WAVE file's data chunk.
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

// Mean magnitude of every 10 ms block.
std::vector<double> envelope(const std::vector<float> &samples, std::size_t from, std::size_t blocks) {
  std::vector<double> out(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    double sum = 0;
    for (int i = 0; i < block; ++i)
      sum += std::fabs(samples[from + b * block + i]);
    out[b] = sum / block;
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

// Where the track starts in the capture: first the 10 ms block that best matches the
// envelopes, then the frame that best matches the samples around it.
std::size_t align(const std::vector<float> &capture, const std::vector<float> &track) {
  const std::size_t blocks = track.size() / block;
  const std::vector<double> reference = envelope(track, 0, blocks);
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
  const std::size_t window = rate / 2;
  std::size_t best_frame = best_block * block;
  double best_sum = -1e300;
  const std::size_t first = best_block * block >= block ? best_block * block - block : 0;
  for (std::size_t start = first; start <= best_block * block + block && start + window <= capture.size(); ++start) {
    double sum = 0;
    for (std::size_t i = 0; i < window; ++i)
      sum += static_cast<double>(capture[start + i]) * track[i];
    if (sum > best_sum) {
      best_sum = sum;
      best_frame = start;
    }
  }
  return best_frame;
}

// The frequency of the strongest bin of a 16384-point spectrum of the samples from there.
double dominant_frequency(const std::vector<float> &samples, std::size_t from) {
  constexpr std::size_t n = 16384;
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = samples[from + i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(x[i], x[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
    for (std::size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
        const std::complex<double> u = x[i + k], v = x[i + k + length / 2] * w;
        x[i + k] = u + v;
        x[i + k + length / 2] = u - v;
      }
    }
  }
  std::size_t peak = 1;
  for (std::size_t k = 1; k < n / 2; ++k)
    if (std::abs(x[k]) > std::abs(x[peak]))
      peak = k;
  return static_cast<double>(peak) * rate / n;
}

// The longest run of near-silent frames of the capture within the track's span.
std::size_t longest_silence(const std::vector<float> &capture, std::size_t from, std::size_t frames) {
  std::size_t run = 0, longest = 0;
  for (std::size_t i = from; i < from + frames; ++i) {
    run = std::fabs(capture[i]) <= 16 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

struct CaptureCase {
  const char *music;
  const char *reference;  // the reference decoder's output
};
const CaptureCase capture_cases[] = {
    {"track.ogg", "track.ogg.raw"},  // oggdec -R
    {"track.mp3", "track.mp3.raw"},  // sox through libmad
};

TEST(DemoMusicCapture, SoundsLikeTheTrackWithoutDropouts) {
  for (const CaptureCase &c : capture_cases) {
    SCOPED_TRACE(c.music);
    QelTest::ScratchDir scratch;
    const std::string wave = scratch / "capture.wav";
    QelTest::write_bytes(scratch / "alsoft.conf", "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                                                  "sample-type = int16\n[wave]\nfile = " + wave + "\n");
    QelTest::ProgramRun run;
    run.program = QelTest::test_program("play_music_main");
    // The track lasts 10 s; the rest covers the start of the device.
    run.args = {run.program, sounds, c.music, "10.5"};
    run.env = QelTest::environment_with("ALSOFT_DRIVERS", "wave");
    run.env.push_back("ALSOFT_CONF=" + scratch / "alsoft.conf");
    const QelTest::ProgramResult result = QelTest::run_program(run);
    ASSERT_EQ(result.exit_code, 0) << result.err;

    const std::vector<float> capture = wave_left(QelTest::read_bytes(wave));
    const std::string raw = QelTest::read_bytes(sounds + "/" + c.reference);
    const std::vector<float> track = left_channel(raw.data(), raw.size());
    ASSERT_GE(capture.size(), track.size());

    const std::size_t start = align(capture, track);
    // The whole track made it into the capture.
    const std::size_t blocks = track.size() / block;
    ASSERT_LE(start + blocks * block, capture.size());
    EXPECT_GE(correlation(envelope(capture, start, blocks), envelope(track, 0, blocks)), 0.98);

    for (std::size_t window = 0; window < 2 * track.size() / rate; ++window) {
      const std::size_t from = window * rate / 2 + 2000;
      EXPECT_NEAR(dominant_frequency(capture, start + from), dominant_frequency(track, from), 3.0)
          << "window at " << window * 0.5 << " s";
    }
    EXPECT_LT(longest_silence(capture, start, blocks * block), static_cast<std::size_t>(block));
  }
}

}  // namespace
