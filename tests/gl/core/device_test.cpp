#include <gtest/gtest.h>
#include <memory>
#include <type_traits>
#include "gl/core/device.h"
#include "gl/except.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/support/gl_probe.h"

namespace GL = Qel::GL;
namespace G = Qel::Graphics;

using QelTest::run_probe;

namespace {

struct DeviceTest: testing::Test {
  G::Display display;
  G::Window first_window{display, 32, 32};
  G::Window second_window{display, 32, 32};
};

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
  first.reset();
  EXPECT_EQ(&GL::Device::get_current(), second.get());
  second.reset();
  expect_no_current_device();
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
  auto out = run_probe("core", {}, "QELGL_FORCE_VERSION", "4.x");
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out["device"], "Qel::lexical_error: conversion of 'x' to integer (base-10)");
  EXPECT_EQ(out["current"], "Qel::GL::invalid_operation: no current device");
}

TEST(Device, MissingExtensionsKeepTheDefaultLimits) {
  auto out = run_probe("core", {"limits"}, "QELGL_DISABLE_EXTENSIONS",
                       "GL_ARB_uniform_buffer_object GL_EXT_texture_filter_anisotropic");
  EXPECT_EQ(out["uniform_buffer_alignment"], "256");
  EXPECT_EQ(out["max_uniform_bindings"], "24");
  EXPECT_EQ(out["max_anisotropy"], "1.000000");
}
