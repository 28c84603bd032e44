/*
 * Throws each GL exception with a sample message and checks that it is caught as its standard base
 * with the message unchanged. invalid_operation, incompatible_data and buffer_too_small are caught
 * as std::logic_error; framebuffer_incomplete and compile_error as std::runtime_error.
 */
#include "gl/except.h"

#include <gtest/gtest.h>

namespace {
namespace except_test {

namespace {

template <typename E, typename Base>
void expect_thrown_as(const char *message) {
  try {
    throw E(message);
  } catch (const Base &e) {
    EXPECT_STREQ(e.what(), message);
    return;
  }
  ADD_FAILURE() << message << " was not caught by its base";
}

TEST(GLExceptions, CarryTheirMessageAndAreCaughtByTheirStandardBase) {
  expect_thrown_as<Qel::GL::invalid_operation, std::logic_error>("no current device");
  expect_thrown_as<Qel::GL::incompatible_data, std::logic_error>("Mesh::storage");
  expect_thrown_as<Qel::GL::buffer_too_small, std::logic_error>("buffer has 16 bytes; 64 required");
  expect_thrown_as<Qel::GL::framebuffer_incomplete, std::runtime_error>("missing attachment");
  expect_thrown_as<Qel::GL::compile_error, std::runtime_error>("main.glsl:12: error: undeclared");
}

}  // namespace

}  // namespace except_test
}  // namespace
