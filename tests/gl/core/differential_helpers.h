#ifndef QEL_TESTS_GL_CORE_DIFFERENTIAL_HELPERS_H
#define QEL_TESTS_GL_CORE_DIFFERENTIAL_HELPERS_H

// The drawings of differential_drawing_helpers.h for tests: what goes wrong in a drawing
// is a failure of the running test, and the drawing comes back empty.

#include <string>
#include <vector>

#include "tests/gl/core/differential_drawing_helpers.h"

namespace QelTest {

std::vector<float> draw_stages(const std::string &vertex, const std::string &fragment,
                               const UniformValues &uniforms);

using Drawing::spirv_drawable;

// The module's SPIR-V is handed to the driver only when spirv-val accepts it: a driver
// may crash on a module it should refuse. Throws what the compiler throws.
std::vector<float> draw_spirv(const std::string &module, const UniformValues &uniforms);

// Both drawings of the module; a source the compiler refuses throws invalid_shader_source.
DifferentialDrawing draw_both_ways(const std::string &module, const UniformValues &uniforms);

}  // namespace QelTest

#endif
