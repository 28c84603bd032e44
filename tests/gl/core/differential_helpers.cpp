/*
 * Wraps the throwing drawings of the Drawing namespace for GoogleTest: a drawing_error becomes a
 * failure of the running test and an empty result, while any other exception passes through to the
 * caller. draw_spirv also runs spirv-val over the module first and returns empty, with a failure,
 * when it reports errors.
 */
#include "tests/gl/core/differential_helpers.h"

#include <gtest/gtest.h>

#include "gl/core/spirv_module.h"
#include "tests/gl/core/spirv_helpers.h"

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
  Qel::GL::SpirVModule spirv;
  spirv.set_source(module);
  // The compiler writes SPIR-V 1.5, which the environment "opengl4.5" refuses by its version.
  std::string errors = validation_errors(spirv, "spv1.5");
  if (!errors.empty()) {
    ADD_FAILURE() << "spirv-val: " << errors;
    return {};
  }
  try {
    return Drawing::draw_spirv(spirv, uniforms);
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
    // A default DifferentialDrawing has empty source pixels, which callers take as not drawn.
    return {};
  }
}

}  // namespace QelTest
