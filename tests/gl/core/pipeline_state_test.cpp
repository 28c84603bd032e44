// The pipeline state's setters: which group bits and binding records they mark, what an
// apply clears, and what applied states do to the pixels of a draw.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>
#include "gl/core/buffer.h"
#include "gl/core/framebuffer.h"
#include "gl/core/module.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/core/uniform_block.h"
#include "gl/except.h"
#include "tests/gl/support/expect_invalid_argument.h"
#include "tests/gl/support/state_draw.h"

namespace {
namespace pipeline_state_test {

namespace GL = Qel::GL;

namespace {

// Setters take the objects by address only; these stand in for real ones.
template<typename T>
const T *fake(std::uintptr_t n) {
  // Multiplying by 64 gives distinct, non-null, aligned values, e.g. fake<T>(1) is 64 and
  // fake<T>(3) is 192; equal n gives equal pointers, which the tests rely on when comparing
  // records.
  return reinterpret_cast<const T *>(n * 64);
}

// bit is the whole get_changes mask expected after the setter runs once on a fresh state.
struct SetterCase {
  const char *name;
  void (*set)(GL::PipelineState &);
  std::uint32_t bit;
};

// Several setters share a group: front face and cull mode share 0x80, both depth fields share
// 0x100, and texture, image and storage bindings all mark 0x10; the scissor value differs from the
// default Rect() only by its origin and size.
const SetterCase setter_cases[] = {
  {"framebuffer", [](GL::PipelineState &s) { s.set_framebuffer(fake<GL::Framebuffer>(1)); }, 0x1},
  {"viewport", [](GL::PipelineState &s) { s.set_viewport({0, 0, 800, 600}); }, 0x2},
  {"scissor", [](GL::PipelineState &s) { s.set_scissor({-1, 0, 0xFFFFFFFF, 0xFFFFFFFF}); }, 0x4},
  {"program", [](GL::PipelineState &s) { s.set_shader_program(fake<GL::Program>(1)); }, 0x8},
  {"vertex setup", [](GL::PipelineState &s) { s.set_vertex_setup(fake<GL::VertexSetup>(1)); }, 0x40},
  {"front face", [](GL::PipelineState &s) { s.set_front_face(GL::CLOCKWISE); }, 0x80},
  {"cull mode", [](GL::PipelineState &s) { s.set_face_cull(GL::CULL_BACK); }, 0x80},
  {"depth", [](GL::PipelineState &s) { s.set_depth_test(GL::DepthTest(GL::LEQUAL, true)); }, 0x100},
  {"depth write", [](GL::PipelineState &s) { GL::DepthTest t; t.write = false; s.set_depth_test(t); }, 0x100},
  {"stencil reference", [](GL::PipelineState &s) { GL::StencilTest t; t.reference = 1; s.set_stencil_test(t); }, 0x200},
  {"stencil pass", [](GL::PipelineState &s) { GL::StencilTest t; t.depth_pass_op = GL::REPLACE; s.set_stencil_test(t); }, 0x200},
  {"blend", [](GL::PipelineState &s) { s.set_blend(GL::Blend(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA)); }, 0x400},
  {"blend constant", [](GL::PipelineState &s) { GL::Blend b; b.constant.a = 0.5f; s.set_blend(b); }, 0x400},
  {"alpha to coverage", [](GL::PipelineState &s) { GL::Blend b; b.alpha_to_coverage = true; s.set_blend(b); }, 0x400},
  {"primitive type", [](GL::PipelineState &s) { s.set_primitive_type(GL::LINES); }, 0x800},
  {"patch size", [](GL::PipelineState &s) { s.set_patch_size(3); }, 0x1000},
  {"texture", [](GL::PipelineState &s) { s.set_texture(0, fake<GL::Texture>(1), fake<GL::Sampler>(1)); }, 0x10},
  {"image", [](GL::PipelineState &s) { s.set_image(2, fake<GL::Texture>(1)); }, 0x10},
  {"storage", [](GL::PipelineState &s) { s.set_storage_block(1, fake<GL::Buffer>(1)); }, 0x10},
};

// Calling the setter twice must give the same mask as calling it once, so bits are only ever set,
// never toggled.
TEST(PipelineState, EachSetterMarksItsGroupOnlyWhenTheValueChanges) {
  for (const SetterCase &c: setter_cases) {
    GL::PipelineState state;
    EXPECT_EQ(state.get_changes(), 0u) << c.name;
    c.set(state);
    EXPECT_EQ(state.get_changes(), c.bit) << c.name;
    GL::PipelineState other;
    c.set(other);
    c.set(other);
    EXPECT_EQ(other.get_changes(), c.bit) << c.name;
  }
}

TEST(PipelineState, DefaultValuesMarkNothing) {
  GL::PipelineState state;
  state.set_framebuffer(nullptr);
  // The default viewport is the full range {0, 0, 0xFFFFFFFF, 0xFFFFFFFF}, while the default
  // scissor is an empty Rect(); passing either default marks nothing.
  state.set_viewport(GL::Rect{0, 0, 0xFFFFFFFF, 0xFFFFFFFF});
  state.set_scissor(GL::Rect());
  state.set_shader_program(nullptr);
  state.set_vertex_setup(nullptr);
  state.set_primitive_type(GL::TRIANGLES);
  state.set_patch_size(0);
  state.set_front_face(GL::COUNTERCLOCKWISE);
  state.set_face_cull(GL::NO_CULL);
  state.set_depth_test(GL::DepthTest());
  state.set_stencil_test(GL::StencilTest());
  state.set_blend(GL::Blend());
  EXPECT_EQ(state.get_changes(), 0u);
}

// A NaN compares unequal to everything, including itself, so a blend holding one never matches the
// defaults, and reset marks the blend group again.
TEST(PipelineState, ABlendConstantThatIsNotANumberAlwaysChanges) {
  GL::PipelineState state;
  GL::Blend b;
  b.constant.g = std::nanf("");
  state.set_blend(b);
  ASSERT_EQ(state.get_changes(), 0x400u);
  state.reset();
  EXPECT_EQ(state.get_changes(), 0x400u);
}

// The records are set at bindings 5, 1, 3, 2 and read back as 1, 2, 3, 5, so each insert keeps the
// list sorted by binding.
TEST(PipelineState, BindingRecordsAreSortedAndMarkedChanged) {
  GL::PipelineState state;
  state.set_texture(5, fake<GL::Texture>(1), 0, fake<GL::Sampler>(2));
  state.set_storage_block(1, fake<GL::Buffer>(3));
  state.set_buffer_block(3, fake<GL::UniformBlock>(4), fake<GL::Buffer>(5));
  state.set_image(2, fake<GL::Texture>(6));
  const auto &r = state.get_resources();
  ASSERT_EQ(r.size(), 4u);
  const std::int32_t bindings[] = {1, 2, 3, 5};
  const GL::PipelineState::BoundResource::Kind kinds[] = {
    GL::PipelineState::BoundResource::STORAGE_BUFFER, GL::PipelineState::BoundResource::STORAGE_IMAGE,
    GL::PipelineState::BoundResource::UNIFORM_BLOCK, GL::PipelineState::BoundResource::TEXTURE};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].binding, bindings[i]);
    EXPECT_EQ(r[i].type, kinds[i]);
    EXPECT_TRUE(r[i].changed);
    EXPECT_TRUE(r[i].used);
  }
  EXPECT_EQ(r[0].get_buffer(), fake<GL::Buffer>(3));
  EXPECT_EQ(r[1].get_texture(), fake<GL::Texture>(6));
  // An image binding records level 0 and no sampler.
  EXPECT_EQ(r[1].level, 0);
  EXPECT_EQ(r[1].get_sampler(), nullptr);
  EXPECT_EQ(r[2].get_block(), fake<GL::UniformBlock>(4));
  EXPECT_EQ(r[2].get_buffer(), fake<GL::Buffer>(5));
  EXPECT_EQ(r[3].get_texture(), fake<GL::Texture>(1));
  EXPECT_EQ(r[3].get_sampler(), fake<GL::Sampler>(2));
  EXPECT_EQ(r[3].level, 0);
}

// changed is written through a const reference in the loops below, so it must be a mutable member
// that callers may clear.
TEST(PipelineState, BufferBlocksChangeWhenTheirBlockOrBufferDoes) {
  GL::PipelineState state;
  const GL::UniformBlock *block = fake<GL::UniformBlock>(1);
  const GL::Buffer *buffer = fake<GL::Buffer>(2);
  // Binding -1 sorts before 3, so this record is at index 0 and the one at binding 3 is at index
  // 1.
  state.set_buffer_block(-1, block, buffer);
  state.set_buffer_block(3, block, buffer);
  for (const auto &r: state.get_resources())
    r.changed = false;
  // The same block and buffer again leave changed false; only a different buffer marks the record.
  state.set_buffer_block(-1, block, buffer);
  state.set_buffer_block(3, block, buffer);
  EXPECT_FALSE(state.get_resources()[0].changed);
  EXPECT_FALSE(state.get_resources()[1].changed);
  state.set_buffer_block(3, block, fake<GL::Buffer>(7));
  EXPECT_TRUE(state.get_resources()[1].changed);
  // Without a buffer the record is cleared, block and all.
  state.set_buffer_block(-1, block, nullptr);
  EXPECT_EQ(state.get_resources()[0].type, GL::PipelineState::BoundResource::NONE);
  EXPECT_EQ(state.get_resources()[0].get_block(), nullptr);
  EXPECT_FALSE(state.get_resources()[0].used);
}

// A texture without a sampler, or a sampler without a texture, throws invalid_argument; level 2
// throws invalid_operation instead; neither adds a record or marks a group.
TEST(PipelineState, SetTextureRefusesAHalfBindingAndSingleLevelsAboveZero) {
  GL::PipelineState state;
  QelTest::expect_invalid_argument([&] { state.set_texture(0, fake<GL::Texture>(1), 0, nullptr); },
                                   "PipelineState::set_texture");
  QelTest::expect_invalid_argument([&] { state.set_texture(0, nullptr, fake<GL::Sampler>(1)); },
                                   "PipelineState::set_texture");
  try {
    state.set_texture(0, fake<GL::Texture>(1), 2, fake<GL::Sampler>(1));
    ADD_FAILURE() << "no exception";
  } catch (const GL::invalid_operation &e) {
    EXPECT_STREQ(e.what(), "PipelineState::set_texture");
  }
  EXPECT_TRUE(state.get_resources().empty());
  EXPECT_EQ(state.get_changes(), 0u);
}

TEST(PipelineState, ResetMarksOnlyTheGroupsThatDifferAndKeepsTheRecords) {
  GL::PipelineState fresh;
  fresh.reset();
  EXPECT_EQ(fresh.get_changes(), 0u);

  GL::PipelineState state;
  state.set_blend(GL::Blend(GL::ONE, GL::ONE));
  state.set_texture(4, fake<GL::Texture>(1), fake<GL::Sampler>(1));
  state.set_storage_block(6, fake<GL::Buffer>(1));
  // Clearing the storage binding leaves an empty record at binding 6, which reset must not mark.
  state.set_storage_block(6, nullptr);
  for (const auto &r: state.get_resources())
    r.changed = false;
  // Only the blend group differs from the defaults; the records go quietly.
  GL::PipelineState blend_only;
  blend_only.set_blend(GL::Blend(GL::ONE, GL::ONE));
  blend_only.reset();
  // Only the blend group differs from the defaults, so reset reports 0x400 and nothing else.
  EXPECT_EQ(blend_only.get_changes(), 0x400u);

  state.reset();
  const auto &r = state.get_resources();
  // reset keeps both records: the texture record is cleared to NONE with level -1 and marked
  // changed, but, as the change cases show, this sets no group bit.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].type, GL::PipelineState::BoundResource::NONE);
  EXPECT_FALSE(r[0].used);
  EXPECT_TRUE(r[0].changed);
  EXPECT_EQ(r[0].get_texture(), nullptr);
  EXPECT_EQ(r[0].level, -1);
  // A record that held nothing is not marked.
  EXPECT_FALSE(r[1].changed);

  // Binding 4 again reuses the cleared record at index 0 instead of inserting a new one.
  state.set_texture(4, fake<GL::Texture>(1), fake<GL::Sampler>(1));
  EXPECT_EQ(state.get_resources()[0].type, GL::PipelineState::BoundResource::TEXTURE);
}

// The default block is the one with a negative bind_point and named blocks have one of 0 or more;
// throws logic_error when the program has no such block.
const GL::ProgramReflection::UniformBlockInfo &block_info(const GL::Program &program, bool named) {
  for (const auto &b: program.get_reflection().uniform_blocks)
    if ((b.bind_point >= 0) == named)
      return b;
  throw std::logic_error("no such block");
}

// The objects the applied cases name: a program with a default block and a block at
// binding 3, the blocks' data, two buffers the named one can be placed in.
struct Applied {
  GL::Program program;
  GL::Texture2D texture;
  GL::Sampler sampler;
  GL::Buffer buffers[2];
  std::unique_ptr<GL::UniformBlock> default_block;
  std::unique_ptr<GL::UniformBlock> named_block;
  std::int32_t named_binding;

  Applied() {
    GL::GlslModule module;
    module.set_source("#version 430\n"
                      "layout(binding = 3) uniform Light { vec4 tint; };\n"
                      "layout(location = 0) uniform vec4 base;\n"
                      "#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(0.0); }\n"
                      "#pragma QEL stage(fragment)\nout vec4 colour;\nvoid main() { colour = base + tint; }\n");
    program.add_stages(module, {});
    texture.storage(GL::RGBA8, 4, 4, 1);
    default_block = std::make_unique<GL::UniformBlock>(block_info(program, false));
    named_block = std::make_unique<GL::UniformBlock>(block_info(program, true));
    // Taken from the layout(binding = 3) declaration; ChangeBitsBeforeAndAfterAnApply asserts it
    // is 3.
    named_binding = block_info(program, true).bind_point;
    for (GL::Buffer &b: buffers)
      b.storage(1024, GL::DYNAMIC);
    // Places the named block in buffers[0] unless it is already there, so every case starts with
    // the block in a buffer.
    move_named_block();
  }

  // Into the other buffer.
  void move_named_block() {
    // Alternates between the two buffers: a block in buffers[0] goes to buffers[1], a block
    // anywhere else goes to buffers[0].
    named_block->use_buffer(named_block->get_buffer() == &buffers[0] ? &buffers[1] : &buffers[0]);
    named_block->refresh(0);
  }
};

GL::Blend blend_with_nan() {
  GL::Blend b;
  b.constant.g = std::nanf("");
  return b;
}

// The bits after a first step, and after a second one that follows an apply.
struct ChangeCase {
  const char *name;
  void (*first)(GL::PipelineState &, Applied &);
  void (*second)(GL::PipelineState &, Applied &);
  std::uint32_t want_first;
  std::uint32_t want_second;
};

// 0x18 is the program group 0x8 plus the resource group 0x10; after an apply, the default block
// set again still marks 0x10, a numbered block set again marks nothing unless it moved buffers or
// a reset came between, and the texture set without a level differs from the same texture set at
// level 0.
const ChangeCase change_cases[] = {
  {"the default block twice",
   [](GL::PipelineState &s, Applied &o) {
     s.set_shader_program(&o.program);
     s.set_uniform_block(-1, o.default_block.get());
   },
   [](GL::PipelineState &s, Applied &o) { s.set_uniform_block(-1, o.default_block.get()); }, 0x18, 0x10},
  {"a numbered block twice",
   [](GL::PipelineState &s, Applied &o) {
     s.set_shader_program(&o.program);
     s.set_uniform_block(o.named_binding, o.named_block.get());
   },
   [](GL::PipelineState &s, Applied &o) { s.set_uniform_block(o.named_binding, o.named_block.get()); }, 0x18, 0},
  {"a numbered block moved to another buffer",
   [](GL::PipelineState &s, Applied &o) {
     s.set_shader_program(&o.program);
     s.set_uniform_block(o.named_binding, o.named_block.get());
   },
   [](GL::PipelineState &s, Applied &o) {
     o.move_named_block();
     s.set_uniform_block(o.named_binding, o.named_block.get());
   },
   0x18, 0x10},
  {"a numbered block again after reset",
   [](GL::PipelineState &s, Applied &o) {
     s.set_shader_program(&o.program);
     s.set_uniform_block(o.named_binding, o.named_block.get());
   },
   [](GL::PipelineState &s, Applied &o) {
     s.reset();
     s.set_uniform_block(o.named_binding, o.named_block.get());
   },
   0x18, 0x18},
  {"the same program twice",
   [](GL::PipelineState &s, Applied &o) { s.set_shader_program(&o.program); s.set_shader_program(&o.program); },
   [](GL::PipelineState &s, Applied &o) { s.set_shader_program(&o.program); }, 0x8, 0},
  {"the same texture again",
   [](GL::PipelineState &s, Applied &o) { s.set_texture(0, &o.texture, &o.sampler); },
   [](GL::PipelineState &s, Applied &o) { s.set_texture(0, &o.texture, &o.sampler); }, 0x10, 0},
  {"the same texture at level 0",
   [](GL::PipelineState &s, Applied &o) { s.set_texture(0, &o.texture, &o.sampler); },
   [](GL::PipelineState &s, Applied &o) { s.set_texture(0, &o.texture, 0, &o.sampler); }, 0x10, 0x10},
  {"a blend constant that is not a number",
   [](GL::PipelineState &s, Applied &) { s.set_blend(blend_with_nan()); },
   [](GL::PipelineState &s, Applied &) { s.set_blend(blend_with_nan()); }, 0x400, 0x400},
  {"reset of a fresh state",
   [](GL::PipelineState &, Applied &) { },
   [](GL::PipelineState &s, Applied &) { s.reset(); }, 0, 0},
  {"reset with blending on",
   [](GL::PipelineState &s, Applied &) { s.set_blend(GL::Blend(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA)); },
   [](GL::PipelineState &s, Applied &) { s.reset(); }, 0x400, 0x400},
  {"reset with a texture bound",
   [](GL::PipelineState &s, Applied &o) { s.set_texture(2, &o.texture, &o.sampler); },
   [](GL::PipelineState &s, Applied &) { s.reset(); }, 0x10, 0},
  {"reset with culling and a program",
   [](GL::PipelineState &s, Applied &o) { s.set_face_cull(GL::CULL_BACK); s.set_shader_program(&o.program); },
   [](GL::PipelineState &s, Applied &) { s.reset(); }, 0x88, 0x88},
};

class PipelineStateApplied: public QelTest::DrawTest {
protected:
  void TearDown() override {
    // Unbinds the pipeline before the base teardown, so no applied state outlives the test.
    GL::OpenGLCommands().use_pipeline(nullptr);
    QelTest::DrawTest::TearDown();
  }
};

TEST_F(PipelineStateApplied, ChangeBitsBeforeAndAfterAnApply) {
  Applied objects;
  ASSERT_EQ(objects.named_binding, 3);
  for (const ChangeCase &c: change_cases) {
    GL::PipelineState state;
    c.first(state, objects);
    EXPECT_EQ(state.get_changes(), c.want_first) << c.name;
    state.apply();
    // ASSERT stops the test when the apply leaves bits set, since the second step's mask would
    // then be meaningless.
    ASSERT_EQ(state.get_changes(), 0u) << c.name;
    c.second(state, objects);
    EXPECT_EQ(state.get_changes(), c.want_second) << c.name;
  }
}

// A colour and depth target, cleared before each case.
struct DepthTarget {
  GL::Texture2D colour;
  GL::Texture2D depth;
  // An 8 by 8 target, so pixel() reads (4, 4), a pixel inside it rather than on an edge.
  GL::Framebuffer framebuffer{(GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT)};

  DepthTarget() {
    colour.storage(GL::RGBA8, 8, 8, 1);
    depth.storage(GL::DEPTH_COMPONENT32F, 8, 8, 1);
    framebuffer.attach(GL::COLOR_ATTACHMENT, colour);
    framebuffer.attach(GL::DEPTH_ATTACHMENT, depth);
  }

  // Binds a temporary state just long enough to clear; the second clear value gives depth z and
  // stencil 0.
  void clear(QelTest::StateDraw &draw, const GL::Color &c, float z) {
    GL::PipelineState state;
    state.set_framebuffer(&framebuffer);
    draw.get_commands().use_pipeline(&state);
    const GL::ClearValue values[] = {c, GL::ClearValue(z, 0)};
    draw.get_commands().clear(values);
    draw.get_commands().use_pipeline(nullptr);
  }

  std::vector<int> pixel() const {
    std::vector<std::uint8_t> rgba(4);
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Widened to int so EXPECT_NEAR can compare channels against the expected values.
    return {rgba.begin(), rgba.end()};
  }
};

GL::DepthTest no_depth_writes() {
  GL::DepthTest t;
  // The depth function keeps its default; only writing is turned off, which the last test shows
  // turns the depth test off too.
  t.write = false;
  return t;
}

GL::Blend red_only_unblended() {
  GL::Blend b;
  b.write_mask = GL::WRITE_RED;
  return b;
}

// Drawn: (1, 0.5, 0.25, 0.6) at depth 0.5 (z = 0) over the colour (0.2, 0.4, 0.6, 1),
// which RGBA8 keeps as (51, 102, 153, 255), and the depth 0.5; or at depth 0.75 (z = 0.5).
const std::vector<int> source = {255, 128, 64, 153};
// The cleared colour (0.2, 0.4, 0.6, 1) in RGBA8, e.g. 0.2 × 255 = 51.
const std::vector<int> background = {51, 102, 153, 255};

struct PixelCase {
  const char *name;
  void (*configure)(GL::PipelineState &);
  bool clockwise;
  float z;
  std::vector<int> want;
};

// The fill's depth 0.5 equals the cleared depth, so LESS fails and leaves the background while
// LEQUAL passes; with ONE, ZERO and a red mask, only red takes the source's 255; a clockwise
// triangle is culled when the front face is COUNTERCLOCKWISE; at depth 0.75 the fill still lands
// because turning writes off disables the depth test.
const PixelCase pixel_cases[] = {
  // Python: [round(s * 0.6 + d / 255 * 0.4, 4) * 255 for s, d in zip((1, .5, .25, .6), (51, 102, 153, 255))]
  //   -> 173.4, 117.3, 99.45, 193.8
  {"LEQUAL at equal depth, alpha blending",
   [](GL::PipelineState &s) {
     s.set_depth_test(GL::DepthTest(GL::LEQUAL, true));
     s.set_blend(GL::Blend(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA));
   },
   false, 0.0f, {173, 117, 99, 194}},
  {"LESS at equal depth", [](GL::PipelineState &s) { s.set_depth_test(GL::DepthTest(GL::LESS, true)); }, false, 0.0f,
   background},
  {"a red write mask without blending",
   [](GL::PipelineState &s) { s.set_blend(red_only_unblended()); }, false, 0.0f, source},
  {"a red write mask with blending",
   [](GL::PipelineState &s) {
     GL::Blend b(GL::ONE, GL::ZERO);
     b.write_mask = GL::WRITE_RED;
     s.set_blend(b);
   },
   false, 0.0f, {255, 102, 153, 255}},
  {"a clockwise triangle, NON_MANIFOLD, CULL_BACK",
   [](GL::PipelineState &s) { s.set_front_face(GL::NON_MANIFOLD); s.set_face_cull(GL::CULL_BACK); }, true, 0.0f,
   source},
  {"a clockwise triangle, COUNTERCLOCKWISE, CULL_BACK",
   [](GL::PipelineState &s) { s.set_face_cull(GL::CULL_BACK); }, true, 0.0f, background},
  {"behind, with only writing off", [](GL::PipelineState &s) { s.set_depth_test(no_depth_writes()); }, false, 0.5f,
   source},
};

TEST_F(PipelineStateApplied, DrawnPixels) {
  DepthTarget target;
  for (const PixelCase &c: pixel_cases) {
    // The order {0, 2, 1} reverses the winding of {0, 1, 2}, which gives the clockwise cases.
    QelTest::StateDraw draw(c.clockwise ? std::vector<unsigned>{0, 2, 1} : std::vector<unsigned>{0, 1, 2});
    QelTest::RawFill fill(1.0f, 0.5f, 0.25f, 0.6f, c.z);
    // Cleared again for every case, so each case starts from the same colour and depth 0.5.
    target.clear(draw, GL::Color(0.2f, 0.4f, 0.6f, 1.0f), 0.5f);
    GL::PipelineState state;
    state.set_framebuffer(&target.framebuffer);
    c.configure(state);
    draw.draw(state, fill);
    std::vector<int> got = target.pixel();
    // One unit of tolerance covers rounding, e.g. 99.45 read back as 99.
    for (unsigned i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], c.want[i], 1) << c.name << ", channel " << i;
  }
}

TEST_F(PipelineStateApplied, ADepthTestWithOnlyWritingOffStaysOffAndStopsWrites) {
  GL::PipelineState state;
  state.set_depth_test(no_depth_writes());
  state.apply();
  // A depth test with only writing off ends up neither testing nor writing.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLint writes = GL_TRUE;
  glGetIntegerv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(writes, GL_FALSE);
}

}  // namespace

}  // namespace pipeline_state_test
}  // namespace
