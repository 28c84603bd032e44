// The vertex front ends of full-screen passes: drawn with "_fullscreen_quad.mesh", the
// texture coordinates run from 0 to 1 over the target, so that every pixel reads its own
// texel's centre; the cube-map front end draws each triangle into all six faces with
// each face's directions.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "gl/backends/opengl/extensions.h"
#include "gl/core/frame_format.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/texture_cube.h"
#include "gl/render/renderer.h"
#include "gl/materials/program_data.h"
#include "io/memory.h"
#include "tests/gl/effects/post_processor_helpers.h"

namespace {
namespace flat_effect_test {

namespace GL = Qel::GL;

namespace {

class FlatEffectTest: public QelTest::PostProcessorTest { };

// Loads GLSL text from memory under the name "texcoord.glsl", with imports resolved through the
// given resources. It builds the program with no specialization values.
GL::Program program_of(GL::Resources &resources, const std::string &text) {
  Qel::IO::Memory io(text.data(), text.size());
  GL::GlslModule module;
  module.load_source(io, &resources, "texcoord.glsl");
  return GL::Program(module, {});
}

// The fragment stage writes the flat effect's texcoord straight out as two floats.
GL::Program texcoord_program(GL::Resources &resources) {
  return program_of(resources, "import flat_effect;\n"
                               "#pragma QEL stage(fragment)\n"
                               "layout(location=0) out vec2 frag_out;\n"
                               "void main() { frag_out = texcoord; }\n");
}

TEST_F(FlatEffectTest, EveryPixelGetsTheCentreOfItsTexel) {
  const GL::Program program = texcoord_program(resources);
  struct Size {
    unsigned w;
    unsigned h;
  };
  for (const Size size: {Size{16, 8}, Size{7, 13}}) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    // Two components selects an RG32F target, so the readback holds two floats per pixel.
    const std::vector<float> out = QelTest::draw_pass(program, GL::ProgramData(), {}, size.w, size.h, 2);
    for (unsigned y = 0; y < size.h; ++y)
      for (unsigned x = 0; x < size.w; ++x) {
        // The readback is row-major from the bottom, two floats per pixel: pixel (x, y) starts at
        // (y * w + x) * 2.
        const float *texcoord = &out[(y * size.w + x) * 2];
        ASSERT_NEAR(texcoord[0], (x + 0.5) / size.w, 1e-6) << x << ", " << y;
        ASSERT_NEAR(texcoord[1], (y + 0.5) / size.h, 1e-6) << x << ", " << y;
      }
  }
}

// Face i's matrix has the columns (1, i, 0), (0, 1, 2i) and (i, 0, 1), so that each face
// gives other directions: at NDC (x, y) the texcoord is (x + i, i x + y, 2 i y + 1).
TEST_F(FlatEffectTest, TheCubeMapFrontEndFillsEveryFaceWithItsDirections) {
  const GL::Program program = program_of(resources, "import cubemap_effect;\n"
                                                    "#pragma QEL stage(fragment)\n"
                                                    "layout(location=0) out vec4 frag_out;\n"
                                                    "void main() { frag_out = vec4(texcoord, 1.0); }\n");
  std::vector<float> faces;
  // Face i gets nine column-major floats. For example, face 2 gets 1, 2, 0, 0, 1, 4, 2, 0, 1.
  for (int i = 0; i < 6; ++i) {
    const float f = static_cast<float>(i);
    for (float value: {1.0f, f, 0.0f, 0.0f, 1.0f, 2 * f, f, 0.0f, 1.0f})
      faces.push_back(value);
  }
  GL::ProgramData data;
  data.uniform_matrix3_array("faces", 6, faces.data());
  constexpr unsigned size = 8;
  GL::TextureCube cube;
  cube.storage(GL::RGBA32F, size, 1);
  const GL::FrameAttachment attachment = GL::make_typed_attachment(GL::COLOR_ATTACHMENT, GL::RGBA32F);
  GL::Framebuffer framebuffer(attachment);
  // A layered attachment lets the single quad draw reach all six faces through the cube-map front
  // end.
  framebuffer.attach_layered(attachment, cube, 0);
  {
    GL::Renderer renderer;
    renderer.begin();
    renderer.set_framebuffer(&framebuffer);
    renderer.set_shader_program(&program, &data);
    resources.get<GL::Mesh>("_fullscreen_quad.mesh").draw(renderer);
    renderer.end();
  }
  // Every value starts at -100, so any texel that the draw does not write fails the checks below.
  std::vector<float> out(6 * size * size * 4, -100.0f);
  // glGetTextureImage returns the six faces in order, each size * size RGBA floats.
  GL::glGetTextureImage(cube.get_id(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(out.size() * sizeof(float)),
                        out.data());
  for (unsigned i = 0; i < 6; ++i)
    for (unsigned y = 0; y < size; ++y)
      for (unsigned x = 0; x < size; ++x) {
        // These are the NDC of the texel centre: x = 0 gives (0.5 / 8) * 2 - 1 = -0.875.
        const double nx = (x + 0.5) / size * 2 - 1;
        const double ny = (y + 0.5) / size * 2 - 1;
        const float *texel = &out[((i * size + y) * size + x) * 4];
        SCOPED_TRACE("face " + std::to_string(i) + " at " + std::to_string(x) + ", " + std::to_string(y));
        // For face 1 at pixel (0, 0), where nx = ny = -0.875, the expected texcoord is (0.125,
        // -1.75, -0.75).
        ASSERT_NEAR(texel[0], nx + i, 1e-5);
        ASSERT_NEAR(texel[1], i * nx + ny, 1e-5);
        ASSERT_NEAR(texel[2], 2 * i * ny + 1, 1e-5);
        ASSERT_EQ(texel[3], 1.0f);
      }
}

}  // namespace

}  // namespace flat_effect_test
}  // namespace
