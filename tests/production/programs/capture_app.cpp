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
// own picture (its 1920 x 1080 target) sampled every 12 pixels from (6, 6) of its bottom
// left: 160 x 90 RGB samples, top row first. A frame's motion can be measured from them without writing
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
    delete_samplers();
    delete_demo();
    resources.reset();
    Qel::DemoScene::Resources::release_instance();
    std::vector<unsigned char>().swap(pixels);
    std::vector<unsigned char>().swap(bottom_up);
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
  static constexpr GLint screen_width = 1920, screen_height = 1080, sample_columns = 160, sample_rows = 90;

  // A nearest-texel blit onto a 160 x 90 texture takes the texel at the middle of each
  // 12 x 12 block of the target, so only the samples travel back.
  void sample_screen() {
    const GLuint screen_framebuffer =
        demo->get_thing<Screen>("main_stage.screen")->get_target().get_framebuffer().get_id();
    if (!sample_framebuffer) {
      proc<PFNGLCREATETEXTURESPROC>("glCreateTextures")(GL_TEXTURE_2D, 1, &sample_texture);
      proc<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D")(sample_texture, 1, GL_RGB8, sample_columns, sample_rows);
      proc<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers")(1, &sample_framebuffer);
      proc<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture")(sample_framebuffer, GL_COLOR_ATTACHMENT0,
                                                                          sample_texture, 0);
    }
    proc<PFNGLBLITNAMEDFRAMEBUFFERPROC>("glBlitNamedFramebuffer")(
        screen_framebuffer, sample_framebuffer, 0, 0, screen_width, screen_height, 0, 0, sample_columns, sample_rows,
        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    GLint pack_buffer = 0, alignment = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    const auto bind_buffer = proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    bottom_up.resize(std::size_t(sample_columns) * sample_rows * 3);
    proc<PFNGLGETTEXTUREIMAGEPROC>("glGetTextureImage")(sample_texture, 0, GL_RGB, GL_UNSIGNED_BYTE,
                                                        GLsizei(bottom_up.size()), bottom_up.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    bind_buffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
    const std::size_t row_size = std::size_t(sample_columns) * 3;
    for (std::size_t row = sample_rows; row-- > 0;)
      std::fwrite(bottom_up.data() + row * row_size, 1, row_size, screen_samples);
  }

  void delete_samplers() {
    if (!sample_framebuffer)
      return;
    proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &sample_framebuffer);
    glDeleteTextures(1, &sample_texture);
  }

  template <typename Function>
  static Function proc(const char *name) {
    return reinterpret_cast<Function>(Qel::GL::get_proc_address(name));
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
  GLuint sample_texture = 0, sample_framebuffer = 0;
  std::vector<unsigned char> bottom_up;
};

}  // namespace
