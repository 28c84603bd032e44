#ifndef QEL_TESTS_SUPPORT_WAVE_CAPTURE_H
#define QEL_TESTS_SUPPORT_WAVE_CAPTURE_H

// Reading and lining up what OpenAL's wave output recorded: 16-bit stereo at 44100 Hz,
// compared with a decoder's output by 10 ms envelopes and by samples.

#include <cstddef>
#include <string>
#include <vector>

namespace QelTest {

constexpr int wave_rate = 44100;
// 10 ms: the envelope's step and the shortest dropout.
constexpr int envelope_block = 441;

// The left channel of a RIFF WAVE file's data chunk (16-bit little-endian stereo);
// std::runtime_error for a file that is no wave or has no data.
std::vector<float> wave_left(const std::string &file);
// The left channel of interleaved 16-bit little-endian stereo.
std::vector<float> left_channel(const char *bytes, std::size_t size);
// Mean magnitude of every 10 ms block.
std::vector<double> envelope(const std::vector<float> &samples, std::size_t from, std::size_t blocks);
double correlation(const std::vector<double> &a, const std::vector<double> &b);
// Where the segment lies in the capture: among the 10 ms blocks whose envelopes best match
// the segment's, the sample whose two seconds best match the segment's first, by
// normalised correlation.
std::size_t align(const std::vector<float> &capture, const std::vector<float> &segment);
// The longest run of near-silent samples from `from` to `to`.
std::size_t longest_silence(const std::vector<float> &capture, std::size_t from, std::size_t to);

}  // namespace QelTest

#endif
