#ifndef QEL_TESTS_GL_CORE_DIFFERENTIAL_HELPERS_H
#define QEL_TESTS_GL_CORE_DIFFERENTIAL_HELPERS_H

// Draws a module in the compiler's dialect twice, once from its own text handed straight
// to the driver and once from the compiler's output, so that tests compare what the two
// compute.

#include <map>
#include <string>
#include <vector>

namespace QelTest {

// Values of the uniforms a program may declare, by name: one float per component, ints
// and uints as their value.
using UniformValues = std::map<std::string, std::vector<float>>;

// The pixels of an 8 x 8 RGBA32F target, four floats each, row by row; empty with a
// failure added when the text does not compile or link.
std::vector<float> draw_stages(const std::string &vertex, const std::string &fragment,
                               const UniformValues &uniforms);

// Whether the driver takes SPIR-V programs (GL_ARB_gl_spirv).
bool spirv_drawable();

// The pixels of the module compiled to SPIR-V, as draw_stages gives them.
std::vector<float> draw_spirv(const std::string &module, const UniformValues &uniforms);

// A stage of the module as plain GLSL 4.50: its own text and the shared part in front,
// without the stage markers.
std::string plain_stage(const std::string &module, const char *stage);

// Both drawings of the module: [0] from its own text, [1] from the compiler's GLSL 4.50.
struct DifferentialDrawing {
  std::vector<float> source;
  std::vector<float> compiled;
  std::string compiled_fragment;
};
DifferentialDrawing draw_both_ways(const std::string &module, const UniformValues &uniforms);

// Empty when every component agrees within 1e-4 relative to its size (at least 1);
// otherwise where and how the first component differs.
std::string pixel_difference(const std::vector<float> &want, const std::vector<float> &got);

}  // namespace QelTest

#endif
