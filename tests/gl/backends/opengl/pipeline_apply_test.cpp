// Applying pipeline states to GL, and the commands that apply them, read back from GL.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>
#include "gl/backends/opengl/commands.h"
#include "gl/core/batch.h"
#include "gl/core/buffer.h"
#include "gl/core/framebuffer.h"
#include "gl/core/pipeline_state.h"
#include "gl/core/query_pool.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_multisample.h"
#include "gl/core/vertex_setup.h"
#include "gl/except.h"
#include "tests/gl/backends/opengl/draw_helpers.h"
#include "tests/gl/support/module_program.h"
#include "tests/gl/support/raw_draw.h"

namespace {
namespace pipeline_apply_test {

namespace GL = Qel::GL;

namespace {

// Reads one integer of GL state. v starts at 0, so a name GL rejects reads as 0.
GLint get_int(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}

// n must be at least the count GL writes for name (four for the viewport, scissor box and colour
// write mask), or the write runs past the vector.
std::vector<GLint> get_ints(GLenum name, unsigned n) {
  std::vector<GLint> v(n);
  glGetIntegerv(name, v.data());
  return v;
}

using QelTest::read_pixel;
using QelTest::Target;
using QelTest::TriangleSetup;
using Pixel = std::array<std::uint8_t, 4>;

// TearDown drops the current pipeline before the base teardown, so bindings and switches left on
// by a test's states are undone before the next test.
class PipelineApply: public QelTest::DrawTest {
protected:
  void TearDown() override {
    commands.use_pipeline(nullptr);
    QelTest::DrawTest::TearDown();
  }

  // Used to make a state current and to draw, clear, resolve and run queries through it.
  GL::OpenGLCommands commands;
};

// One viewport rectangle and what glViewport must read back after the state clips it to the 800 x
// 600 target.
struct ViewportCase {
  GL::Rect rect;
  std::vector<GLint> want;  // glViewport's arguments on 800 x 600
};

TEST_F(PipelineApply, ViewportsAreClippedToTheFramebuffer) {
  // Worked cases: x -100..200 and y -50..150 clip to 0..200 and 0..150. x 700..1000 and y 500..700
  // clip to 700..800 and 500..600. A rect starting at x 900 keeps its x with width 0. The largest
  // width and height clip to the whole target.
  const ViewportCase cases[] = {
    {{0, 0, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0, 800, 600}},
    {{-100, -50, 300, 200}, {0, 0, 200, 150}},
    {{700, 500, 300, 200}, {700, 500, 100, 100}},
    {{900, 0, 100, 100}, {900, 0, 0, 100}},
  };
  Target target(800, 600);
  GL::PipelineState state;
  state.set_framebuffer(&target.framebuffer);
  for (const ViewportCase &c: cases) {
    state.set_viewport(c.rect);
    state.apply();
    EXPECT_EQ(get_ints(GL_VIEWPORT, 4), c.want) << c.rect.x << " " << c.rect.y;
  }
  // Applying a state that has a framebuffer leaves it bound as the draw framebuffer.
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_DRAW_FRAMEBUFFER_BINDING)), target.framebuffer.get_id());
}

TEST_F(PipelineApply, AScissorCoveringTheFramebufferDisablesTheTest) {
  Target target(800, 600);
  GL::PipelineState state;
  state.set_framebuffer(&target.framebuffer);
  // This box lies inside 800 x 600, so the test is switched on with the box as given.
  state.set_scissor({10, 20, 30, 40});
  state.apply();
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(get_ints(GL_SCISSOR_BOX, 4), (std::vector<GLint>{10, 20, 30, 40}));
  // This box contains the whole target, so applying it turns the test off rather than sending the
  // box.
  state.set_scissor({-5, -5, 900, 700});
  state.apply();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(PipelineApply, WithoutFramebufferTheWindowsIsBoundAndNoViewportSent) {
  GL::PipelineState state;
  // Set by hand. A state without a framebuffer binds framebuffer 0 and leaves this viewport as it
  // is.
  glViewport(1, 2, 3, 4);
  state.apply();
  EXPECT_EQ(get_int(GL_DRAW_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(get_ints(GL_VIEWPORT, 4), (std::vector<GLint>{1, 2, 3, 4}));
}

TEST_F(PipelineApply, AnUnchangedStateSendsNothingAndAnotherStateEverything) {
  Target target(800, 600);
  GL::PipelineState first, second;
  first.set_framebuffer(&target.framebuffer);
  second.set_framebuffer(&target.framebuffer);
  second.set_viewport({1, 1, 10, 10});
  first.apply();
  // After apply, the state reports no pending changes.
  EXPECT_EQ(first.get_changes(), 0u);
  // GL changed behind the state's back stays changed: the second apply sends nothing.
  glViewport(5, 5, 5, 5);
  first.apply();
  EXPECT_EQ(get_ints(GL_VIEWPORT, 4), (std::vector<GLint>{5, 5, 5, 5}));
  // Switching to second and back makes first send all of its settings. Its viewport, the whole 800
  // x 600 target since it set none, replaces the hand-made one.
  second.apply();
  first.apply();
  EXPECT_EQ(get_ints(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 800, 600}));
  // A state destroyed while applied leaves the device without a record.
  {
    GL::PipelineState third;
    third.apply();
  }
  glViewport(5, 5, 5, 5);
  // first is sent in full again, since the device no longer records it as the last applied state.
  first.apply();
  EXPECT_EQ(get_ints(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 800, 600}));
}

TEST_F(PipelineApply, FixedFunctionGroups) {
  GL::PipelineState state;
  // A front face of NON_MANIFOLD leaves culling off even with CULL_BACK set, and the front face
  // reads back as counter-clockwise.
  state.set_front_face(GL::NON_MANIFOLD);
  state.set_face_cull(GL::CULL_BACK);
  GL::DepthTest depth;
  // A default depth test with writing off: the test is disabled and the depth write mask reads
  // false.
  depth.write = false;
  state.set_depth_test(depth);
  GL::StencilTest stencil;
  stencil.enabled = true;
  stencil.compare = GL::EQUAL;
  stencil.depth_pass_op = GL::REPLACE;
  stencil.reference = 7;
  state.set_stencil_test(stencil);
  GL::Blend blend;
  blend.write_mask = GL::WRITE_RED;
  blend.alpha_to_coverage = true;
  state.set_blend(blend);
  state.apply();

  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CCW);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_FALSE);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(get_int(GL_STENCIL_FUNC), GL_EQUAL);
  // The reference reads back clamped to the window's stencil bits; the mask of all ones
  // reads back as the largest GLint.
  EXPECT_EQ(get_int(GL_STENCIL_VALUE_MASK), 0x7FFFFFFF);
  EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
  // Stencil operations that were not set stay at keep.
  EXPECT_EQ(get_int(GL_STENCIL_FAIL), GL_KEEP);
  // The write mask only counts with blending on; alpha to coverage needs samples.
  EXPECT_EQ(get_ints(GL_COLOR_WRITEMASK, 4), (std::vector<GLint>{1, 1, 1, 1}));
  EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));

  // Second round: a clockwise front face lets the back-face cull through, a GEQUAL test with
  // writing enables depth, and enabled blending makes the red-only write mask count.
  state.set_front_face(GL::CLOCKWISE);
  state.set_depth_test(GL::DepthTest(GL::GEQUAL, true));
  blend.enabled = true;
  blend.src_factor = GL::SRC_ALPHA;
  blend.constant = GL::Color(0.5f, 0, 0, 1);
  state.set_blend(blend);
  state.apply();
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CW);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_GEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_EQ(get_ints(GL_COLOR_WRITEMASK, 4), (std::vector<GLint>{1, 0, 0, 0}));

  // Only what applied states bind or switch on is undone.
  commands.use_pipeline(nullptr);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
  // Culling stays on after the reset, unlike depth, stencil and blending, and the depth write mask
  // is back to true.
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(PipelineApply, ClipDistancesFollowTheCount) {
  GL::Device &device = GL::Device::get_current();
  GL::OpenGLPipelineState::set_clip_distances(device, 4);
  // Going from 4 to 2 switches off distances 2 and 3, distance 4 was never on, and the device
  // records the new count.
  GL::OpenGLPipelineState::set_clip_distances(device, 2);
  const bool want[] = {true, true, false, false, false};
  for (unsigned i = 0; i < 5; ++i)
    EXPECT_EQ(glIsEnabled(GL_CLIP_DISTANCE0 + i), want[i]) << i;
  EXPECT_EQ(device.n_clip_distances, 2u);
  // A count of 0 switches off the remaining distances.
  GL::OpenGLPipelineState::set_clip_distances(device, 0);
  EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0));
}

TEST_F(PipelineApply, TexturesAreBoundPerUnitAndUnboundAtTheEnd) {
  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 4, 4, 1);
  GL::Sampler sampler;
  GL::PipelineState state;
  state.set_texture(3, &texture, &sampler);
  state.apply();
  // Texture bindings read back for the active unit, so unit 3 is selected before reading.
  glActiveTexture(GL_TEXTURE3);
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), texture.get_id());
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_SAMPLER_BINDING)), sampler.get_id());
  // The device records the target bound on each unit, and the reset below sets unit 3's entry back
  // to 0.
  EXPECT_EQ(GL::Device::get_current().bound_tex_targets[3], static_cast<std::uint32_t>(GL_TEXTURE_2D));
  commands.use_pipeline(nullptr);
  EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(GL::Device::get_current().bound_tex_targets[3], 0u);
}

TEST_F(PipelineApply, AClearedRecordUnbindsWhatItsBindingHeld) {
  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 4, 4, 1);
  GL::Sampler sampler;
  GL::Buffer buffer;
  buffer.storage(16, GL::STATIC);
  GL::PipelineState state;
  state.set_texture(3, &texture, &sampler);
  state.set_uniform_buffer(2, &buffer);
  state.apply();
  GLint bound = 0;
  GL::glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), buffer.get_id());

  // Setting both records empty is a change. The next apply unbinds the texture on unit 3 and
  // uniform-buffer binding 2, and zeros both device records.
  state.set_texture(3, nullptr, nullptr);
  state.set_uniform_buffer(2, nullptr);
  state.apply();
  glActiveTexture(GL_TEXTURE3);
  EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(GL::Device::get_current().bound_tex_targets[3], 0u);
  GL::glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(GL::Device::get_current().bound_uniform_blocks[2], 0u);
}

// Texture units and uniform-buffer bindings are numbered apart: a sampler and a uniform
// block may both say binding 0.
TEST_F(PipelineApply, ATextureAndAUniformBufferShareABindingNumber) {
  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 4, 4, 1);
  GL::Sampler sampler;
  GL::Buffer buffer;
  buffer.storage(16, GL::STATIC);
  auto uniform_buffer_at_0 = [] {
    GLint bound = 0;
    GL::glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
    return static_cast<GLuint>(bound);
  };
  // Selects unit 0 first, since texture bindings read back for the active unit.
  auto texture_on_unit_0 = [] {
    glActiveTexture(GL_TEXTURE0);
    return static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D));
  };
  // Both orders of the two set calls must give the same bindings.
  for (bool texture_first: {false, true}) {
    GL::PipelineState state;
    if (texture_first)
      state.set_texture(0, &texture, &sampler);
    state.set_uniform_buffer(0, &buffer);
    if (!texture_first)
      state.set_texture(0, &texture, &sampler);
    state.apply();
    EXPECT_EQ(uniform_buffer_at_0(), buffer.get_id()) << texture_first;
    EXPECT_EQ(texture_on_unit_0(), texture.get_id()) << texture_first;

    // Emptying one record leaves the other kind bound.
    state.set_texture(0, nullptr, nullptr);
    state.apply();
    EXPECT_EQ(uniform_buffer_at_0(), buffer.get_id()) << texture_first;
    EXPECT_EQ(texture_on_unit_0(), 0u) << texture_first;
    state.set_texture(0, &texture, &sampler);
    state.set_uniform_buffer(0, nullptr);
    state.apply();
    EXPECT_EQ(uniform_buffer_at_0(), 0u) << texture_first;
    EXPECT_EQ(texture_on_unit_0(), texture.get_id()) << texture_first;
    // The pipeline is dropped before the state goes out of scope at the end of each round.
    commands.use_pipeline(nullptr);
  }
}

// Edits of a bound sampler or vertex setup are not changes of the state that names them,
// yet the next apply of that same state sends them.
TEST_F(PipelineApply, AnEditedSamplerReachesGLAtTheNextApply) {
  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 4, 4, 1);
  GL::Sampler sampler;
  sampler.set_filter(GL::NEAREST);
  GL::PipelineState state;
  state.set_texture(0, &texture, &sampler);
  state.apply();
  // The sampler is edited after the apply. Applying the same state again sends the linear filter.
  sampler.set_filter(GL::LINEAR);
  state.apply();
  GLint filter = 0;
  GL::glGetSamplerParameteriv(sampler.get_id(), GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
  // Also while another record changes and this one does not.
  GL::Sampler other;
  sampler.set_filter(GL::NEAREST);
  // Only unit 1's record changes in this apply, yet the unit-0 sampler's edit back to nearest is
  // sent too.
  state.set_texture(1, &texture, &other);
  state.apply();
  GL::glGetSamplerParameteriv(sampler.get_id(), GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
  commands.use_pipeline(nullptr);
}

TEST_F(PipelineApply, AnEditedVertexSetupReachesGLAtTheNextApply) {
  GL::Buffer first, second;
  first.storage(16, GL::STATIC);
  second.storage(16, GL::STATIC);
  GL::VertexSetup setup;
  setup.set_index_buffer(first, GL::UNSIGNED_SHORT);
  GL::PipelineState state;
  state.set_vertex_setup(&setup);
  state.apply();
  // The setup's index buffer changes, not the state, yet the next apply still binds second as the
  // element buffer.
  setup.set_index_buffer(second, GL::UNSIGNED_SHORT);
  state.apply();
  EXPECT_EQ(static_cast<GLuint>(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING)), second.get_id());
  commands.use_pipeline(nullptr);
}

TEST_F(PipelineApply, ABindingPastTheDeviceRecordIsRefused) {
  GL::Texture2D texture;
  texture.storage(GL::RGBA8, 4, 4, 1);
  GL::Sampler sampler;
  GL::PipelineState state;
  // units is the length of the device's texture record, so this index is one past its last entry.
  const auto units = static_cast<std::int32_t>(GL::Device::get_current().bound_tex_targets.size());
  state.set_texture(units, &texture, &sampler);
  try {
    state.apply();
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "OpenGLPipelineState::apply");
  }
  // The failed apply leaves its changes pending and is not recorded as the device's last pipeline.
  EXPECT_NE(state.get_changes(), 0u);
  EXPECT_EQ(GL::Device::get_current().last_pipeline, nullptr);
}

TEST_F(PipelineApply, ATriangleDrawnThroughTheStateHasItsColour) {
  Target target(8, 8);
  TriangleSetup triangle;
  QelTest::TintedTriangle program(1.0f, 0.6f, 0.2f);
  GL::PipelineState state;
  state.set_framebuffer(&target.framebuffer);
  state.set_vertex_setup(&triangle.setup);
  state.set_shader_program(program.program.get());
  // Index -1 takes the program's defaults block, where set_tint stores the tint.
  state.set_uniform_block(-1, &program.defaults);
  commands.use_pipeline(&state);
  commands.draw(triangle.batch);
  // A tint of 1.0, 0.6, 0.2 reads back as 255, 153, 51 in 8-bit channels.
  EXPECT_EQ(read_pixel(4, 4), (Pixel{255, 153, 51, 255}));
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), program.program->get_id());

  // A stored value reaches GL when the block is set again, the same block as before.
  program.set_tint(0.2f, 0.4f, 0.8f);
  // set_tint alone does not reach GL, so this draw still gives the old colour.
  commands.draw(triangle.batch);
  EXPECT_EQ(read_pixel(4, 4), (Pixel{255, 153, 51, 255}));
  state.set_uniform_block(-1, &program.defaults);
  commands.draw(triangle.batch);
  // The new tint of 0.2, 0.4, 0.8 gives 51, 102, 204.
  EXPECT_EQ(read_pixel(4, 4), (Pixel{51, 102, 204, 255}));

  // Dropping the program from the state leaves no program current after apply.
  state.set_shader_program(nullptr);
  state.apply();
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
}

TEST_F(PipelineApply, BatchesDrawWholeIndicesOnly) {
  Target target(8, 8);
  QelTest::TintedTriangle program(1, 1, 1);
  for (unsigned bytes: {36u, 37u}) {
    GL::Buffer buffer;
    buffer.storage(64, GL::STATIC);
    GL::Batch batch(GL::TRIANGLES);
    // 18 zero indices stored as unsigned shorts make 36 bytes, which is six triangles.
    batch.append(std::vector<unsigned>(18, 0));
    batch.use_buffer(&buffer);
    batch.refresh(0);
    std::vector<std::uint8_t> data = batch.get_data();
    ASSERT_EQ(data.size(), 36u);
    GL::VertexSetup setup;
    setup.set_index_buffer(buffer, GL::UNSIGNED_SHORT);
    GL::PipelineState state;
    state.set_framebuffer(&target.framebuffer);
    state.set_vertex_setup(&setup);
    state.set_shader_program(program.program.get());
    commands.use_pipeline(&state);
    GLuint primitives = 0;
    Qel::GL::ARB_occlusion_query.require();
    Qel::GL::glGenQueries(1, &primitives);
    Qel::GL::glBeginQuery(GL_PRIMITIVES_GENERATED, primitives);
    // With 37 bytes, the draw takes 37 / 2 = 18 whole indices and ignores the odd byte, so both
    // sizes must give six triangles.
    if (bytes == 37) {
      // One byte more than whole indices: a batch's data of 37 bytes.
      struct OddBatch: GL::Batch {
        using GL::Batch::Batch;
        std::uint64_t get_data_size() const override { return 37; }
      } odd(GL::TRIANGLES);
      odd.append(std::vector<unsigned>(18, 0));
      odd.use_buffer(&buffer);
      commands.draw(odd);
    } else
      commands.draw(batch);
    Qel::GL::glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    Qel::GL::glGetQueryObjectuiv(primitives, GL_QUERY_RESULT, &count);
    Qel::GL::glDeleteQueries(1, &primitives);
    EXPECT_EQ(count, 6u) << bytes << " bytes";
    commands.use_pipeline(nullptr);
  }
}

TEST_F(PipelineApply, ClearsEachAttachmentWithItsValue) {
  GL::Texture2D colour0, colour1, depth;
  colour0.storage(GL::RGBA8, 4, 4, 1);
  colour1.storage(GL::RGBA8, 4, 4, 1);
  depth.storage(GL::DEPTH_COMPONENT32F, 4, 4, 1);
  GL::Framebuffer framebuffer((GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::make_indexed_attachment(GL::COLOR_ATTACHMENT, 1),
                               GL::DEPTH_ATTACHMENT));
  framebuffer.attach(GL::COLOR_ATTACHMENT, colour0);
  framebuffer.attach(GL::make_indexed_attachment(GL::COLOR_ATTACHMENT, 1), colour1);
  framebuffer.attach(GL::DEPTH_ATTACHMENT, depth);
  GL::PipelineState state;
  state.set_framebuffer(&framebuffer);
  commands.use_pipeline(&state);
  // Values go to the attachments in the framebuffer's order: red to colour 0, blue to colour 1,
  // and depth 0.25 to the depth attachment.
  const GL::ClearValue values[] = {GL::Color(1, 0, 0, 1), GL::Color(0, 0, 1, 1), GL::ClearValue(0.25f, 0)};
  commands.clear(values);

  EXPECT_EQ(read_pixel(1, 1, GL_COLOR_ATTACHMENT0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(read_pixel(1, 1, GL_COLOR_ATTACHMENT1), (Pixel{0, 0, 255, 255}));
  float z = 0;
  glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  EXPECT_EQ(z, 0.25f);
}

TEST_F(PipelineApply, ClearsColourAndStencil) {
  GL::Texture2D colour, stencil;
  colour.storage(GL::RGBA8, 4, 4, 1);
  stencil.storage(GL::STENCIL_INDEX8, 4, 4, 1);
  GL::Framebuffer framebuffer((GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::STENCIL_ATTACHMENT));
  framebuffer.attach(GL::COLOR_ATTACHMENT, colour);
  framebuffer.attach(GL::STENCIL_ATTACHMENT, stencil);
  GL::PipelineState state;
  state.set_framebuffer(&framebuffer);
  commands.use_pipeline(&state);
  // The colour attachment gets green, and the second value puts 0x5A in the stencil attachment.
  const GL::ClearValue values[] = {GL::Color(0, 1, 0, 1), GL::ClearValue(1.0f, 0x5A)};
  commands.clear(values);
  EXPECT_EQ(read_pixel(2, 2), (Pixel{0, 255, 0, 255}));
  std::uint8_t s = 0;
  glReadPixels(2, 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
  EXPECT_EQ(s, 0x5A);
}

TEST_F(PipelineApply, ClearRefusesAMissingStateOrFramebufferFirst) {
  const GL::ClearValue values[] = {GL::Color()};
  // With no state current, and with a state that lacks a framebuffer, clear throws
  // invalid_operation naming OpenGLCommands::clear, whether the value array is null or valid.
  for (bool with_state: {false, true}) {
    GL::PipelineState state;
    commands.use_pipeline(with_state ? &state : nullptr);
    try {
      commands.clear(nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const GL::invalid_operation &e) {
      EXPECT_STREQ(e.what(), "OpenGLCommands::clear");
    }
    EXPECT_THROW(commands.clear(values), GL::invalid_operation);
    commands.use_pipeline(nullptr);
  }
  // No pipeline is current after the loop, so drawing and resolving are refused too.
  GL::Batch batch(GL::TRIANGLES);
  EXPECT_THROW(commands.draw(batch), GL::invalid_operation);
  EXPECT_THROW(commands.resolve_multisample(), GL::invalid_operation);
}

TEST_F(PipelineApply, AMultisampledFramebufferResolvesIntoItsResolveTexture) {
  GL::Texture2DMultisample samples;
  // Four samples per pixel. The resolve writes them into the single-sample texture given as the
  // attachment's resolve target.
  samples.storage(GL::RGBA8, 4, 4, 4);
  GL::Texture2D resolved;
  resolved.storage(GL::RGBA8, 4, 4, 1);
  GL::Framebuffer framebuffer(GL::FrameFormat(GL::COLOR_ATTACHMENT).set_samples(4));
  framebuffer.attach(GL::COLOR_ATTACHMENT, samples, &resolved);
  GL::PipelineState state;
  state.set_framebuffer(&framebuffer);
  commands.use_pipeline(&state);
  const GL::ClearValue values[] = {GL::Color(0, 0, 1, 1)};
  commands.clear(values);
  commands.resolve_multisample();

  // A second framebuffer reads the resolved texture back, bound by applying its own state.
  GL::Framebuffer check(GL::COLOR_ATTACHMENT);
  check.attach(GL::COLOR_ATTACHMENT, resolved);
  GL::PipelineState read_state;
  read_state.set_framebuffer(&check);
  read_state.apply();
  EXPECT_EQ(read_pixel(3, 3), (Pixel{0, 0, 255, 255}));
}

TEST_F(PipelineApply, OcclusionQueriesSeeWhetherSamplesPassed) {
  Target target(8, 8);
  TriangleSetup triangle;
  QelTest::TintedTriangle program(1, 1, 1);
  GL::QueryPool pool(GL::OCCLUSION_QUERY, 2);
  GL::PipelineState state;
  state.set_framebuffer(&target.framebuffer);
  state.set_vertex_setup(&triangle.setup);
  state.set_shader_program(program.program.get());
  // An empty scissor box lets no sample through.
  state.set_scissor({0, 0, 0, 0});
  commands.use_pipeline(&state);
  commands.begin_query(pool, 0);
  commands.draw(triangle.batch);
  commands.end_query(pool, 0);
  // Changed while the state is current. The next draw picks up the default rectangle without
  // another use_pipeline call.
  state.set_scissor(GL::Rect());
  commands.begin_query(pool, 1);
  commands.draw(triangle.batch);
  commands.end_query(pool, 1);
  // The results read 0 and 1, telling whether any sample passed rather than counting samples.
  EXPECT_EQ(pool.get_result(0), 0u);
  EXPECT_EQ(pool.get_result(1), 1u);
}

}  // namespace

}  // namespace pipeline_apply_test
}  // namespace
