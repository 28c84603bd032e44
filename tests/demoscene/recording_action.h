#ifndef QEL_TESTS_DEMOSCENE_RECORDING_ACTION_H
#define QEL_TESTS_DEMOSCENE_RECORDING_ACTION_H

#include "demoscene/action.h"

#include <cstdio>
#include <string>
#include <vector>

namespace QelTest {

// Floats as nine significant digits, which read back as the same float.
inline std::string beat_text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}

// Writes every call it gets, with its arguments, into a shared log: "A start 4 4",
// "A beat 4", "A tick 4 0", "A end 8".
class RecordingAction : public Qel::DemoScene::Action {
public:
  RecordingAction(std::string name, std::vector<std::string> &log) : name(std::move(name)), log(log) {}

  void validate() const override {}
  void start(float start_beat, float length) override {
    record("start " + beat_text(start_beat) + " " + beat_text(length));
  }
  void beat(int whole_beat) override { record("beat " + std::to_string(whole_beat)); }
  void tick(float beat, float delta) override { record("tick " + beat_text(beat) + " " + beat_text(delta)); }
  void end(float end_beat) override { record("end " + beat_text(end_beat)); }

private:
  void record(const std::string &call) { log.push_back(name + " " + call); }

  std::string name;
  std::vector<std::string> &log;
};

}  // namespace QelTest

#endif
