// The Hammersley points that the image-based-lighting precomputations sample at, drawn
// for every pixel's index: the first coordinate the index over the count in floating
// point, the second the index's 32 bits reversed, as a fraction.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/materials/program_data.h"
#include "io/memory.h"
#include "tests/gl/effects/post_processor_helpers.h"

namespace {
namespace prefilter_test {

namespace GL = Qel::GL;

namespace {

class PrefilterTest: public QelTest::PostProcessorTest { };

constexpr unsigned width = 64;
constexpr unsigned height = 64;

GL::Program hammersley_program(GL::Resources &resources) {
  const std::string text = "import flat_effect;\n"
                           "import _pbr_prefilter;\n"
                           "#pragma QEL stage(fragment)\n"
                           "layout(location=0) out vec2 frag_out;\n"
                           "void main()\n"
                           "{\n"
                           "  int i = int(gl_FragCoord.y)*64+int(gl_FragCoord.x);\n"
                           "  frag_out = hammersley(i*1048573, n_samples);\n"
                           "}\n";
  Qel::IO::Memory io(text.data(), text.size());
  GL::GlslModule module;
  module.load_source(io, &resources, "hammersley.glsl");
  return GL::Program(module, {});
}

std::uint32_t reversed_bits(std::uint32_t value) {
  std::uint32_t result = 0;
  for (int bit = 0; bit < 32; ++bit, value >>= 1)
    result = (result << 1) | (value & 1);
  return result;
}

// Indices spread over all 32 bits (the pixel's number times a large odd factor), so that
// every bit of the reversal is exercised; a count that is not a power of two.
TEST_F(PrefilterTest, HammersleyDividesInFloatingPointAndReversesEveryBit) {
  const GL::Program program = hammersley_program(resources);
  GL::ProgramData data;
  data.uniform("n_samples", 1000);
  data.uniform("roughness", 0.0f);
  const std::vector<float> out = QelTest::draw_pass(program, data, {}, width, height, 2);
  for (std::uint32_t pixel = 0; pixel < width * height; ++pixel) {
    const std::uint32_t i = pixel * 1048573u;
    const float want_u = static_cast<float>(static_cast<std::int32_t>(i)) / 1000.0f;
    const float want_v = static_cast<float>(reversed_bits(i)) * 2.3283064e-10f;
    ASSERT_FLOAT_EQ(out[pixel * 2], want_u) << pixel;
    ASSERT_FLOAT_EQ(out[pixel * 2 + 1], want_v) << pixel;
  }
}

}  // namespace

}  // namespace prefilter_test
}  // namespace
