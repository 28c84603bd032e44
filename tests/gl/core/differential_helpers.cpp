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
  DifferentialDrawing drawing;
  drawing.source = draw_stages(plain_stage(module, "vertex"), plain_stage(module, "fragment"), uniforms);
  CompiledStages compiled = compile_stages(module);
  drawing.compiled_fragment = compiled.fragment;
  drawing.compiled = draw_stages(compiled.vertex, compiled.fragment, uniforms);
  return drawing;
}

}  // namespace QelTest
