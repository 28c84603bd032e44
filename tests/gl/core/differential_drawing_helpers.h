#ifndef QEL_TESTS_GL_CORE_DIFFERENTIAL_DRAWING_HELPERS_H
#define QEL_TESTS_GL_CORE_DIFFERENTIAL_DRAWING_HELPERS_H

// Draws a module in the compiler's dialect twice, once from its own text handed straight
// to the driver and once from the compiler's output, so that callers compare what the two
// compute. Free of GoogleTest, so that the shader-meaning fuzz target draws with it too:
// what goes wrong is thrown. A GL 4.5 context must be current.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qel::GL {
class SpirVModule;
}

namespace QelTest {

// Values of the uniforms a program may declare, by name: one float per component, ints
// and uints as their value. Members of uniform blocks take theirs from the drawn buffer.
using UniformValues = std::map<std::string, std::vector<float>>;

// Every drawing binds the same uniform buffer here, so that a program may read a block
// declared "layout(std140, binding=3)": drawn_buffer_size floats, the one at index i
// holding drawn_buffer_value(i). Not binding 0, which a block gets when its own is lost.
constexpr unsigned drawn_buffer_binding = 3;
constexpr unsigned drawn_buffer_size = 64;
float drawn_buffer_value(unsigned index);

// A stage the driver refuses, a program it does not link, a uniform without a value or
// setter, a target it cannot draw into.
class drawing_error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Both drawings of a module: from its own text and from the compiler's GLSL 4.50.
struct DifferentialDrawing {
  std::vector<float> source;
  std::vector<float> compiled;
  std::string compiled_fragment;
};

// A stage of the module as plain GLSL 4.50: its own text and the shared part in front,
// without the stage markers.
std::string plain_stage(const std::string &module, const char *stage);

// The compiler's GLSL 4.50 for a stage of the module compiled as a program; throws what
// the compiler throws.
struct CompiledStages {
  std::string vertex;
  std::string fragment;
};
CompiledStages compile_stages(const std::string &module);

// Empty when every component agrees within 1e-4 relative to its size (at least 1);
// otherwise where and how the first component differs.
std::string pixel_difference(const std::vector<float> &want, const std::vector<float> &got);

namespace Drawing {

// The pixels of an 8 x 8 RGBA32F target, four floats each, row by row.
std::vector<float> draw_stages(const std::string &vertex, const std::string &fragment,
                               const UniformValues &uniforms);

// Whether the driver takes SPIR-V programs (GL_ARB_gl_spirv).
bool spirv_drawable();

// The pixels of the module compiled to SPIR-V, as draw_stages gives them.
std::vector<float> draw_spirv(const std::string &module, const UniformValues &uniforms);
std::vector<float> draw_spirv(const Qel::GL::SpirVModule &spirv, const UniformValues &uniforms);

DifferentialDrawing draw_both_ways(const std::string &module, const UniformValues &uniforms);

}  // namespace Drawing

}  // namespace QelTest

#endif
