// Integers passed from the vertex to the fragment stage are not interpolated: the
// compiler's output for each target that has integer varyings draws the provoking
// vertex's value over the whole triangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/glsl/compiler.h"
#include "tests/gl/core/differential_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace integer_varying_draw_test {

namespace {

using namespace Qel::GL::SL;
using Qel::GL::Version;

// The fragment stage declares its input, or takes it from the vertex stage's output.
const char *const declared_input = R"(#pragma QEL stage(vertex)
out int vid;
void main()
{
  gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0);
  vid = gl_VertexID + 3;
}
#pragma QEL stage(fragment)
in int vid;
out vec4 color;
void main() { color = vec4(float(vid), float(vid * 2), 0.0, 1.0); }
)";

const char *const generated_input = R"(#pragma QEL stage(vertex)
out int vid;
void main()
{
  gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0);
  vid = gl_VertexID + 3;
}
#pragma QEL stage(fragment)
out vec4 color;
void main() { color = vec4(float(vid), float(vid * 2), 0.0, 1.0); }
)";

class IntegerVaryingDraw : public QelTest::GLTest {};

TEST_F(IntegerVaryingDraw, EveryPixelHasTheLastVertexValue) {
  // The last of the vertices 0, 1, 2 provokes: vid = 2 + 3.
  const std::vector<float> pixel = {5.0f, 10.0f, 0.0f, 1.0f};
  std::vector<float> want;
  for (int i = 0; i < 64; ++i)
    want.insert(want.end(), pixel.begin(), pixel.end());
  for (const char *module : {declared_input, generated_input})
    for (Version api_version : {Version(4, 5), Version(4, 0), Version(3, 3)}) {
      Compiler compiler(Features::from_api_version(Qel::GL::OPENGL, api_version));
      compiler.set_source(module, "integers.glsl");
      compiler.compile(Compiler::PROGRAM);
      std::string vertex = compiler.get_stage_glsl(Stage::VERTEX);
      std::string fragment = compiler.get_stage_glsl(Stage::FRAGMENT);
      std::vector<float> got = QelTest::draw_stages(vertex, fragment, {});
      EXPECT_EQ(QelTest::pixel_difference(want, got), "") << api_version << "\n" << vertex << "\n" << fragment;
    }
}

}  // namespace

}  // namespace integer_varying_draw_test
}  // namespace
