// Makes a device on a window of the given buffers and prints the attachments that a
// window view finds for the window's framebuffer, as one line of hexadecimal codes:
//
//   system_framebuffer_main single|double plain|stencil
//
// A subprocess, so that QELGL_DISABLE_EXTENSIONS can decide the extensions afresh.

#include <cstdio>
#include <string>
#include "gl/backends/opengl/window_view.h"
#include "gl/core/device.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace GL = Qel::GL;

namespace {

struct ProbeView: GL::OpenGLWindowView {
  explicit ProbeView(GL::Device &device): OpenGLWindowView(device) { create_system_framebuffer(); }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: system_framebuffer_main single|double plain|stencil\n");
    return 2;
  }
  Qel::Graphics::Display display;
  Qel::Graphics::Window window(display, 64, 64);
  Qel::Graphics::GLOptions options;
  options.doublebuffer = std::string(argv[1]) == "double";
  options.stencil = std::string(argv[2]) == "stencil";
  GL::Device device(window, options);
  ProbeView view(device);
  std::string line = "attachments";
  for (GL::FrameAttachment a: view.get_target().get_format()) {
    char code[16];
    std::snprintf(code, sizeof(code), " %#x", static_cast<unsigned>(a));
    line += code;
  }
  std::printf("%s\n", line.c_str());
  return 0;
}
