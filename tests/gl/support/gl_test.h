#ifndef QEL_TESTS_GL_SUPPORT_GL_TEST_H
#define QEL_TESTS_GL_SUPPORT_GL_TEST_H

// The fixture of GL tests. Header-only, so that only the test programs that include it
// open a window and a context.

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extension.h"
#include "gl/core/device.h"
#include "gl/except.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace QelTest {

// Every GL error the driver reports fails the test that caused it; synchronous output
// makes the report come from inside the offending call.
inline void GLAPIENTRY report_gl_error(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar *message,
                                       const void *) {
  if (type == GL_DEBUG_TYPE_ERROR)
    ADD_FAILURE() << "GL error: " << message;
}

inline void watch_gl_errors() {
  auto callback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(Qel::GL::get_proc_address("glDebugMessageCallback"));
  ASSERT_NE(callback, nullptr);
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  callback(report_gl_error, nullptr);
}

inline Qel::Graphics::GLOptions core_45_options() {
  Qel::Graphics::GLOptions options;
  options.core_profile = true;
  options.gl_version = Qel::Graphics::GLVersion(4, 5);
  return options;
}

// One window and one OpenGL 4.5 core-profile device for the whole test program, made
// on first use and destroyed at its exit.
struct GLProgramDevice {
  Qel::Graphics::Display display;
  Qel::Graphics::Window window{display, 64, 64};
  Qel::GL::Device device{window, core_45_options()};

  GLProgramDevice() { watch_gl_errors(); }
};

inline bool is_current(const Qel::GL::Device &device) {
  try {
    return &Qel::GL::Device::get_current() == &device;
  } catch (const Qel::GL::invalid_operation &) {
    return false;
  }
}

// A test that makes a device of its own leaves none current when it ends; the next test
// then gets a fresh shared device, so the whole program also runs in one process.
inline Qel::GL::Device &gl_device() {
  static std::optional<GLProgramDevice> shared;
  if (!shared || !is_current(shared->device)) {
    shared.reset();
    shared.emplace();
  }
  return shared->device;
}

// Base of GL test fixtures: the device exists and is current, and no error is left over.
class GLTest: public testing::Test {
protected:
  void SetUp() override { gl_device(); }
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

}  // namespace QelTest

#endif
