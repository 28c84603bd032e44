// A demo application for the launcher's tests. Its collection reads "data" in the working
// directory, whose "ui.font" and "text.tech" draw the launch screen. The demo runs an
// empty timeline of QEL_TEST_BEATS beats (default 10000) and, when QEL_TEST_LOG names a
// file, logs there: "start" with the wall-clock microseconds when the application is made,
// "demo" with them when the demo is created, "tick" at the start of every tick of the
// launcher, and for every frame "frame", the wall clock when the demo's tick started (the
// demo paces frames from then; how long the tick itself takes varies with the machine's
// load) and the sequencer's beat after it.
#include "core/time.h"
#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "demoscene/launcher.h"
#include "demoscene/resources.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char *environment(const char *name, const char *fallback) {
  const char *value = std::getenv(name);
  return value && *value ? value : fallback;
}

class Log {
public:
  Log() {
    const char *path = std::getenv("QEL_TEST_LOG");
    if (path && *path)
      file = std::fopen(path, "w");
  }
  ~Log() {
    if (file)
      std::fclose(file);
  }

  void line(const char *event, float beat = 0, Qel::Time::Instant at = Qel::Time::now()) {
    if (!file)
      return;
    std::fprintf(file, "%s %lld %.9g\n", event, static_cast<long long>(at), beat);
    std::fflush(file);
  }

private:
  std::FILE *file = nullptr;
};

// Fills the timeline with time.
class Wait : public Qel::DemoScene::Action {
public:
  void validate() const override {}
};

class TestDemo : public Qel::DemoScene::Demo {
public:
  TestDemo(Qel::GL::View &view, Qel::DataFile::Collection &resources, Log &log) : Demo(view, resources), log(log) {
    sequencer.add_action(wait, 0, std::strtof(environment("QEL_TEST_BEATS", "10000"), nullptr));
  }

  void tick() override {
    const Qel::Time::Instant started = Qel::Time::now();
    Demo::tick();
    log.line("frame", sequencer.get_current_beat(), started);
  }

private:
  Log &log;
  Wait wait;
};

class LauncherApp : public Qel::DemoScene::Launcher<LauncherApp> {
public:
  LauncherApp(int argc, char **argv) : Launcher(argc, argv), resources("launcher_app.qdp") {
    resources.set_ui_assets("ui.font", "text.tech");
    log.line("start");
  }
  // The demo goes before the collection it was made from. The framework's built-in instance
  // is released here, before the launcher would, so that GL errors of its release show.
  ~LauncherApp() {
    delete_demo();
    Qel::DemoScene::Resources::release_instance();
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
      std::fprintf(stderr, "GL error 0x%04X after the release\n", error);
  }

  void tick() override {
    log.line("tick");
    Launcher::tick();
  }

  Qel::DemoScene::Resources &get_resources() override { return resources; }

  std::unique_ptr<Qel::DemoScene::Demo> create_demo(Qel::GL::View &view) override {
    log.line("demo");
    return std::make_unique<TestDemo>(view, resources, log);
  }

private:
  Log log;
  Qel::DemoScene::Resources resources;
};

}  // namespace
