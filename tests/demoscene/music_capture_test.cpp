// The demo's music as it is heard: a real-time run captured through OpenAL's wave-file
// output, compared with the reference decoders' output of the same file.
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"
#include "tests/support/wave_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {
namespace music_capture_test {

namespace {

// The decoded fixture sounds live in the build tree. rate and block come from the wave-capture
// helpers and are used for both the capture and the track.
const std::string sounds = QelTest::binary_dir() + "/tests/fixtures/sounds";
constexpr int rate = QelTest::wave_rate;
constexpr int block = QelTest::envelope_block;
using QelTest::align;
using QelTest::correlation;
using QelTest::envelope;
using QelTest::left_channel;
using QelTest::longest_silence;
using QelTest::wave_left;

// The frequency of the strongest bin of a 16384-point spectrum of the samples from there.
double dominant_frequency(const std::vector<float> &samples, std::size_t from) {
  // Multiplies 16384 samples from `from` by a Hann window, then runs an in-place radix-2 FFT. The
  // caller must leave 16384 samples after `from`, since nothing checks it. The search starts at
  // bin 1, skipping the DC term, and stops below n/2. A bin is rate/16384 Hz wide.
  constexpr std::size_t n = 16384;
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = samples[from + i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
  // Bit-reversal reordering: j carries i's bits reversed, updated by a reversed increment, and
  // each pair is swapped once, when i < j.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(x[i], x[j]);
  }
  // Butterfly passes for spans 2, 4, … n, with w stepping through the span's twiddle factors.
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

struct CaptureCase {
  const char *music;
  const char *reference;  // the reference decoder's output
};
const CaptureCase capture_cases[] = {
    {"track.ogg", "track.ogg.raw"},  // oggdec -R
    {"track.mp3", "track.mp3.raw"},  // sox through libmad
};

// For each track, OpenAL's wave driver is set up to write 16-bit stereo at 44100 Hz into
// capture.wav while play_music_main plays the file in real time.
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

    // align gives where the track begins in the capture. From there, the capture's block envelope
    // must correlate at least 0.98 with the reference's.
    const std::size_t start = align(capture, track);
    // The whole track made it into the capture.
    const std::size_t blocks = track.size() / block;
    ASSERT_LE(start + blocks * block, capture.size());
    EXPECT_GE(correlation(envelope(capture, start, blocks), envelope(track, 0, blocks)), 0.98);

    // Checks one window every half second, each starting 2000 samples into its half-second. The
    // strongest frequencies must agree within 3 Hz, so a 10-second track gives 20 windows.
    for (std::size_t window = 0; window < 2 * track.size() / rate; ++window) {
      const std::size_t from = window * rate / 2 + 2000;
      EXPECT_NEAR(dominant_frequency(capture, start + from), dominant_frequency(track, from), 3.0)
          << "window at " << window * 0.5 << " s";
    }
    // A run of silence shorter than one envelope block means no buffer was dropped during
    // playback.
    EXPECT_LT(longest_silence(capture, start, start + blocks * block), static_cast<std::size_t>(block));
  }
}

}  // namespace

}  // namespace music_capture_test
}  // namespace
