/*
 * Tests the GL device: which device is current as devices are created and destroyed, that every
 * new context uploads unpadded rows, the default context options, and what a failing back end or
 * hidden extensions leave behind. The probe tests run a helper process set up through one
 * environment variable and read its named output fields. The shutdown test destroys a device
 * before the objects made on it, inside a death-test child.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>
#include <GL/gl.h>
#include "gl/core/buffer.h"
#include "gl/core/device.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/query_pool.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_array.h"
#include "gl/core/texture_2d_multisample.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/core/vertex_setup.h"
#include "gl/except.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/support/gl_probe.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace device_test {

namespace GL = Qel::GL;
namespace G = Qel::Graphics;

using QelTest::run_probe;

namespace {

// Two windows on one display let two devices exist at once.
struct DeviceTest: testing::Test {
  G::Display display;
  G::Window first_window{display, 32, 32};
  G::Window second_window{display, 32, 32};
};

// Passes only when get_current throws invalid_operation with exactly this message; a returned
// device is a failure.
void expect_no_current_device() {
  try {
    GL::Device::get_current();
    ADD_FAILURE() << "a device is current";
  } catch (const GL::invalid_operation &e) {
    EXPECT_STREQ(e.what(), "no current device");
  }
}

// The current-device pointer holds the device's address.
static_assert(!std::is_copy_constructible_v<GL::Device> && !std::is_move_constructible_v<GL::Device>);
static_assert(!std::is_copy_assignable_v<GL::Device> && !std::is_move_assignable_v<GL::Device>);

}  // namespace

TEST_F(DeviceTest, TheNewestDeviceStaysCurrentUntilItIsDestroyed) {
  auto first = std::make_unique<GL::Device>(first_window);
  EXPECT_EQ(&GL::Device::get_current(), first.get());
  auto second = std::make_unique<GL::Device>(second_window);
  EXPECT_EQ(&GL::Device::get_current(), second.get());
  // Destroying the older device must leave the newer one current.
  first.reset();
  EXPECT_EQ(&GL::Device::get_current(), second.get());
  second.reset();
  expect_no_current_device();
}

// The row alignment of uploads belongs to the context: a device made after another
// must not read a row of three bytes as four.
TEST_F(DeviceTest, EveryDevicesContextUploadsTightRows) {
  // Nine bytes make a 3 by 3 R8 image with three-byte rows. With an unpack alignment of 4, each
  // row would be read at a four-byte stride.
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (G::Window *window : {&first_window, &second_window}) {
    GL::Device device(*window);
    GL::Texture2D texture;
    texture.storage(GL::R8, 3, 3, 1);
    texture.image(0, pixels.data());
    std::vector<std::uint8_t> read(pixels.size());
    // The readback is made tight too, so a mismatch can only come from the upload.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture.get_id());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read, pixels);
  }
}

TEST_F(DeviceTest, DefaultOptionsAskForTheNewestCoreProfile) {
  G::GLOptions o = GL::Device::create_default_options();
  EXPECT_EQ(G::gl_options_text(o), "{ .alpha=false, .stencil=false, .doublebuffer=true, .multisample=0, "
                                   ".forward_compatible=false, .core_profile=true, .gl_version=LATEST }");
  GL::Device device(first_window);
  EXPECT_EQ(device.get_info().api, 0u);
  EXPECT_EQ(device.get_info().api_version, GL::Version(4, 5));
}

TEST(Device, NoneIsCurrentBeforeTheFirst) {
  expect_no_current_device();
}

TEST(Device, AFailingBackEndLeavesNoDeviceCurrent) {
  // The minor version "x" fails integer parsing, so device creation throws and the probe exits
  // with 1.
  auto out = run_probe("core", {}, "QELGL_FORCE_VERSION", "4.x");
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out["device"], "Qel::lexical_error: conversion of 'x' to integer (base-10)");
  EXPECT_EQ(out["current"], "Qel::GL::invalid_operation: no current device");
}

TEST(Device, MissingExtensionsKeepTheDefaultLimits) {
  // With both extensions hidden, the device keeps its built-in limits.
  auto out = run_probe("core", {"limits"}, "QELGL_DISABLE_EXTENSIONS",
                       "GL_ARB_uniform_buffer_object GL_EXT_texture_filter_anisotropic");
  EXPECT_EQ(out["uniform_buffer_alignment"], "256");
  EXPECT_EQ(out["max_uniform_bindings"], "24");
  EXPECT_EQ(out["max_anisotropy"], "1.000000");
}

namespace {

// Shutdown may destroy the device before the objects made on it; none of them may then
// throw from its destructor or call into the context that went with the device.
void destroy_the_device_first() {
  G::Display display;
  G::Window window(display, 32, 32);
  {
    // Every object is declared after the device inside this block, so its destructor runs after
    // device.reset.
    auto device = std::make_unique<GL::Device>(window);
    GL::Buffer buffer;
    buffer.storage(64, GL::STATIC);
    GL::Texture1D texture_1d;
    texture_1d.storage(GL::RGBA8, 4, 1);
    GL::Texture2D texture_2d;
    texture_2d.storage(GL::RGBA8, 4, 4, 1);
    GL::Texture3D texture_3d;
    texture_3d.storage(GL::RGBA8, 4, 4, 4, 1);
    GL::Texture2DArray texture_array;
    texture_array.storage(GL::RGBA8, 4, 4, 2, 1);
    GL::TextureCube texture_cube;
    texture_cube.storage(GL::RGBA8, 4, 1);
    GL::Texture2DMultisample texture_multisample;
    texture_multisample.storage(GL::RGBA8, 4, 4, 1);
    GL::Sampler sampler;
    GL::Framebuffer framebuffer(GL::COLOR_ATTACHMENT);
    framebuffer.attach(GL::COLOR_ATTACHMENT, texture_2d);
    GL::QueryPool queries(GL::OCCLUSION_QUERY, 2);
    GL::Mesh mesh((GL::VertexFormat(GL::VERTEX3)));
    GL::VertexSetup setup;
    setup.set_index_buffer(buffer, GL::UNSIGNED_SHORT);
    auto program = QelTest::program_from(QelTest::tinted_triangle);
    GL::PipelineState state;
    state.set_vertex_setup(&setup);
    state.set_texture(0, &texture_3d, &sampler);
    state.set_framebuffer(&framebuffer);
    state.set_shader_program(program.get());
    state.apply();

    // The device goes first; the objects are then destroyed in reverse order at the closing brace.
    device.reset();
  }
  // EXPECT_EXIT accepts only exit code 0, so a throw from a destructor or a crash fails the test.
  std::exit(0);
}

}  // namespace

// In a process of its own: the back end's once-per-process settings belong to the
// device of the tests that share this one.
TEST(DeviceShutdown, ObjectsOutliveTheirDevice) {
  // The threadsafe style re-executes the test binary for the child instead of forking this
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(destroy_the_device_first(), testing::ExitedWithCode(0), "");
}

}  // namespace device_test
}  // namespace
