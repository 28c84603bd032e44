// What applying a state's program sends: the program, its uniform blocks and the clip
// distances it writes, read back from GL.
#include <gtest/gtest.h>
#include <array>
#include <string>
#include "gl/backends/opengl/commands.h"
#include "gl/core/pipeline_state.h"
#include "tests/gl/backends/opengl/draw_helpers.h"
#include "tests/gl/support/module_program.h"
#include "tests/gl/support/raw_draw.h"

namespace {
namespace pipeline_program_test {

namespace GL = Qel::GL;

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Each test runs on the device that DrawTest sets up and uses states through one OpenGLCommands,
// so the commands can compare each state with the one they used before.
class PipelineProgram: public QelTest::DrawTest {
protected:
  // Ending the pipeline first unbinds what the last used state left bound, such as the uniform
  // buffer and the device's record of it, while the device still exists for the base tear-down.
  void TearDown() override {
    commands.use_pipeline(nullptr);
    QelTest::DrawTest::TearDown();
  }

  GL::OpenGLCommands commands;
};

// Returns one indexed integer of GL state, such as the buffer bound at one uniform binding point;
// v stays 0 if the query writes nothing.
GLint get_indexed(GLenum name, GLuint index) {
  GLint v = 0;
  Qel::GL::glGetIntegeri_v(name, index, &v);
  return v;
}

// The block's range sits after another block in the same buffer, so its start offset is past zero,
// and GL must report that same start, the block's size and the buffer at the binding point.
TEST_F(PipelineProgram, ANamedBlockIsBoundAtItsBindingPoint) {
  auto program = QelTest::program_from(
    "#version 330\n"
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
    "#pragma QEL stage(fragment)\n"
    "layout(std140) uniform Shade { vec4 shade; };\n"
    "out vec4 color;\n"
    "void main() { color = shade; }\n");
  // A negative binding means the program has no such block; the ASSERT stops the test before the
  // value is cast to an unsigned index.
  const std::int32_t binding = program->get_uniform_block_binding(GL::Tag("Shade"));
  ASSERT_GE(binding, 0);
  const auto &blocks = program->get_reflection().uniform_blocks;
  // The reflected layout of Shade is the layout both UniformBlocks below are built on.
  const auto &info = *std::find_if(blocks.begin(), blocks.end(), [](const auto &b) { return b.name == "Shade"; });
  GL::UniformBlock block(info);
  const float shade[4] = {0.2f, 1.0f, 0.4f, 1.0f};
  block.store(program->get_uniform_info(GL::Tag("shade")), 1, shade);
  // A second block in front, so that the range starts past the buffer's start.
  GL::UniformBlock front(info);
  GL::Buffer buffer;
  buffer.storage(1024, GL::STATIC);
  front.use_buffer(&buffer);
  // Passing front makes block follow front in the buffer; the ASSERT after this confirms the
  // offset is nonzero, which is the case this test exists for.
  block.use_buffer(&buffer, &front);
  ASSERT_GT(block.get_offset(), 0u);
  // The block is refreshed before the state is used, so the draw reads the stored shade.
  block.refresh(0);

  QelTest::Target target(8, 8);
  QelTest::TriangleSetup triangle;
  GL::PipelineState state;
  state.set_framebuffer(&target.framebuffer);
  state.set_vertex_setup(&triangle.setup);
  state.set_shader_program(program.get());
  state.set_uniform_block(binding, &block);
  commands.use_pipeline(&state);
  commands.draw(triangle.batch);
  // Each channel is the shade times 255: 0.2 → 51, 1.0 → 255, 0.4 → 102.
  EXPECT_EQ(QelTest::read_pixel(4, 4), (Pixel{51, 255, 102, 255}));
  const auto at = static_cast<GLuint>(binding);
  EXPECT_EQ(static_cast<GLuint>(get_indexed(GL_UNIFORM_BUFFER_BINDING, at)), buffer.get_id());
  EXPECT_EQ(static_cast<std::uint64_t>(get_indexed(GL_UNIFORM_BUFFER_START, at)), block.get_offset());
  // One std140 vec4 is 4 floats of 4 bytes, so the bound range is 16 bytes.
  EXPECT_EQ(get_indexed(GL_UNIFORM_BUFFER_SIZE, at), 16);
  // While a state holds a block here, the device records 1 for this binding point.
  EXPECT_EQ(GL::Device::get_current().bound_uniform_blocks[at], 1u);

  // Ending the pipeline must clear both the GL binding and the device's record.
  commands.use_pipeline(nullptr);
  EXPECT_EQ(get_indexed(GL_UNIFORM_BUFFER_BINDING, at), 0);
  EXPECT_EQ(GL::Device::get_current().bound_uniform_blocks[at], 0u);
}

// Values come column by column; a row-major member must reach the shader as the same
// matrix, not its transpose.
TEST_F(PipelineProgram, ARowMajorMatrixOfANamedBlockReadsAsGiven) {
  auto program = QelTest::program_from(
    "#version 330\n"
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
    "#pragma QEL stage(fragment)\n"
    "layout(std140) uniform Transform { layout(row_major) mat4 m; };\n"
    "out vec4 color;\n"
    "void main() { color = m * vec4(1.0, 2.0, 2.0, 1.0); }\n");
  const std::int32_t binding = program->get_uniform_block_binding(GL::Tag("Transform"));
  ASSERT_GE(binding, 0);
  // The reflection marks m as row-major, and m.block points at the Transform block info that the
  // UniformBlock is built from.
  const GL::ProgramReflection::UniformInfo &m = program->get_uniform_info(GL::Tag("m"));
  EXPECT_TRUE(m.row_major);
  GL::UniformBlock block(*m.block);
  // Columns (0.2, 0, 0, 0), (0, 0.2, 0, 0), (0, 0, 0.2, 0), (0.2, 0.4, 0, 1).
  const float values[16] = {0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.2f, 0, 0.2f, 0.4f, 0, 1};
  // The values are stored as a column-by-column list; the store has to turn them into the
  // row-major layout the shader declares.
  block.store(m, 1, values);
  GL::Buffer buffer;
  buffer.storage(256, GL::STATIC);
  block.use_buffer(&buffer);
  block.refresh(0);

  QelTest::Target target(8, 8);
  QelTest::TriangleSetup triangle;
  GL::PipelineState state;
  state.set_framebuffer(&target.framebuffer);
  state.set_vertex_setup(&triangle.setup);
  state.set_shader_program(program.get());
  state.set_uniform_block(binding, &block);
  commands.use_pipeline(&state);
  // Expected pixel from (0.4, 0.8, 0.4, 1) times 255: 102, 204, 102, 255.
  commands.draw(triangle.batch);
  // m × (1, 2, 2, 1) = (0.4, 0.8, 0.4, 1); the transpose would give (0.2, 0.4, 0.4, 1).
  EXPECT_EQ(QelTest::read_pixel(4, 4), (Pixel{102, 204, 102, 255}));
}

// Only gl_ClipDistance[highest] is written, so the array has highest + 1 elements: 3 gives four
// distances, 1 gives two.
std::string clipping_program(unsigned highest) {
  return "#version 330\n#pragma QEL stage(vertex)\n"
         "void main() { gl_Position = vec4(0.0); gl_ClipDistance[" + std::to_string(highest) + "] = 1.0; }\n"
         "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
}

// Applying a state enables GL_CLIP_DISTANCEi for each distance its program writes and disables the
// rest, including when the program is removed.
TEST_F(PipelineProgram, ClipDistancesFollowTheProgram) {
  auto four = QelTest::program_from(clipping_program(3));
  auto two = QelTest::program_from(clipping_program(1));
  // The compiler's program mode does not count the distances a stage writes yet; the
  // counts of the sources stand in for it.
  const_cast<GL::ProgramReflection &>(four->get_reflection()).n_clip_distances = 4;
  // These hand-set counts are highest + 1 of each source above.
  const_cast<GL::ProgramReflection &>(two->get_reflection()).n_clip_distances = 2;
  struct Step {
    const GL::Program *program;
    std::array<bool, 5> enabled;
  };
  // Each step lists the expected state of the first five clip caps after applying; the fifth stays
  // false to show nothing past the count is enabled, and a null program must leave all of them
  // disabled.
  const Step steps[] = {
    {four.get(), {true, true, true, true, false}},
    {two.get(), {true, true, false, false, false}},
    {nullptr, {false, false, false, false, false}},
  };
  GL::PipelineState state;
  for (const Step &step: steps) {
    state.set_shader_program(step.program);
    // apply() is called on the state directly, with no commands object, and the caps are read
    // straight back with glIsEnabled.
    state.apply();
    for (unsigned i = 0; i < 5; ++i)
      EXPECT_EQ(glIsEnabled(GL_CLIP_DISTANCE0 + i) != GL_FALSE, step.enabled[i]) << i;
  }
}

}  // namespace

}  // namespace pipeline_program_test
}  // namespace
