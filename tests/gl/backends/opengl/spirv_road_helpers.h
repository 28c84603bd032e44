#ifndef QEL_TESTS_GL_BACKENDS_OPENGL_SPIRV_ROAD_HELPERS_H
#define QEL_TESTS_GL_BACKENDS_OPENGL_SPIRV_ROAD_HELPERS_H

// One module drawn by both roads of the compiler: its GLSL stages through glShaderSource
// and its SPIR-V module through glShaderBinary and glSpecializeShader, each into an 8x8
// RGBA32F target, with the same textures and image bound.

#include <string>
#include <vector>
#include <GL/gl.h>

namespace QelTest {

struct RoadPixels {
  // The 8x8 target and the 8x8 RGBA32F image at image unit 2, bottom row first.
  std::vector<float> color;
  std::vector<float> image;
  // The compiler's, the driver's or the linker's complaint; empty when it drew.
  std::string failure;
};

// Bound for every draw: at unit 0 "sampler2D tex", a 4x4 RGBA32F texture with its three
// levels; at unit 1 "sampler2DShadow depth", a 4x4 depth texture comparing LEQUAL; at
// image unit 2 "image2D img"
// (rgba32f; uniforms share one binding space), an 8x8 image of zeros before each draw.
class RoadDrawer {
public:
  static constexpr int size = 8;

  RoadDrawer();
  ~RoadDrawer();
  RoadDrawer(const RoadDrawer &) = delete;
  RoadDrawer &operator=(const RoadDrawer &) = delete;

  RoadPixels draw_glsl(const std::string &module_text);
  RoadPixels draw_spirv(const std::string &module_text);

private:
  RoadPixels draw(GLuint program);

  GLuint target = 0;
  GLuint framebuffer = 0;
  GLuint vertex_array = 0;
  GLuint texture = 0;
  GLuint depth = 0;
  GLuint image = 0;
};

// Where two renderings differ beyond the tolerance, relative to the larger magnitude (and
// absolute below 1); NaN matches NaN. Empty when they agree.
std::string pixel_differences(const std::vector<float> &glsl, const std::vector<float> &spirv, float tolerance);

}  // namespace QelTest

#endif
