// The production as the program "halvorin" plays it, with a log of its frames: the
// launcher, the production's collection and demo, and after every rendered frame a line
// "frame BEAT" in the file QEL_CAPTURE_LOG names, then "end" when the program ends
// normally. GL errors are counted through KHR_debug and written as "gl_errors N" at the end.
// With "--fps" the log follows the demo's fixed frame steps.
//
// QEL_CAPTURE_BEATS lists beats (separated by spaces); the first frame whose beat reaches
// each is read back into QEL_CAPTURE_DIR/beat-B.ppm (binary PPM, top row first) and logged
// as "capture B". With QEL_CAPTURE_STOP not empty the program ends after the last of them.
//
// QEL_CAPTURE_SCREEN names a file that gets, for every logged frame, the character screen's
// own picture (its 1920 x 1080 target) sampled every 12 pixels from (6, 6): 160 x 90 RGB
// samples, top row first. A frame's motion can be measured from them without writing
// whole frames to disk.
//
// Leaks are counted: the GL names alive and the heap bytes in use when the launcher has
// made its window, context and sound output, and again when the demo, the collection and
// the framework's own objects are gone, as "gl_names BEFORE AFTER" and
// "heap_bytes BEFORE AFTER".
#include "demoscene/launcher.h"
#include "demoscene/sequencer.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/texture_2d.h"
#include "production/halvorin.h"
#include "production/resources.h"
#include "production/screen.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The AddressSanitizer runtime's count, which GCC ships no header for; its allocator
// keeps the heap, so mallinfo2 would see none of it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

unsigned gl_errors = 0;

void GLAPIENTRY count_error(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar *message, const void *) {
  if (type == GL_DEBUG_TYPE_ERROR) {
    ++gl_errors;
    std::fprintf(stderr, "GL error: %s\n", message);
  }
}

std::size_t heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Names 1 to 16383 of every kind of GL object that the context says exist.
unsigned live_gl_names() {
  using IsName = GLboolean(GLAPIENTRY *)(GLuint);
  unsigned count = 0;
  for (const char *function : {"glIsBuffer", "glIsTexture", "glIsFramebuffer", "glIsRenderbuffer", "glIsVertexArray",
                               "glIsSampler", "glIsProgram", "glIsShader", "glIsQuery", "glIsProgramPipeline",
                               "glIsTransformFeedback"}) {
    auto is_name = reinterpret_cast<IsName>(Qel::GL::get_proc_address(function));
    for (GLuint name = 1; is_name && name < 16384; ++name)
      count += is_name(name) == GL_TRUE;
  }
  return count;
}

std::vector<std::string> listed_beats(const char *text) {
  std::vector<std::string> beats;
  std::istringstream in(text ? text : "");
  for (std::string beat; in >> beat;)
    beats.push_back(beat);
  return beats;
}

class CaptureApp : public Qel::DemoScene::Launcher<CaptureApp> {
public:
  CaptureApp(int argc, char **argv)
      : Launcher(argc, argv), heap_bytes_before(heap_bytes()), gl_names_before(live_gl_names()) {
    resources = std::make_unique<Resources>();
    resources->set_ui_assets("petscii.font", "text.tech");
    if (const char *path = std::getenv("QEL_CAPTURE_LOG"))
      log = std::fopen(path, "w");
    if (const char *dir = std::getenv("QEL_CAPTURE_DIR"))
      capture_dir = dir;
    if (const char *path = std::getenv("QEL_CAPTURE_SCREEN"))
      screen_samples = std::fopen(path, "wb");
    capture_beats = listed_beats(std::getenv("QEL_CAPTURE_BEATS"));
    const char *stop = std::getenv("QEL_CAPTURE_STOP");
    stop_after_captures = stop && *stop;
    auto callback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(Qel::GL::get_proc_address("glDebugMessageCallback"));
    if (callback) {
      glEnable(GL_DEBUG_OUTPUT);
      glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
      callback(count_error, nullptr);
    }
  }
  ~CaptureApp() {
    delete_demo();
    resources.reset();
    Qel::DemoScene::Resources::release_instance();
    std::vector<unsigned char>().swap(pixels);
    std::vector<unsigned char>().swap(screen_pixels);
    std::vector<unsigned char>().swap(samples);
    const unsigned gl_names_after = live_gl_names();
    const std::size_t heap_bytes_after = heap_bytes();
    if (log) {
      std::fprintf(log, "gl_names %u %u\nheap_bytes %zu %zu\n", gl_names_before, gl_names_after, heap_bytes_before,
                   heap_bytes_after);
      std::fprintf(log, "gl_errors %u\nend\n", gl_errors);
      std::fclose(log);
    }
    if (screen_samples)
      std::fclose(screen_samples);
  }

  Qel::DemoScene::Resources &get_resources() override { return *resources; }
  std::unique_ptr<Qel::DemoScene::Demo> create_demo(Qel::GL::View &target) override {
    return std::make_unique<Halvorin>(target, *resources);
  }

  // With a fixed rate, each frame the demo takes moves its next frame time; in real time
  // (no next frame time) every call draws one.
  void advance_frame() override {
    const Qel::Time::Instant due = demo->get_next_frame_time();
    LauncherBase::advance_frame();
    if (!demo || (due != 0 && demo->get_next_frame_time() == due))
      return;
    const float beat = demo->get_sequencer().get_current_beat();
    if (log)
      std::fprintf(log, "frame %.6f\n", beat);
    if (screen_samples)
      sample_screen();
    if (next_capture < capture_beats.size() && beat >= std::stof(capture_beats[next_capture])) {
      capture(capture_beats[next_capture]);
      ++next_capture;
      if (stop_after_captures && next_capture == capture_beats.size())
        exit(0);
    }
  }

private:
  static constexpr unsigned screen_width = 1920, screen_height = 1080, sample_step = 12;

  void sample_screen() {
    const Qel::GL::Texture2D &texture =
        demo->get_thing<Screen>("main_stage.screen")->get_target().get_target_texture(0u);
    screen_pixels.resize(std::size_t(screen_width) * screen_height * 4);
    auto get_image =
        reinterpret_cast<PFNGLGETTEXTUREIMAGEPROC>(Qel::GL::get_proc_address("glGetTextureImage"));
    GLint pack_buffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    auto bind_buffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(Qel::GL::get_proc_address("glBindBuffer"));
    bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    get_image(texture.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(screen_pixels.size()), screen_pixels.data());
    bind_buffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
    samples.clear();
    for (unsigned y = sample_step / 2; y < screen_height; y += sample_step) {
      const std::size_t row = screen_height - 1 - y;
      for (unsigned x = sample_step / 2; x < screen_width; x += sample_step) {
        const unsigned char *pixel = &screen_pixels[(row * screen_width + x) * 4];
        samples.insert(samples.end(), pixel, pixel + 3);
      }
    }
    std::fwrite(samples.data(), 1, samples.size(), screen_samples);
  }

  // The frame just shown. Mesa's software rasterizer swaps by copying its back buffer to
  // the window and keeps it, so the back buffer holds the frame whatever covers the window
  // (the front buffer would be Mesa's stale copy). The renderer's read state is restored.
  void capture(const std::string &beat) {
    const unsigned width = window.get_options().width;
    const unsigned height = window.get_options().height;
    pixels.resize(std::size_t(width) * height * 3);
    GLint framebuffer = 0, buffer = 0, alignment = 0, pack_buffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_READ_BUFFER, &buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    auto bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(Qel::GL::get_proc_address("glBindFramebuffer"));
    auto bind_buffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(Qel::GL::get_proc_address("glBindBuffer"));
    bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
    bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    bind_buffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
    bind_framebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    glReadBuffer(GLenum(buffer));

    const std::string path = capture_dir + "/beat-" + beat + ".ppm";
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      exit(1);
      return;
    }
    std::fprintf(out, "P6\n%u %u\n255\n", width, height);
    for (unsigned row = height; row-- > 0;)
      std::fwrite(pixels.data() + std::size_t(row) * width * 3, 3, width, out);
    std::fclose(out);
    if (log)
      std::fprintf(log, "capture %s\n", beat.c_str());
  }

  const std::size_t heap_bytes_before;
  const unsigned gl_names_before;
  std::unique_ptr<Resources> resources;
  std::FILE *log = nullptr;
  std::string capture_dir = ".";
  std::vector<std::string> capture_beats;
  std::size_t next_capture = 0;
  bool stop_after_captures = false;
  std::vector<unsigned char> pixels;
  std::FILE *screen_samples = nullptr;
  std::vector<unsigned char> screen_pixels, samples;
};

}  // namespace
