// The pipeline state's setters: which group bits and binding records they mark.
#include <gtest/gtest.h>
#include <cmath>
#include <stdexcept>
#include "gl/core/pipeline_state.h"
#include "gl/except.h"
#include "tests/gl/support/expect_invalid_argument.h"

namespace GL = Qel::GL;

namespace {

// Setters take the objects by address only; these stand in for real ones.
template<typename T>
const T *fake(std::uintptr_t n) {
  return reinterpret_cast<const T *>(n * 64);
}

struct SetterCase {
  const char *name;
  void (*set)(GL::PipelineState &);
  std::uint32_t bit;
};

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

TEST(PipelineState, ABlendConstantThatIsNotANumberAlwaysChanges) {
  GL::PipelineState state;
  GL::Blend b;
  b.constant.g = std::nanf("");
  state.set_blend(b);
  ASSERT_EQ(state.get_changes(), 0x400u);
  state.reset();
  EXPECT_EQ(state.get_changes(), 0x400u);
}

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
  EXPECT_EQ(r[1].level, 0);
  EXPECT_EQ(r[1].get_sampler(), nullptr);
  EXPECT_EQ(r[2].get_block(), fake<GL::UniformBlock>(4));
  EXPECT_EQ(r[2].get_buffer(), fake<GL::Buffer>(5));
  EXPECT_EQ(r[3].get_texture(), fake<GL::Texture>(1));
  EXPECT_EQ(r[3].get_sampler(), fake<GL::Sampler>(2));
  EXPECT_EQ(r[3].level, 0);
}

TEST(PipelineState, TheDefaultBlockChangesOnEveryCallANumberedBindingOnce) {
  GL::PipelineState state;
  const GL::UniformBlock *block = fake<GL::UniformBlock>(1);
  const GL::Buffer *buffer = fake<GL::Buffer>(2);
  state.set_buffer_block(-1, block, buffer);
  state.set_buffer_block(3, block, buffer);
  for (const auto &r: state.get_resources())
    r.changed = false;
  state.set_buffer_block(-1, block, buffer);
  state.set_buffer_block(3, block, buffer);
  EXPECT_TRUE(state.get_resources()[0].changed);
  EXPECT_FALSE(state.get_resources()[1].changed);
  // The buffer is part of the comparison: a block moved to another buffer changes.
  state.set_buffer_block(3, block, fake<GL::Buffer>(7));
  EXPECT_TRUE(state.get_resources()[1].changed);
}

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
  state.set_storage_block(6, nullptr);
  for (const auto &r: state.get_resources())
    r.changed = false;
  // Only the blend group differs from the defaults; the records go quietly.
  GL::PipelineState blend_only;
  blend_only.set_blend(GL::Blend(GL::ONE, GL::ONE));
  blend_only.reset();
  EXPECT_EQ(blend_only.get_changes(), 0x400u);

  state.reset();
  const auto &r = state.get_resources();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].type, GL::PipelineState::BoundResource::NONE);
  EXPECT_FALSE(r[0].used);
  EXPECT_TRUE(r[0].changed);
  EXPECT_EQ(r[0].get_texture(), nullptr);
  EXPECT_EQ(r[0].level, -1);
  // A record that held nothing is not marked.
  EXPECT_FALSE(r[1].changed);

  state.set_texture(4, fake<GL::Texture>(1), fake<GL::Sampler>(1));
  EXPECT_EQ(state.get_resources()[0].type, GL::PipelineState::BoundResource::TEXTURE);
}

}  // namespace
