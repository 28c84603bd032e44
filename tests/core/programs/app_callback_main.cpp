// Runs the application frame with start-up data and a creation callback.
// argv[1]: "usage" (the constructor throws a usage error), "throw" (the callback
// throws) or anything else (one tick, exit 0).
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/application.h"
#include "core/except.h"

namespace {

int start_data;

void on_created(void *data) {
  std::printf("callback %s\n", data == &start_data ? "data" : "other");
  if (Qel::Application::get_data() != &start_data)
    std::printf("get_data differs\n");
  if (std::string(Qel::Application::get_name()) == "throw")
    throw std::runtime_error("callback failed");
}

}  // namespace

class CallbackApp : public Qel::RegisteredApplication<CallbackApp> {
public:
  CallbackApp(int argc, char **argv) : RegisteredApplication(argc > 1 ? argv[1] : "") {
    if (get_name() == "usage")
      throw Qel::usage_error("bad option", "Usage: app [options]");
    std::printf("created\n");
  }
  ~CallbackApp() override { std::printf("destroyed\n"); }

protected:
  void tick() override {
    std::printf("tick\n");
    exit(0);
  }
};

int main(int argc, char **argv) {
  int code = Qel::Application::run(argc, argv, &start_data, on_created);
  std::fflush(stdout);
  return code;
}
