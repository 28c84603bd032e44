// The production's music as it is heard: a real-time run of a 32-beat timeline over the
// production's files, captured through OpenAL Soft's wave output (44100 Hz, stereo, int16)
// and compared with the reference decoders' output of the same file.
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"
#include "tests/support/wave_capture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace production_audio_test {

namespace {

const std::string run_dir = QelTest::binary_dir() + "/run";
constexpr int rate = QelTest::wave_rate;
constexpr int block = QelTest::envelope_block;
using QelTest::correlation;
using QelTest::envelope;
using QelTest::left_channel;
using QelTest::longest_silence;
using QelTest::wave_left;
constexpr double seconds_per_beat = 60.0 / 125;
constexpr int beats = 36;
// The music starts in the first frame, before the pipeline is built and its shaders
// compiled: under the sanitizers, on a busy machine, that frame or a later one can take
// longer than the second of music queued, and the track goes on late by the gap. So the
// part of the track compared is the longest stretch free of such frames, from half a
// second after one to the frame before the next, and ending 15 s in or where the
// program's end cut the late music.
constexpr double compared_end = 15.0;
constexpr double draining_frame = 0.75;
constexpr double shortest_compared = 7.0;

struct Stretch {
  double from, to;
};

Stretch longest_steady_stretch(const std::vector<double> &frame_beats) {
  Stretch longest{0, 0};
  double from = frame_beats[1] * seconds_per_beat + 0.5;
  const auto close = [&](double to) {
    to = std::min(to, compared_end);
    if (to - from > longest.to - longest.from)
      longest = {from, to};
  };
  for (std::size_t i = 2; i < frame_beats.size(); ++i)
    if ((frame_beats[i] - frame_beats[i - 1]) * seconds_per_beat >= draining_frame) {
      close(frame_beats[i - 1] * seconds_per_beat);
      from = frame_beats[i] * seconds_per_beat + 0.5;
    }
  close(compared_end);
  return longest;
}

// Where the segment lies in the capture, to the sample.
std::size_t align(const std::vector<float> &capture, const std::vector<float> &segment) {
  const std::size_t best_sample = QelTest::align(capture, segment);
  // The clicks repeat every beat and a bar holds one pitch, so the envelope may settle a
  // few beats off: the samples over four seconds, across a bar line, decide.
  const auto beat_samples = static_cast<std::ptrdiff_t>(seconds_per_beat * rate);
  const std::size_t span = std::min<std::size_t>(segment.size(), 4 * rate);
  std::size_t best_shifted = best_sample;
  double best_product = -1e300;
  for (std::ptrdiff_t k = -8; k <= 8; ++k) {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(best_sample) + k * beat_samples;
    if (start < 0 || static_cast<std::size_t>(start) + span > capture.size())
      continue;
    double sum = 0;
    for (std::size_t i = 0; i < span; ++i)
      sum += static_cast<double>(capture[static_cast<std::size_t>(start) + i]) * segment[i];
    if (sum > best_product) {
      best_product = sum;
      best_shifted = static_cast<std::size_t>(start);
    }
  }
  return best_shifted;
}

double goertzel_power(const std::vector<float> &samples, std::size_t from, std::size_t n, double frequency) {
  const double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
  double s1 = 0, s2 = 0;
  for (std::size_t i = from; i < from + n; ++i) {
    const double s0 = samples[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// The strongest semitone, MIDI 55 to 84, in the 4096 samples around `middle`.
int dominant_note(const std::vector<float> &samples, std::size_t middle) {
  int best = 0;
  double best_power = -1;
  for (int note = 55; note <= 84; ++note) {
    const double power = goertzel_power(samples, middle - 2048, 4096, 440 * std::pow(2.0, (note - 69) / 12.0));
    if (power > best_power) {
      best_power = power;
      best = note;
    }
  }
  return best;
}

std::vector<int> music_table() {
  std::istringstream in(QelTest::read_bytes(QelTest::source_dir() + "/tools/music-bars.txt"));
  std::vector<int> table;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#')
      table.push_back(std::stoi(line));
  return table;
}

// The title's first 36 beats with the given music.
std::string test_timeline(const std::string &music) {
  return "bpm 125;\nmusic \"" + music +
         "\";\n"
         "instant 0 { use_stage { stage \"main_stage\"; view \"window\"; }; };\n"
         "instant 0 { set_camera { stage \"main_stage\"; camera \"stage.camera\"; }; };\n"
         "segment 0 36 { light_color { light \"main_stage.light\"; color 1 1 1; }; };\n";
}

// BUILD/run/data of a scratch build: the production's data but for the timeline.
void make_run_directory(const QelTest::ScratchDir &build, const std::string &timeline) {
  QelTest::make_directory(build / "run");
  QelTest::make_directory(build / "run/data");
  DIR *data = opendir((run_dir + "/data").c_str());
  ASSERT_NE(data, nullptr);
  while (const dirent *entry = readdir(data)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "halvorin.demo")
      QelTest::make_symbolic_link(run_dir + "/data/" + name, build / ("run/data/" + name));
  }
  closedir(data);
  QelTest::write_bytes(build / "run/data/halvorin.demo", timeline);
}

struct AudioCase {
  const char *music;
  const char *decode;  // the reference decoder writing raw 16-bit stereo, %s the file
};
const AudioCase audio_cases[] = {
    {"halvorin.ogg", "oggdec --quiet --raw --output - '%s'"},
    {"halvorin.mp3", "lame --quiet --decode -t '%s' -"},
};

std::vector<float> decoded_track(const AudioCase &c) {
  std::string command = c.decode;
  command.replace(command.find("%s"), 2, run_dir + "/data/exported/" + c.music);
  const std::string raw = QelTest::shell_output(command);
  return left_channel(raw.data(), raw.size());
}

class ProductionAudio : public testing::TestWithParam<AudioCase> {};

// A capture is the track after the silence of start-up: wherever that silence ends, within
// a block or across its line, the segment is found to the sample.
TEST_P(ProductionAudio, FindsTheSegmentAfterAnyStartUpSilence) {
  const std::vector<float> track = decoded_track(GetParam());
  const auto first = static_cast<std::size_t>(1.063 * rate), last = static_cast<std::size_t>(compared_end * rate);
  ASSERT_GE(track.size(), last + 2 * rate);
  const std::vector<float> segment(track.begin() + static_cast<std::ptrdiff_t>(first),
                                   track.begin() + static_cast<std::ptrdiff_t>(last));
  for (const std::size_t silence : {std::size_t{0}, std::size_t{22050}, std::size_t{155000}, std::size_t{155197}}) {
    std::vector<float> capture(silence, 0.0f);
    capture.insert(capture.end(), track.begin(), track.begin() + static_cast<std::ptrdiff_t>(last + 2 * rate));
    EXPECT_EQ(align(capture, segment), silence + first) << silence << " samples of silence";
  }
}

TEST_P(ProductionAudio, SoundsLikeTheTrackInTuneWithoutDropouts) {
  const AudioCase &c = GetParam();
  QelTest::ScratchDir build;
  make_run_directory(build, test_timeline(c.music));
  const std::string wave = build / "capture.wav";
  QelTest::write_bytes(build / "alsoft.conf", "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                                              "sample-type = int16\n[wave]\nfile = " + wave + "\n");
  QelTest::ProgramRun run;
  run.program = QelTest::source_dir() + "/tools/run-production";
  run.args = {run.program, "-p", QelTest::test_program("capture_app"), build.str(), "--windowed=320x180"};
  run.env = QelTest::environment_with({{"ALSOFT_DRIVERS", "wave"},
                                       {"ALSOFT_CONF", build / "alsoft.conf"},
                                       {"QEL_CAPTURE_LOG", build / "frames"},
                                       {"MESA_SHADER_CACHE_DISABLE", "true"}});
  const QelTest::ProgramResult result = QelTest::run_program(run);
  ASSERT_EQ(result.exit_code, 0) << result.err;

  std::istringstream log(QelTest::read_bytes(build / "frames"));
  std::vector<double> frame_beats;
  for (std::string word; log >> word;)
    if (word == "frame") {
      double beat = 0;
      log >> beat;
      frame_beats.push_back(beat);
    }
  ASSERT_GE(frame_beats.size(), 2u);
  const double second_frame = frame_beats[1] * seconds_per_beat;
  const Stretch stretch = longest_steady_stretch(frame_beats);
  ASSERT_GE(stretch.to - stretch.from, shortest_compared)
      << "no " << shortest_compared << " s of the track free of frames of " << draining_frame << " s or more";

  const std::vector<float> track = decoded_track(c);
  const std::vector<float> capture = wave_left(QelTest::read_bytes(wave));
  const double from = stretch.from;
  const auto first = static_cast<std::size_t>(from * rate);
  ASSERT_GE(track.size(), static_cast<std::size_t>(stretch.to * rate));
  const auto probe_from = track.begin() + static_cast<std::ptrdiff_t>(first);
  const std::vector<float> probe(probe_from, probe_from + static_cast<std::ptrdiff_t>(shortest_compared * rate));
  const std::size_t start = align(capture, probe);
  // The program's end cuts the music short by as much as it is late.
  const double to = std::min(stretch.to, from + static_cast<double>(capture.size() - start) / rate - 0.5);
  ASSERT_GE(to - from, shortest_compared) << "the capture holds " << capture.size() << " samples, the track from "
                                          << from << " s is found at sample " << start;
  const std::vector<float> segment(track.begin() + static_cast<std::ptrdiff_t>(first),
                                   track.begin() + static_cast<std::ptrdiff_t>(to * rate));

  const std::size_t blocks = segment.size() / block;
  const double envelope_match = correlation(envelope(capture, start, blocks), envelope(segment, 0, blocks));
  EXPECT_GE(envelope_match, 0.98) << "the segment found at sample " << start << " of " << capture.size();
  const std::vector<int> table = music_table();
  int bars_judged = 0;
  for (int bar = 0; bar < beats / 4; ++bar) {
    const double middle = (bar + 0.5) * 4 * seconds_per_beat;
    if (middle - 0.05 < from || middle + 0.05 > to)
      continue;
    ++bars_judged;
    const auto at = start + static_cast<std::size_t>((middle - from) * rate);
    EXPECT_EQ(dominant_note(capture, at), table[static_cast<std::size_t>(bar) % table.size()]) << "bar " << bar;
  }
  EXPECT_GE(bars_judged, 3);
  const std::size_t silence = longest_silence(capture, start, start + segment.size());
  EXPECT_LT(silence, static_cast<std::size_t>(block));
  std::printf("%s: from %.2f s to %.2f s of the track, envelope correlation %.4f, %d bars in tune, longest "
              "silence %zu samples; first frame %.3f s\n",
              c.music, from, to, envelope_match, bars_judged, silence, second_frame);
}

INSTANTIATE_TEST_SUITE_P(Music, ProductionAudio, testing::ValuesIn(audio_cases));

}  // namespace

}  // namespace production_audio_test
}  // namespace
