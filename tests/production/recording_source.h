#ifndef QEL_TESTS_PRODUCTION_RECORDING_SOURCE_H
#define QEL_TESTS_PRODUCTION_RECORDING_SOURCE_H

#include "production/screen_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QelTest {

// A content source that logs each hook call as "<name> <layer>" and writes its own value
// into the cells it is given: characters and colours `value`, phases `phase`, positions
// (value, value, value). Cells before `first` are left alone.
class RecordingSource : public ScreenState::ContentSource {
public:
  RecordingSource(std::string name, std::uint32_t layers, std::vector<std::string> &log)
      : name(std::move(name)), layers(layers), log(log) {}

  std::uint32_t get_layers() const override { return layers; }
  void fill_characters(std::uint8_t *codes, std::size_t count) override {
    record("characters", count);
    fill(codes, count, value);
  }
  void fill_colors(std::uint8_t *colors, std::size_t count) override {
    record("colors", count);
    fill(colors, count, value);
  }
  void fill_phases(float *phases, std::size_t count) override {
    record("phases", count);
    fill(phases, count, phase);
  }
  void fill_positions(Qel::LinAl::Vector<float, 3> *positions, std::size_t count) override {
    record("positions", count);
    const float v = value;
    fill(positions, count, Qel::LinAl::Vector<float, 3>(v, v, v));
  }

  std::string name;
  std::uint32_t layers;
  std::uint8_t value = 0;
  float phase = 0;
  std::size_t first = 0;
  // The count each call received.
  std::vector<std::size_t> counts;

private:
  void record(const char *layer, std::size_t count) {
    log.push_back(name + " " + layer);
    counts.push_back(count);
  }
  template <typename T>
  void fill(T *array, std::size_t count, const T &v) {
    for (std::size_t i = first; i < count; ++i)
      array[i] = v;
  }

  std::vector<std::string> &log;
};

}  // namespace QelTest

#endif
