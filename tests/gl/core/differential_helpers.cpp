#include "tests/gl/core/differential_helpers.h"

#include <gtest/gtest.h>

namespace QelTest {

std::vector<float> draw_stages(const std::string &vertex, const std::string &fragment,
                               const UniformValues &uniforms) {
  try {
    return Drawing::draw_stages(vertex, fragment, uniforms);
  } catch (const drawing_error &error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

std::vector<float> draw_spirv(const std::string &module, const UniformValues &uniforms) {
  try {
    return Drawing::draw_spirv(module, uniforms);
  } catch (const drawing_error &error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

DifferentialDrawing draw_both_ways(const std::string &module, const UniformValues &uniforms) {
  try {
    return Drawing::draw_both_ways(module, uniforms);
  } catch (const drawing_error &error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

}  // namespace QelTest
