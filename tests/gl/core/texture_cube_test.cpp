/*
 * Tests TextureCube: texel directions, worked by hand and by sampling on the GPU, whole levels
 * split across the six faces, images of six squares stacked in a column, and face statements in
 * description files. CubeSampler holds a program, a vertex array, a nearest sampler and a
 * one-pixel RGBA8 target for the life of a test. Each sample call binds them with the cube, draws
 * one triangle over the pixel, reads it back and unbinds everything. face_bytes turns a face index
 * into its GL face target, so read_level reads that face alone.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/texture.h"
#include "gl/core/framebuffer.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_cube.h"
#include "gl/except.h"
#include "graphics/image.h"
#include "tests/gl/core/texture_files_helpers.h"
#include "tests/gl/core/texture_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace texture_cube_test {

namespace GL = Qel::GL;
using Bytes = std::vector<std::uint8_t>;
using QelTest::error_text;
using QelTest::texture_fixture;

namespace {

class TextureCubeTest: public QelTest::GLTest {
protected:
  // Gives each test a scratch directory where description text is written and then loaded.
  QelTest::TextureFiles files;
};

// Casts the looked-up address to F; each caller must name the PFN type that matches the function.
template<typename F>
F entry(const char *name) {
  return reinterpret_cast<F>(GL::get_proc_address(name));
}

Qel::Graphics::Image decoded(const std::string &name) {
  Qel::Graphics::Image image;
  image.load_file(texture_fixture(name));
  return image;
}

Bytes face_bytes(const GL::TextureCube &cube, unsigned level, unsigned face) {
  return QelTest::read_level(cube, level, GL::get_gl_cube_face(face));
}

// gl_VertexID 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a triangle covering the whole clip
// square, so the single pixel is drawn with no vertex buffer.
const char *const vertex_source = R"(#version 450 core
void main() {
  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)";

// textureLod at level 0 reads only the base level, whatever the cube's mipmap state; the direction
// sits at uniform location 0 and the cube at unit 0.
const char *const fragment_source = R"(#version 450 core
layout(binding = 0) uniform samplerCube cube;
layout(location = 0) uniform vec3 direction;
layout(location = 0) out vec4 colour;
void main() {
  colour = textureLod(cube, direction, 0.0);
}
)";

// Draws the cube sampled along each direction into a one-pixel target, nearest texel.
class CubeSampler {
public:
  // The target is attached and refreshed here, once, so each sample call only has to bind the
  // framebuffer.
  CubeSampler() {
    target.storage(GL::RGBA8, 1, 1, 1);
    framebuffer.attach(GL::COLOR_ATTACHMENT, target);
    framebuffer.refresh();
    program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
    for (auto [stage, source]: {std::pair{GLenum(GL_VERTEX_SHADER), vertex_source},
                                std::pair{GLenum(GL_FRAGMENT_SHADER), fragment_source}}) {
      GLuint shader = entry<PFNGLCREATESHADERPROC>("glCreateShader")(stage);
      entry<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &source, nullptr);
      entry<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
      entry<PFNGLATTACHSHADERPROC>("glAttachShader")(program, shader);
      // Deleting an attached shader only marks it; GL keeps it while the program holds it.
      entry<PFNGLDELETESHADERPROC>("glDeleteShader")(shader);
    }
    entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
    entry<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays")(1, &vao);
    entry<PFNGLGENSAMPLERSPROC>("glGenSamplers")(1, &sampler);
    auto parameter = entry<PFNGLSAMPLERPARAMETERIPROC>("glSamplerParameteri");
    // Nearest filtering both ways makes a sample return exactly one texel, never a blend; as a
    // sampler object bound to unit 0, it takes the place of the cube's own filter settings.
    parameter(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    parameter(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }

  ~CubeSampler() {
    entry<PFNGLDELETESAMPLERSPROC>("glDeleteSamplers")(1, &sampler);
    entry<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays")(1, &vao);
    entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(program);
  }

  Bytes sample(const GL::TextureCube &cube, const GL::TextureCube::Direction &d) {
    entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer.get_id());
    entry<PFNGLUSEPROGRAMPROC>("glUseProgram")(program);
    entry<PFNGLUNIFORM3FPROC>("glUniform3f")(0, d.x, d.y, d.z);
    entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray")(vao);
    // The back end's scratch record is cleared before the cube is bound by hand to unit 0, the
    // unit named by binding = 0 in the shader.
    GL::OpenGLTexture::unbind_scratch();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.get_id());
    entry<PFNGLBINDSAMPLERPROC>("glBindSampler")(0, sampler);
    // A 1x1 viewport matches the one-pixel target.
    glViewport(0, 0, 1, 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    Bytes rgba(4);
    // One RGBA8 pixel is 4 bytes; an alignment of 1 keeps the read tightly packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Everything bound above is unbound again, so later code starts from GL's default bindings.
    entry<PFNGLBINDSAMPLERPROC>("glBindSampler")(0, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray")(0);
    entry<PFNGLUSEPROGRAMPROC>("glUseProgram")(0);
    entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, 0);
    return rgba;
  }

private:
  // Declared before framebuffer, so the target is built first and destroyed last, after the
  // framebuffer it is attached to.
  GL::Texture2D target;
  GL::Framebuffer framebuffer{GL::COLOR_ATTACHMENT};
  GLuint program = 0;
  GLuint vao = 0;
  GLuint sampler = 0;
};

}  // namespace

// Hand calculation on size 2: texel 0 has s = t = -0.5, texel 1 has +0.5; the result is
// the face direction plus s and t times their directions.
TEST_F(TextureCubeTest, TexelDirections) {
  GL::TextureCube cube;
  // Size 2 with one level: on each face, texel 0 sits at s or t = -0.5 and texel 1 at +0.5.
  cube.storage(GL::RGBA8, 2, 1);
  struct Case { GL::TextureCubeFace face; unsigned u, v; GL::TextureCube::Direction want; };
  // On NEGATIVE_Z, texel (1, 1) has s = t = +0.5. Starting from the face direction (0, 0, -1), the
  // wanted (-0.5, -0.5, -1) follows with s along (-1, 0, 0) and t along (0, -1, 0).
  const Case cases[] = {
    {GL::POSITIVE_X, 0, 0, {1.0f, 0.5f, 0.5f}},
    {GL::NEGATIVE_Z, 1, 1, {-0.5f, -0.5f, -1.0f}},
    {GL::POSITIVE_Y, 1, 0, {0.5f, 1.0f, -0.5f}},
    {GL::NEGATIVE_X, 0, 1, {-1.0f, -0.5f, -0.5f}},
  };
  for (const Case &c: cases)
    EXPECT_EQ(cube.get_texel_direction(c.face, c.u, c.v), c.want) << c.face << " " << c.u << " " << c.v;
  // The per-face s and t directions are also public statics: s on POSITIVE_Z runs along +x, and t
  // on NEGATIVE_Y runs along -z.
  EXPECT_EQ(GL::TextureCube::get_s_direction(GL::POSITIVE_Z), (GL::TextureCube::Direction{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(GL::TextureCube::get_t_direction(GL::NEGATIVE_Y), (GL::TextureCube::Direction{0.0f, 0.0f, -1.0f}));
}

// Sampling along a texel's direction returns that texel, on every face.
TEST_F(TextureCubeTest, DirectionsLandOnTheirTexels) {
  constexpr unsigned size = 4;
  GL::TextureCube cube;
  cube.storage(GL::RGBA8, size, 1);
  // 384 bytes, six faces of 4x4 RGBA8, counting from 1 and wrapping at 256; image(0, ...) takes
  // them face after face.
  Bytes faces = QelTest::counting_bytes(6 * size * size * 4, 1);
  cube.image(0, faces.data());
  CubeSampler sampler;
  for (unsigned face = 0; face < 6; ++face)
    for (unsigned v = 0; v < size; ++v)
      for (unsigned u = 0; u < size; ++u) {
        // The bytes lie face first, then row v, then column u, at 4 bytes a texel: face 1, v 2, u
        // 3 starts at ((1 x 4 + 2) x 4 + 3) x 4 = 108.
        std::size_t at = ((face * size + v) * size + u) * 4;
        Bytes texel(faces.begin() + static_cast<std::ptrdiff_t>(at), faces.begin() + static_cast<std::ptrdiff_t>(at + 4));
        auto direction = cube.get_texel_direction(static_cast<GL::TextureCubeFace>(face), u, v);
        EXPECT_EQ(sampler.sample(cube, direction), texel) << "face " << face << " texel " << u << ", " << v;
      }
}

TEST_F(TextureCubeTest, WholeLevelsAndTheirBytes) {
  GL::TextureCube cube;
  // Level 1 of a size-4 cube is 2x2, which is 16 bytes of RGBA8 per face and 96 bytes over the six
  // faces.
  cube.storage(GL::RGBA8, 4, 0);
  EXPECT_EQ(cube.get_level_data_size(1), 96u);
  Bytes level = QelTest::counting_bytes(96, 40);
  EXPECT_THROW(cube.image(1, level.data(), 95), GL::incompatible_data);
  cube.image(1, level.data(), 96);
  // A whole-level upload hands the faces their bytes in order, 16 bytes each.
  for (unsigned face = 0; face < 6; ++face)
    EXPECT_EQ(face_bytes(cube, 1, face), Bytes(level.begin() + face * 16, level.begin() + (face + 1) * 16)) << face;
  Bytes texel(4);
  // Level 1 is 2 wide, so x 2 with w 1 ends at 3 and fails. In the next call, y 10 plus h
  // 0xFFFFFFF8 wraps in 32 bits to 2 and must still fail.
  EXPECT_THROW(cube.sub_image(GL::POSITIVE_X, 1, 2, 0, 1, 1, texel.data()), std::out_of_range);
  EXPECT_THROW(cube.sub_image(GL::POSITIVE_X, 0, 0, 10, 1, 0xFFFFFFF8u, texel.data()), std::out_of_range);
}

TEST_F(TextureCubeTest, StackedImages) {
  // 384 is six times 64, so the image is six 64x64 squares in a column, giving a cube of size 64
  // with 7 levels.
  Qel::Graphics::Image stacked = decoded("rgb-64x384.png");
  GL::TextureCube made, rgba, srgb, odd;
  made.image(stacked, 0);
  EXPECT_EQ(made.get_format(), GL::RGB8);
  EXPECT_EQ(made.get_size(), 64u);
  EXPECT_EQ(made.get_levels(), 7u);
  // A row of 64 RGB texels is 192 bytes. Once the rows run bottom first, face k is the k-th block
  // of 12288 bytes, so face 0 is the bottom square.
  Bytes samples = QelTest::bottom_row_first(QelTest::convert_raw(texture_fixture("rgb-64x384.png"), "rgb"), 64 * 3);
  const std::size_t face_size = 64 * 64 * 3;
  for (unsigned face = 0; face < 6; ++face)
    EXPECT_EQ(face_bytes(made, 0, face),
              Bytes(samples.begin() + static_cast<std::ptrdiff_t>(face * face_size),
                    samples.begin() + static_cast<std::ptrdiff_t>((face + 1) * face_size))) << face;

  // 383 rows do not split into six squares.
  EXPECT_EQ(error_text([&] { odd.image(decoded("rgb-64x383.png"), 0); }), "TextureCube::image");
  rgba.storage(GL::RGBA8, 64, 0);
  // An RGB image does not fit RGBA8 storage, but SRGB8 storage takes it.
  EXPECT_THROW(rgba.image(stacked, 0), GL::incompatible_data);
  srgb.storage(GL::SRGB8, 64, 0);
  EXPECT_NO_THROW(srgb.image(stacked, 0));
}

TEST_F(TextureCubeTest, FaceStatements) {
  // 24 bytes fill level 0 of all faces, then NEGATIVE_Y alone is replaced.
  auto t = files.load_text("type cube;\nstorage RGBA8 1 1;\nraw_data \"abcdefghijklmnopqrstuvwx\";\n"
                           "raw_data NEGATIVE_Y \"ABCD\";\n");
  // A dynamic_cast to a reference throws std::bad_cast if the description made another kind.
  auto &cube = dynamic_cast<GL::TextureCube &>(*t);
  // Faces are read in the enum's order, so NEGATIVE_Y, the face replaced, is the fourth.
  const char *const want[] = {"abcd", "efgh", "ijkl", "ABCD", "qrst", "uvwx"};
  for (unsigned face = 0; face < 6; ++face)
    EXPECT_EQ(face_bytes(cube, 0, face), Bytes(want[face], want[face] + 4)) << face;

  // With no storage statement, the face image sets the storage: 32x32 gives 6 levels, 32 down to
  // 1.
  auto faced = files.load_text("type cube;\nexternal_image POSITIVE_Z \"rgba-32x32.png\";\n");
  auto &image_cube = dynamic_cast<GL::TextureCube &>(*faced);
  EXPECT_EQ(image_cube.get_levels(), 6u);
  EXPECT_EQ(face_bytes(image_cube, 0, GL::POSITIVE_Z),
            QelTest::bottom_row_first(QelTest::convert_raw(texture_fixture("rgba-32x32.png"), "rgba"), 32 * 4));

  struct Case { const char *text, *error; };
  // Each error names the file and the line of its statement. Face names must match in case, a face
  // of 1x1 RGBA8 needs 4 bytes rather than 3, and a 64x384 image cannot fill one face.
  const Case cases[] = {
    {"type cube;\nstorage RGBA8 1 1;\nraw_data positive_x \"abcd\";\n",
     "t.tex:3: Qel::lexical_error (conversion of 'positive_x' to TextureCubeFace)"},
    {"type cube;\nstorage RGBA8 1 1;\nraw_data POSITIVE_X \"abc\";\n",
     "t.tex:3: Qel::GL::incompatible_data (TextureCube::image)"},
    {"type cube;\nexternal_image POSITIVE_X \"rgb-64x384.png\";\n",
     "t.tex:2: Qel::GL::incompatible_data (TextureCube::image)"},
  };
  for (const Case &c: cases)
    EXPECT_EQ(error_text([&] { files.load_text(c.text); }), c.error) << c.text;
}

}  // namespace texture_cube_test
}  // namespace
