// The production as the program "halvorin" plays it, with a log of its frames: the
// launcher, the production's collection and demo, and after every rendered frame a line
// "frame BEAT" in the file QEL_CAPTURE_LOG names, then "end" when the program ends
// normally. GL errors are counted through KHR_debug and written as "gl_errors N" at the end.
// Run it with "--fps": the log follows the demo's fixed frame steps.
#include "demoscene/launcher.h"
#include "demoscene/sequencer.h"
#include "gl/backends/opengl/extensions.h"
#include "production/halvorin.h"
#include "production/resources.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

unsigned gl_errors = 0;

void GLAPIENTRY count_error(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar *message, const void *) {
  if (type == GL_DEBUG_TYPE_ERROR) {
    ++gl_errors;
    std::fprintf(stderr, "GL error: %s\n", message);
  }
}

class CaptureApp : public Qel::DemoScene::Launcher<CaptureApp> {
public:
  CaptureApp(int argc, char **argv) : Launcher(argc, argv) {
    resources.set_ui_assets("petscii.font", "text.tech");
    if (const char *path = std::getenv("QEL_CAPTURE_LOG"))
      log = std::fopen(path, "w");
    auto callback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(Qel::GL::get_proc_address("glDebugMessageCallback"));
    if (callback) {
      glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
      callback(count_error, nullptr);
    }
  }
  ~CaptureApp() {
    delete_demo();
    if (log) {
      std::fprintf(log, "gl_errors %u\nend\n", gl_errors);
      std::fclose(log);
    }
  }

  Qel::DemoScene::Resources &get_resources() override { return resources; }
  std::unique_ptr<Qel::DemoScene::Demo> create_demo(Qel::GL::View &target) override {
    return std::make_unique<Halvorin>(target, resources);
  }

  // With a fixed rate, each frame the demo takes moves its next frame time.
  void advance_frame() override {
    const Qel::Time::Instant due = demo->get_next_frame_time();
    LauncherBase::advance_frame();
    if (log && demo && demo->get_next_frame_time() != due)
      std::fprintf(log, "frame %.6f\n", demo->get_sequencer().get_current_beat());
  }

private:
  Resources resources;
  std::FILE *log = nullptr;
};

}  // namespace
