// The vertex front end of full-screen passes: drawn with "_fullscreen_quad.mesh", the
// texture coordinates run from 0 to 1 over the target, so that every pixel reads its own
// texel's centre.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/materials/program_data.h"
#include "io/memory.h"
#include "tests/gl/effects/post_processor_helpers.h"

namespace GL = Qel::GL;

namespace {

class FlatEffectTest: public QelTest::PostProcessorTest { };

GL::Program texcoord_program(GL::Resources &resources) {
  const std::string text = "import flat_effect;\n"
                           "#pragma QEL stage(fragment)\n"
                           "layout(location=0) out vec2 frag_out;\n"
                           "void main() { frag_out = texcoord; }\n";
  Qel::IO::Memory io(text.data(), text.size());
  GL::GlslModule module;
  module.load_source(io, &resources, "texcoord.glsl");
  return GL::Program(module, {});
}

TEST_F(FlatEffectTest, EveryPixelGetsTheCentreOfItsTexel) {
  const GL::Program program = texcoord_program(resources);
  struct Size {
    unsigned w;
    unsigned h;
  };
  for (const Size size: {Size{16, 8}, Size{7, 13}}) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    const std::vector<float> out = QelTest::draw_pass(program, GL::ProgramData(), {}, size.w, size.h, 2);
    for (unsigned y = 0; y < size.h; ++y)
      for (unsigned x = 0; x < size.w; ++x) {
        const float *texcoord = &out[(y * size.w + x) * 2];
        ASSERT_NEAR(texcoord[0], (x + 0.5) / size.w, 1e-6) << x << ", " << y;
        ASSERT_NEAR(texcoord[1], (y + 0.5) / size.h, 1e-6) << x << ", " << y;
      }
  }
}

}  // namespace
