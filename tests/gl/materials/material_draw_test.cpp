// An unlit material's colour drawn by its program variant, fed with bare GL calls until
// the renderer hands uniform stores to programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl/backends/opengl/extensions.h"
#include "gl/core/program.h"
#include "gl/materials/unlit_material.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace material_draw_test {

using namespace Qel::GL;

namespace {

// A column-major 4 x 4 identity. It goes to every camera matrix and to world_obj_matrix, so the
// corner positions reach clip space unchanged.
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One uniform block of the program, filled by member name into a buffer of its own.
class BlockData {
public:
  // Reads the block's byte size and the binding point the program gave it, then zero-fills a CPU
  // copy of that size. Every member the test never sets keeps the value zero.
  BlockData(GLuint program, const char *block_name): program(program) {
    index = glGetUniformBlockIndex(program, block_name);
    EXPECT_NE(index, GL_INVALID_INDEX) << block_name;
    GLint size = 0;
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_BINDING, &binding);
    data.assign(static_cast<std::size_t>(size), 0);
  }
  // Detaches the binding point before deleting the buffer. If bind was never called, buffer is
  // still 0, which glDeleteBuffers ignores.
  ~BlockData() {
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), 0);
    glDeleteBuffers(1, &buffer);
  }
  // A copy would delete and unbind the same buffer twice.
  BlockData(const BlockData &) = delete;
  BlockData &operator=(const BlockData &) = delete;

  // Members the compiler dropped are skipped.
  void set(const char *name, const void *values, std::size_t size) {
    GLuint member = glGetProgramResourceIndex(program, GL_UNIFORM, name);
    if (member == GL_INVALID_INDEX)
      return;
    const GLenum property = GL_OFFSET;
    GLint offset = 0;
    glGetProgramResourceiv(program, GL_UNIFORM, member, 1, &property, 1, nullptr, &offset);
    std::memcpy(data.data() + offset, values, size);
  }
  // Uploads the CPU copy once, into a new buffer, and attaches that buffer to the block's binding
  // point. A set call after this never reaches the GPU, so every member must be set first.
  void bind() {
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), buffer);
  }

private:
  GLuint program;
  GLuint index = 0;
  GLint binding = 0;
  GLuint buffer = 0;
  std::vector<unsigned char> data;
};

// Reads the material's stored uniform as floats. The result of find_uniform is dereferenced
// directly, so the name must be one the material stores.
const float *uniform_of(const Material &material, const char *name) {
  const ProgramData &data = material.get_shader_data();
  return static_cast<const float *>(data.get_data(*data.find_uniform(Tag(name))));
}

class MaterialDraw: public QelTest::GLTest { };

}  // namespace

TEST_F(MaterialDraw, UnlitColourReachesTheScreen) {
  for (const Extension *needed : {&ARB_vertex_array_object, &ARB_vertex_buffer_object, &ARB_vertex_shader,
                                  &ARB_uniform_buffer_object, &ARB_program_interface_query, &EXT_framebuffer_object})
    needed->require();
  Resources resources(true);
  UnlitMaterial material;
  material.set_color(Color(0.25f, 0.5f, 0.75f, 1.0f));
  // The variant chosen for the material and an empty argument; its id is used for every bare GL
  // call below.
  const Program &program = *material.create_compatible_shader({});
  const GLuint id = program.get_id();

  BlockData camera(id, "CameraTransform");
  for (const char *name : {"eye_world_matrix", "world_eye_matrix", "clip_eye_matrix", "eye_clip_matrix"})
    camera.set(name, identity, sizeof(identity));
  camera.bind();
  BlockData surface(id, "UnlitMaterial");
  // The member names are the same as the material's uniform tags, so each value goes straight from
  // the material's store into the block copy.
  surface.set("unlit_material.color", uniform_of(material, "unlit_material.color"), 4 * sizeof(float));
  surface.set("alpha_cutoff.cutoff", uniform_of(material, "alpha_cutoff.cutoff"), sizeof(float));
  surface.set("alpha_cutoff.feather", uniform_of(material, "alpha_cutoff.feather"), sizeof(float));
  surface.bind();

  // One triangle with corners (-1, -1), (3, -1) and (-1, 3), each with w = 1, covers the whole
  // clip square from -1 to 1. It feeds attribute 0 with four floats per vertex.
  const float corners[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
  GLuint vertex_array = 0;
  GLuint vertices = 0;
  glGenVertexArrays(1, &vertex_array);
  glBindVertexArray(vertex_array);
  glGenBuffers(1, &vertices);
  glBindBuffer(GL_ARRAY_BUFFER, vertices);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glUseProgram(id);
  // world_obj_matrix lies outside the blocks, so it is set with glUniform, which acts on the
  // current program and so must come after glUseProgram. The normal matrix may be compiled out, so
  // a missing location is allowed for it.
  const GLint object = glGetUniformLocation(id, "world_obj_matrix");
  ASSERT_GE(object, 0);
  glUniformMatrix4fv(object, 1, GL_FALSE, identity);
  const float normal_identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const GLint normal = glGetUniformLocation(id, "world_obj_normal_matrix");
  if (normal >= 0)
    glUniformMatrix3fv(normal, 1, GL_FALSE, normal_identity);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The whole 64 x 64 window, whatever viewport an earlier test of the program left; the
  // device's own state is put back afterwards.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, 64, 64);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  unsigned char rgba[4] = {};
  // Pixel (32, 32) is the middle of the 64 x 64 viewport and lies inside the triangle.
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glUseProgram(0);
  glBindVertexArray(0);
  glDeleteBuffers(1, &vertices);
  glDeleteVertexArrays(1, &vertex_array);

  // 0.25, 0.5, 0.75 and 1 of 255.
  const int expected[4] = {64, 128, 191, 255};
  // A tolerance of 1 allows for rounding: 0.25 x 255 = 63.75 becomes 64, and 0.75 x 255 = 191.25
  // becomes 191.
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(rgba[i], expected[i], 1) << i;
}

}  // namespace material_draw_test
}  // namespace
