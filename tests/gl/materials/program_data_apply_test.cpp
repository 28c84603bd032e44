// Applying uniform stores to programs: packed blocks read back from the store's buffer,
// values reaching the program's pixels, blocks shared by layout, and change tracking.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "gl/backends/opengl/commands.h"
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/framebuffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/core/uniform_block.h"
#include "gl/core/vertex_setup.h"
#include "gl/except.h"
#include "gl/materials/program_data.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"
#include "tests/gl/support/module_program.h"

namespace {
namespace program_data_apply_test {

using namespace Qel::GL;
using QelTest::expect_exception;

namespace {

// A block with a binding, a block without one and the default block. Another name of the
// default block's uniform makes another program layout around the same "Material" block.
std::string material_source(const std::string &glow = "glow") {
  // The vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), a triangle covering the whole
  // viewport. Every Material and Extra member is folded into rest, and rest is scaled by 1e-6, so
  // it keeps those members referenced while tint and glow decide the colour.
  return "#version 450\n"
         "layout(std140, binding = 2) uniform Material {\n"
         "  vec4 tint; float gloss; ivec3 steps; mat3 basis; float weights[3];\n"
         "};\n"
         "layout(std140) uniform Extra { vec4 offset; };\n"
         "uniform vec4 " + glow + ";\n"
         "#pragma QEL stage(vertex)\n"
         "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
         "#pragma QEL stage(fragment)\n"
         "out vec4 color;\n"
         "void main() {\n"
         "  float rest = gloss + float(steps.x + steps.y + steps.z) + basis[1][1]\n"
         "    + weights[0] + weights[1] + weights[2] + offset.x;\n"
         "  color = tint + " + glow + " + vec4(rest * 1e-6);\n"
         "}\n";
}

// "Material" as tests/gl/materials/std140_pack.py packs it.
const std::uint32_t packed_material[] = {
  0x3e800000, 0x3f000000, 0x3f400000, 0x3f800000, 0x40000000, 0x00000000, 0x00000000, 0x00000000,
  0x00000001, 0xfffffffe, 0x00000003, 0x00000000, 0x3f800000, 0x40000000, 0x40400000, 0x00000000,
  0x40800000, 0x40a00000, 0x40c00000, 0x00000000, 0x40e00000, 0x41000000, 0x41100000, 0x00000000,
  0x3f000000, 0x00000000, 0x00000000, 0x00000000, 0x3fc00000, 0x00000000, 0x00000000, 0x00000000,
  0x40200000, 0x00000000, 0x00000000, 0x00000000,
};

// The values the packer packs; gloss arrives as an integer and is converted.
void store_material(ProgramData &data) {
  // tint is set only when absent, so a test can store its own tint first and keep it.
  if (!data.find_uniform("tint"))
    data.uniform("tint", 0.25f, 0.5f, 0.75f, 1.0f);
  // std140 puts tint in words 0-3 and gloss in word 4, which is why later tests read index 4 after
  // changing gloss.
  data.uniform("gloss", 2);
  data.uniform("steps", 1, -2, 3);
  const float basis[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // std140 pads each mat3 column to a vec4, so the nine floats take words 12-23; the weights array
  // likewise strides 16 bytes.
  data.uniform_matrix3("basis", basis);
  const float weights[] = {0.5f, 1.5f, 2.5f};
  data.uniform1_array("weights", 3, weights);
}

// The tests look up the default block, which declares no binding, with -1.
const PipelineState::BoundResource *bound(const PipelineState &state, std::int32_t binding) {
  for (const PipelineState::BoundResource &r : state.get_resources())
    if (r.binding == binding && r.used)
      return &r;
  return nullptr;
}

// GL's copy of the block, read from its place in its buffer.
std::vector<std::uint32_t> read_back(const UniformBlock &block) {
  // Resolved once and kept in a static. The block's bytes are read from its offset in its buffer
  // as 32-bit words, which takes the data size to be a multiple of 4.
  static auto read = reinterpret_cast<PFNGLGETNAMEDBUFFERSUBDATAPROC>(get_proc_address("glGetNamedBufferSubData"));
  std::vector<std::uint32_t> words(block.get_data_size() / 4);
  read(block.get_buffer()->get_id(), static_cast<GLintptr>(block.get_offset()),
       static_cast<GLsizeiptr>(block.get_data_size()), words.data());
  return words;
}

class ProgramDataApply: public QelTest::GLTest {
protected:
  void SetUp() override {
    QelTest::GLTest::SetUp();
    program = QelTest::program_from(material_source());
  }

  std::unique_ptr<Program> program;
};

TEST_F(ProgramDataApply, TheBufferHoldsTheBlockAsStd140PacksIt) {
  ProgramData data;
  store_material(data);
  data.uniform("offset", 4.0f, 3.0f, 2.0f, 1.0f);
  data.uniform("glow", 0.0f, 0.0f, 0.0f, 0.0f);
  PipelineState state;
  data.apply(*program, state, 0);

  // Material declares binding 2 in the shader source.
  const PipelineState::BoundResource *material = bound(state, 2);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->get_buffer(), data.get_buffer());
  EXPECT_EQ(read_back(*material->get_block()),
            std::vector<std::uint32_t>(std::begin(packed_material), std::end(packed_material)));

  // Extra declares no binding, so the binding is asked of the program.
  const std::int32_t extra_binding = program->get_uniform_block_binding(Tag("Extra"));
  const PipelineState::BoundResource *extra = bound(state, extra_binding);
  ASSERT_NE(extra, nullptr);
  // 4.0, 3.0, 2.0, 1.0 as floats.
  EXPECT_EQ(read_back(*extra->get_block()),
            (std::vector<std::uint32_t>{0x40800000, 0x40400000, 0x40000000, 0x3f800000}));
  EXPECT_NE(bound(state, -1), nullptr);
}

// The values of a whole store: the blocks fed in full, the default block's glow given.
void store_all(ProgramData &data, float glow_green = 0.0f) {
  store_material(data);
  data.uniform("offset", 4.0f, 3.0f, 2.0f, 1.0f);
  data.uniform("glow", 0.0f, glow_green, 0.0f, 0.0f);
}

TEST_F(ProgramDataApply, GenerationCountsBurstsAndASecondBurstMakesTheStoreDynamic) {
  ProgramData data;
  store_all(data);
  // All the stores made before the first apply count as one burst, generation 1.
  EXPECT_EQ(data.get_generation(), 1u);
  EXPECT_FALSE(data.is_dynamic());
  PipelineState state;
  data.apply(*program, state, 0);
  const Buffer *first = data.get_buffer();
  ASSERT_NE(first, nullptr);
  // After a single burst the buffer is created STATIC.
  EXPECT_EQ(first->get_usage(), STATIC);
  EXPECT_EQ(data.get_generation(), 1u);

  // A change after an apply starts a second burst, which raises the generation and makes the store
  // dynamic; the tint set right after joins the same burst.
  data.uniform("gloss", 3);
  EXPECT_EQ(data.get_generation(), 2u);
  EXPECT_TRUE(data.is_dynamic());
  data.uniform("tint", 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(data.get_generation(), 2u);
  // Frame 1 repacks into a DYNAMIC buffer.
  data.apply(*program, state, 1);
  ASSERT_NE(data.get_buffer(), nullptr);
  EXPECT_EQ(data.get_buffer()->get_usage(), DYNAMIC);
  // tint 1, 1, 1, 1 and gloss 3.0 as floats.
  const std::vector<std::uint32_t> words = read_back(*bound(state, 2)->get_block());
  EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 5),
            (std::vector<std::uint32_t>{0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x40400000}));
  // The apply at frame 1 ended the second burst, so this change starts generation 3.
  data.uniform("gloss", 4);
  EXPECT_EQ(data.get_generation(), 3u);
}

TEST_F(ProgramDataApply, AMovedStoreStartsNotDynamicAndLeavesTheSourceEmpty) {
  ProgramData data;
  store_all(data);
  PipelineState state;
  data.apply(*program, state, 0);
  data.uniform("gloss", 3);
  ASSERT_TRUE(data.is_dynamic());
  // The move carries over the values, the generation and the buffer but resets dynamic. The source
  // is left with no uniforms and no buffer.
  ProgramData moved(std::move(data));
  EXPECT_FALSE(moved.is_dynamic());
  EXPECT_EQ(moved.get_generation(), 2u);
  EXPECT_NE(moved.get_buffer(), nullptr);
  EXPECT_TRUE(data.get_uniform_tags().empty());
  EXPECT_EQ(data.get_buffer(), nullptr);
  moved.apply(*program, state, 1);
  EXPECT_EQ(read_back(*bound(state, 2)->get_block())[4], 0x40400000u);  // 3.0
}

TEST_F(ProgramDataApply, ABufferBlockFedInPartIsRefusedEveryTime) {
  ProgramData data;
  data.uniform("tint", 1.0f, 1.0f, 1.0f, 1.0f);
  PipelineState state;
  // The refusal repeats on the second apply, so a failed apply is never recorded as done.
  for (int attempt = 0; attempt < 2; ++attempt)
    expect_exception<incomplete_uniform_block>([&] { data.apply(*program, state, 0); }, "Material");
}

TEST_F(ProgramDataApply, ABlockFedNothingStaysUnboundAndTheDefaultBlockMayBeFedInPart) {
  auto two_defaults = QelTest::program_from(
      "#version 450\n"
      "uniform vec4 glow;\n"
      "uniform vec4 shade;\n"
      "layout(std140, binding = 2) uniform Material { vec4 tint; };\n"
      "#pragma QEL stage(vertex)\n"
      "void main() { gl_Position = vec4(0.0); }\n"
      "#pragma QEL stage(fragment)\n"
      "out vec4 color;\n"
      "void main() { color = glow + shade + tint; }\n");
  // Material receives nothing, so it stays unbound and no buffer is made. glow alone fills only
  // part of the default block, leaving shade unset, and that is accepted.
  ProgramData data;
  data.uniform("glow", 0.0f, 1.0f, 0.0f, 1.0f);
  PipelineState state;
  data.apply(*two_defaults, state, 0);
  EXPECT_EQ(bound(state, 2), nullptr);
  ASSERT_NE(bound(state, -1), nullptr);
  EXPECT_EQ(data.get_buffer(), nullptr);
}

TEST_F(ProgramDataApply, ProgramsWithTheSameBlockLayoutShareOneBlock) {
  auto other = QelTest::program_from(material_source("shine"));
  // The differing default-block uniform gives different layout hashes, while Material is laid out
  // identically in both programs.
  ASSERT_NE(program->get_reflection().layout_hash, other->get_reflection().layout_hash);
  ProgramData data;
  store_all(data);
  data.uniform("shine", 0.0f, 0.0f, 0.0f, 0.0f);
  PipelineState first, second;
  data.apply(*program, first, 0);
  data.apply(*other, second, 0);
  ASSERT_NE(bound(first, 2), nullptr);
  ASSERT_NE(bound(second, 2), nullptr);
  // Both programs get the same Material UniformBlock, but each has its own default block.
  EXPECT_EQ(bound(first, 2)->get_block(), bound(second, 2)->get_block());
  EXPECT_NE(bound(first, -1)->get_block(), bound(second, -1)->get_block());

  // A change packed for the first program is already there for the second.
  data.uniform("gloss", 5);
  // Packing for the first program clears the shared block's dirty state, so the second apply has
  // nothing left to upload yet reads the new gloss.
  data.apply(*program, first, 1);
  EXPECT_FALSE(bound(first, 2)->get_block()->is_dirty());
  data.apply(*other, second, 1);
  EXPECT_FALSE(bound(second, 2)->get_block()->is_dirty());
  EXPECT_EQ(read_back(*bound(second, 2)->get_block())[4], 0x40a00000u);  // 5.0
}

TEST_F(ProgramDataApply, RemovingAUniformRebuildsEveryProgramsEntries) {
  auto other = QelTest::program_from(material_source("shine"));
  ProgramData data;
  store_all(data);
  data.uniform("shine", 0.0f, 0.0f, 0.0f, 0.0f);
  // Sorts before every other tag, so removing it moves every index.
  data.uniform(Tag(), 7);
  PipelineState first, second;
  data.apply(*program, first, 0);
  data.apply(*other, second, 0);
  // Removing the first tag shifts every stored index. Applying in the reverse order checks that
  // each program rebuilds its own entries.
  data.remove_uniform(Tag());
  data.uniform("gloss", 6);
  data.apply(*other, second, 1);
  data.apply(*program, first, 1);
  std::vector<std::uint32_t> want(std::begin(packed_material), std::end(packed_material));
  want[4] = 0x40c00000;  // 6.0
  EXPECT_EQ(read_back(*bound(first, 2)->get_block()), want);
  // Without steps, Material is incomplete again for both programs.
  data.remove_uniform("steps");
  expect_exception<incomplete_uniform_block>([&] { data.apply(*other, second, 2); }, "Material");
  expect_exception<incomplete_uniform_block>([&] { data.apply(*program, first, 2); }, "Material");
}

TEST_F(ProgramDataApply, AShorterValueFillsTheStartOfItsMemberAndZeroesTheRest) {
  ProgramData data;
  // A single float for a vec4 member: the packer writes 0.5 to word 0 and zeroes words 1-3.
  // store_all keeps this tint because store_material sets tint only when absent.
  data.uniform("tint", 0.5f);
  store_all(data);
  PipelineState state;
  data.apply(*program, state, 0);
  const std::vector<std::uint32_t> words = read_back(*bound(state, 2)->get_block());
  EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 4),
            (std::vector<std::uint32_t>{0x3f000000, 0, 0, 0}));
}

TEST_F(ProgramDataApply, ATiedStoreTakesOnlyTheValuesOfItsProgram) {
  auto textured = QelTest::program_from(
      "#version 450\n"
      "uniform vec4 glow;\n"
      "uniform sampler2D albedo;\n"
      "#pragma QEL stage(vertex)\n"
      "void main() { gl_Position = vec4(0.0); }\n"
      "#pragma QEL stage(fragment)\n"
      "out vec4 color;\n"
      "void main() { color = glow * texture(albedo, vec2(0.5)); }\n");
  // A store tied to a program checks each tag against it. An unknown tag throws key_error and a
  // sampler is refused as invalid_operation, so only glow ends up stored.
  ProgramData data(textured.get());
  data.uniform("glow", 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_THROW(data.uniform("absent", 1.0f), Qel::key_error);
  expect_exception<invalid_operation>([&] { data.uniform("albedo", 0); }, "ProgramData::uniform");
  EXPECT_EQ(data.get_uniform_tags(), std::vector<Tag>{Tag("glow")});
  // An untied store checks nothing and accepts both tags.
  ProgramData untied;
  untied.uniform("absent", 1.0f);
  untied.uniform("albedo", 0);
  EXPECT_EQ(untied.get_uniform_tags().size(), 2u);
}

// Draws the material program's triangle into an 8 x 8 target through a state the store
// was applied to, and reads the middle pixel.
std::array<std::uint8_t, 4> draw(const Program &program, ProgramData &data) {
  Texture2D texture;
  texture.storage(RGBA8, 8, 8, 1);
  Framebuffer framebuffer(COLOR_ATTACHMENT);
  framebuffer.attach(COLOR_ATTACHMENT, texture);
  // The three indices go into a 64-byte index buffer through refresh; no vertex attributes are
  // needed because positions come from gl_VertexID.
  Buffer indices;
  Batch batch(TRIANGLES);
  batch.append({0, 1, 2});
  indices.storage(64, STATIC);
  batch.use_buffer(&indices);
  batch.refresh(0);
  VertexSetup setup;
  setup.set_index_buffer(indices, UNSIGNED_SHORT);
  PipelineState state;
  state.set_framebuffer(&framebuffer);
  state.set_viewport({0, 0, 8, 8});
  state.set_shader_program(&program);
  state.set_vertex_setup(&setup);
  // Applying binds the store's blocks into state before the pipeline is used.
  data.apply(program, state, 0);
  OpenGLCommands commands;
  commands.use_pipeline(&state);
  commands.draw(batch);
  std::array<std::uint8_t, 4> rgba{};
  ::glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Pixel (4,4) lies inside the full-screen triangle, so it holds tint + glow plus the negligible
  // rest term.
  glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Unbinds the pipeline before the local target, buffer and state go out of scope.
  commands.use_pipeline(nullptr);
  return rgba;
}

TEST_F(ProgramDataApply, IntegerValuesOfFloatMembersAndDefaultBlockValuesReachThePixels) {
  struct Case {
    const char *name;
    void (*fill)(ProgramData &);
    std::array<std::uint8_t, 4> want;
  };
  // An integer tint of 1 converts to 1.0 and gives 255 in each channel. With tint 0,0,0,1 and a
  // green glow of 1 the pixel is 0,255,0,255, which shows the default block reached the shader.
  const Case cases[] = {
    // As a data file's "uniform tint 1 1 1 1" stores it: an ivec4.
    {"integer tint", [](ProgramData &d) { d.uniform("tint", 1, 1, 1, 1); store_all(d); }, {255, 255, 255, 255}},
    {"default block glow",
     [](ProgramData &d) {
       d.uniform("tint", 0.0f, 0.0f, 0.0f, 1.0f);
       store_all(d, 1.0f);
     },
     {0, 255, 0, 255}},
  };
  for (const Case &c : cases) {
    ProgramData data;
    c.fill(data);
    EXPECT_EQ(draw(*program, data), c.want) << c.name;
  }
}

// Runs only in ProgramDataCalls, under apitrace.
class ProgramDataTraced: public ProgramDataApply {
protected:
  void SetUp() override {
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in ProgramDataCalls under apitrace";
    ProgramDataApply::SetUp();
  }
};

TEST_F(ProgramDataTraced, Applies) {
  // The marks divide the trace into phases: the first apply, a second program sharing the layout,
  // applies with nothing changed, one change, then a change on each of 1000 frames.
  auto other = QelTest::program_from(material_source("shine"));
  ProgramData data;
  store_all(data);
  data.uniform("shine", 0.0f, 0.0f, 0.0f, 0.0f);
  PipelineState first, second;
  QelTest::mark_trace("first apply");
  data.apply(*program, first, 0);
  QelTest::mark_trace("second program");
  data.apply(*other, second, 0);
  QelTest::mark_trace("unchanged");
  data.apply(*program, first, 1);
  data.apply(*other, second, 1);
  QelTest::mark_trace("one change");
  data.uniform("gloss", 5);
  data.apply(*program, first, 2);
  data.apply(*other, second, 2);
  QelTest::mark_trace("every frame");
  // Frames 3 to 1002 make exactly 1000 changes, matching the 1000 uploads expected in
  // ProgramDataCalls.
  for (int frame = 3; frame < 1003; ++frame) {
    data.uniform("gloss", frame);
    data.apply(*program, first, static_cast<unsigned>(frame));
  }
  QelTest::mark_trace("done");
}

// A buffer is counted whichever GL path's creation call made it.
int buffers_made(const std::vector<std::string> &calls) {
  return QelTest::count_calls(calls, "glCreateBuffers(") + QelTest::count_calls(calls, "glGenBuffers(");
}

TEST(ProgramDataCalls, EachChangeIsUploadedOnceAndAStoreChangedEveryFrameKeepsItsBuffer) {
  // On every GL path, the first apply makes one buffer for both buffered blocks. The second
  // program uploads nothing, and unchanged applies issue no calls at all.
  for (const QelTest::GLPath &path : QelTest::gl_paths) {
    SCOPED_TRACE(path.name);
    const std::vector<std::string> calls = QelTest::trace_tests("ProgramDataTraced.Applies", path);
    const std::vector<std::string> first = QelTest::calls_after(calls, "first apply");
    EXPECT_EQ(buffers_made(first), 1);
    // "Material" and "Extra".
    EXPECT_EQ(QelTest::count_calls(first, "BufferSubData("), 2);
    EXPECT_EQ(QelTest::count_calls(QelTest::calls_after(calls, "second program"), "BufferSubData("), 0);
    EXPECT_EQ(QelTest::calls_after(calls, "unchanged"), std::vector<std::string>{});
    // The store turns dynamic: a fresh buffer, both blocks uploaded into it.
    const std::vector<std::string> change = QelTest::calls_after(calls, "one change");
    EXPECT_EQ(buffers_made(change), 1);
    EXPECT_EQ(QelTest::count_calls(change, "BufferSubData("), 2);
    const std::vector<std::string> frames = QelTest::calls_after(calls, "every frame");
    EXPECT_EQ(buffers_made(frames), 0);
    // Only gloss changes each frame, so Material alone is uploaded once per frame into the buffer
    // made at the change.
    EXPECT_EQ(QelTest::count_calls(frames, "BufferSubData("), 1000);
  }
}

}  // namespace

}  // namespace program_data_apply_test
}  // namespace
