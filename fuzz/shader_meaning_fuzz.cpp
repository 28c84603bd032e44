// Generated fragment programs, their choices taken from the input's bytes, drawn into an
// RGBA32F target from their own text handed straight to the driver and from the
// compiler's PROGRAM output for GLSL 4.50 (and its SPIR-V where the driver takes it): the
// pixels must agree within the differential test's tolerance. Every generated program is
// valid GLSL, so a refusal by the compiler, the driver or spirv-val is a finding too. Needs
// a display (fuzz/run starts Xvfb without one); the GL context is made once per process.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/spirv_validation.h"
#include "gl/backends/opengl/extension.h"
#include "gl/core/device.h"
#include "gl/core/spirv_module.h"
#include "gl/glsl/except.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/core/differential_drawing_helpers.h"
#include "tests/gl/core/program_generator_helpers.h"

// Mesa keeps its compiled shaders for the life of the process and runs threads of its own,
// which the leak check reads as leaks or stumbles over as the process ends.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_FUZZ_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QEL_FUZZ_ADDRESS_SANITIZER)
extern "C" const char *__asan_default_options() {
  return "detect_leaks=0";
}
#endif

namespace {

[[noreturn]] void finding(const std::string &what, const std::string &module, const std::string &detail) {
  std::fprintf(stderr, "%s\n---- module ----\n%s\n---- detail ----\n%s\n", what.c_str(), module.c_str(),
               detail.c_str());
  std::abort();
}

void GLAPIENTRY abort_on_gl_error(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar *message,
                                  const void *) {
  if (type == GL_DEBUG_TYPE_ERROR)
    finding("GL error", "", message);
}

// Made on the first input and kept to the end of the process: a context per input would
// cost more than the drawings.
struct DrawingContext {
  // The shader cache would only fill the home directory with every program tried.
  bool shader_cache_off = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;
  Qel::Graphics::Display display;
  Qel::Graphics::Window window{display, 64, 64};
  Qel::GL::Device device{window, options()};

  DrawingContext() {
    auto callback =
        reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(Qel::GL::get_proc_address("glDebugMessageCallback"));
    if (!callback)
      finding("the driver has no glDebugMessageCallback", "", "");
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    callback(abort_on_gl_error, nullptr);
  }

  static Qel::Graphics::GLOptions options() {
    Qel::Graphics::GLOptions options;
    options.core_profile = true;
    options.gl_version = Qel::Graphics::GLVersion(4, 5);
    return options;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static DrawingContext context;
  const std::string module = QelTest::generate_program(data, size);
  const QelTest::UniformValues &uniforms = QelTest::generated_uniform_values();
  QelTest::DifferentialDrawing drawing;
  try {
    drawing = QelTest::Drawing::draw_both_ways(module, uniforms);
  } catch (const Qel::GL::SL::invalid_shader_source &error) {
    finding("the compiler refuses a generated program", module, error.what());
  } catch (const QelTest::drawing_error &error) {
    finding("the driver refuses a generated program or the compiler's output", module, error.what());
  }
  std::string difference = QelTest::pixel_difference(drawing.source, drawing.compiled);
  if (!difference.empty())
    finding("the compiler's GLSL draws other pixels than its source: " + difference, module,
            drawing.compiled_fragment);
  if (!QelTest::Drawing::spirv_drawable())
    return 0;
  Qel::GL::SpirVModule spirv;
  try {
    spirv.set_source(module);
  } catch (const std::exception &error) {
    finding("the compiler fails on a generated program's SPIR-V", module, error.what());
  }
  // The driver may crash on a module it should refuse.
  const std::string errors = QelFuzz::spirv_validator_errors(spirv.get_code(), SPV_ENV_UNIVERSAL_1_5);
  if (!errors.empty())
    finding("spirv-val refuses the compiler's SPIR-V", module, errors);
  try {
    difference = QelTest::pixel_difference(drawing.source, QelTest::Drawing::draw_spirv(spirv, uniforms));
  } catch (const QelTest::drawing_error &error) {
    finding("the driver refuses the compiler's SPIR-V", module, error.what());
  }
  if (!difference.empty())
    finding("the compiler's SPIR-V draws other pixels than its source: " + difference, module, "");
  return 0;
}
