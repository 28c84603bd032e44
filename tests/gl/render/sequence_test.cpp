// Render sequences: clearing, steps with their tags, tests and lighting, the
// post-processing chain through their targets, multisample resolving and owned objects.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "gl/backends/opengl/extensions.h"
#include "gl/except.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/render/render_target.h"
#include "gl/render/sequence.h"
#include "tests/gl/render/renderer_helpers.h"
#include "tests/gl/render/sequence_helpers.h"
#include "tests/gl/support/expect_exception.h"

namespace {
namespace sequence_test {

namespace GL = Qel::GL;
using QelTest::Pixel;
using QelTest::read_pixels;
using QelTest::RecordingPostProcessor;
using QelTest::RecordingRenderable;

namespace {

// Colour at attachment point 0 plus depth, chained with FrameFormat's comma operator.
const GL::FrameFormat color_and_depth = (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT);

// Takes the format by value, so shared constants such as color_and_depth are left as they are.
GL::FrameFormat with_samples(GL::FrameFormat format, unsigned samples) {
  format.set_samples(samples);
  return format;
}

class SequenceTest: public QelTest::RendererTest {
protected:
  // One frame rendering the sequence with the tag into the framebuffer.
  void render(const GL::Sequence &sequence, const GL::Framebuffer *framebuffer, GL::Tag tag = GL::Tag()) {
    renderer.begin();
    // The framebuffer is set before the sequence renders, so a clearing sequence has a target, and
    // a sequence with targets has an output for its last pass.
    renderer.set_framebuffer(framebuffer);
    sequence.render(renderer, tag);
    renderer.end();
  }

  // Fills every colour attachment of the framebuffer with one colour.
  void fill(const GL::Framebuffer &framebuffer, const GL::Color &color) {
    // A sequence with no targets and no steps, so its only work is the clear. Setting a colour
    // turns clearing on.
    GL::Sequence filler;
    filler.set_clear_colors({color});
    render(filler, &framebuffer);
  }

  GL::Renderer renderer;
};

TEST_F(SequenceTest, AnEmptyFormatAndAChainWithoutTargetsAreRefused) {
  // Targets need a non-empty format. A sequence without targets has nothing for a post-processor
  // to read, so adding one throws.
  QelTest::expect_exception<std::invalid_argument>([] { GL::Sequence sequence(4, 4, GL::FrameFormat()); },
                                                   "Sequence::Sequence");
  GL::Sequence sequence;
  RecordingPostProcessor postprocessor;
  QelTest::expect_exception<GL::invalid_operation>([&] { sequence.add_postprocessor(postprocessor); },
                                                   "Sequence::add_postprocessor");
}

TEST_F(SequenceTest, ASequenceWithTargetsReportsTheirSize) {
  GL::Sequence sequence(96, 54, color_and_depth);
  EXPECT_EQ(sequence.get_width(), 96u);
  EXPECT_EQ(sequence.get_height(), 54u);
  // A sequence built without targets reports a width of 0.
  EXPECT_EQ(GL::Sequence().get_width(), 0u);
}

TEST_F(SequenceTest, ClearingWithoutAFramebufferThrowsAndPopsItsState) {
  RecordingRenderable content;
  GL::Sequence sequence;
  sequence.add_step(GL::Tag(), &content);
  renderer.begin();
  sequence.render(renderer, GL::Tag());
  ASSERT_EQ(content.calls.size(), 1u);
  // With clearing off and no framebuffer set, a step still renders, into a null framebuffer.
  EXPECT_EQ(content.calls[0].state.framebuffer, nullptr);
  sequence.set_clear_enabled(true);
  // With clearing on, render throws before any step runs. The step count stays at 1, and end still
  // pairs with begin.
  QelTest::expect_exception<GL::invalid_operation>([&] { sequence.render(renderer, GL::Tag()); }, "Sequence::render");
  renderer.end();
  EXPECT_EQ(content.calls.size(), 1u);
}

struct TagCase {
  const char *name;
  GL::Tag tag;
  bool steps_run;
  bool clears;
};
// The empty tag renders and clears. noclear renders without the clear. Any other tag skips both
// the steps and the post-processors.
const TagCase tag_cases[] = {
  {"default", GL::Tag(), true, true},
  {"noclear", GL::Tag("noclear"), true, false},
  {"other", GL::Tag("shadow"), false, false},
};

TEST_F(SequenceTest, TagZeroRendersAndClearsNoclearOnlyRendersOtherTagsDrawNothing) {
  const GL::Color red(1, 0, 0, 1);
  const GL::Color blue(0, 0, 1, 1);
  for (const TagCase &c: tag_cases) {
    SCOPED_TRACE(c.name);
    GL::RenderTarget output(4, 4, color_and_depth);
    fill(output.get_framebuffer(), red);
    RecordingRenderable content;
    RecordingPostProcessor postprocessor;
    GL::Sequence sequence(4, 4, color_and_depth);
    sequence.set_clear_colors({blue});
    sequence.add_step("main", &content);
    sequence.add_postprocessor(postprocessor);
    render(sequence, &output.get_framebuffer(), c.tag);
    EXPECT_EQ(content.calls.size(), c.steps_run ? 1u : 0u);
    EXPECT_EQ(postprocessor.states.size(), c.steps_run ? 1u : 0u);
    // The recording post-processor writes nothing, so the output keeps its red.
    EXPECT_EQ(read_pixels(output.get_target_texture(0u))[0], (Pixel{255, 0, 0, 255}));
    if (!c.steps_run)
      continue;
    EXPECT_EQ(content.calls[0].tag, GL::Tag("main"));
    // The sequence's own target, which the steps drew into.
    const GL::Framebuffer *steps_target = content.calls[0].state.framebuffer;
    ASSERT_NE(steps_target, nullptr);
    // The sequence's own target is filled red before a second render. The colour source the
    // post-processor gets then shows whether that render cleared: blue when it clears, red when it
    // does not.
    fill(*steps_target, red);
    render(sequence, &output.get_framebuffer(), c.tag);
    const GL::Texture *source = postprocessor.colors.back();
    EXPECT_EQ(read_pixels(static_cast<const GL::Texture2D &>(*source))[0],
              c.clears ? (Pixel{0, 0, 255, 255}) : (Pixel{255, 0, 0, 255}));
  }
}

TEST_F(SequenceTest, ColourAttachmentsPastTheListTakeItsFirstColour) {
  // Colour points 0, 1 and 2, then depth.
  const GL::FrameFormat format = (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::COLOR_ATTACHMENT, 1u, GL::COLOR_ATTACHMENT,
                                  2u, GL::DEPTH_ATTACHMENT);
  GL::RenderTarget output(2, 2, format);
  GL::Sequence sequence;
  // Two clear colours for three colour attachments, so attachment 2 takes the first colour, red.
  // Depth is cleared as well, to 0.25.
  sequence.set_clear_colors({GL::Color(1, 0, 0, 1), GL::Color(0, 1, 0, 1)});
  sequence.set_clear_depth(0.25f);
  render(sequence, &output.get_framebuffer());
  // Index 3 is the last pixel of the 2 x 2 target, so the whole attachment was cleared, not just
  // its first pixel.
  EXPECT_EQ(read_pixels(output.get_target_texture(0u))[3], (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(read_pixels(output.get_target_texture(1u))[3], (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(read_pixels(output.get_target_texture(2u))[3], (Pixel{255, 0, 0, 255}));
}

TEST_F(SequenceTest, AnEmptyColourListClearsToTransparentBlack) {
  GL::RenderTarget output(2, 2, GL::COLOR_ATTACHMENT);
  fill(output.get_framebuffer(), GL::Color(1, 1, 1, 1));
  GL::Sequence sequence;
  sequence.set_clear_enabled(true);
  render(sequence, &output.get_framebuffer());
  // With clearing on and no colour listed, the white fill becomes 0 in every channel, alpha
  // included.
  EXPECT_EQ(read_pixels(output.get_target_texture(0u))[0], (Pixel{0, 0, 0, 0}));
}

struct ClearSwitchCase {
  const char *name;
  void (*set)(GL::Sequence &);
};
const ClearSwitchCase clear_switch_cases[] = {
  {"colours", [](GL::Sequence &s) { s.set_clear_colors({}); }},
  {"depth", [](GL::Sequence &s) { s.set_clear_depth(1); }},
  {"stencil", [](GL::Sequence &s) { s.set_clear_stencil(0); }},
  {"enabled", [](GL::Sequence &s) { s.set_clear_enabled(true); }},
};

// Each setter turns clearing on, even with a default value such as depth 1. The first render, with
// clearing off, keeps the white fill. The second clears to transparent black, because no colour is
// listed.
TEST_F(SequenceTest, SettingAnyClearValueSwitchesClearingOn) {
  for (const ClearSwitchCase &c: clear_switch_cases) {
    SCOPED_TRACE(c.name);
    GL::RenderTarget output(2, 2, color_and_depth);
    fill(output.get_framebuffer(), GL::Color(1, 1, 1, 1));
    GL::Sequence sequence;
    render(sequence, &output.get_framebuffer());
    EXPECT_EQ(read_pixels(output.get_target_texture(0u))[0], (Pixel{255, 255, 255, 255}));
    c.set(sequence);
    render(sequence, &output.get_framebuffer());
    EXPECT_EQ(read_pixels(output.get_target_texture(0u))[0], (Pixel{0, 0, 0, 0}));
  }
}

TEST_F(SequenceTest, EachStepRendersWithItsOwnTagTestsAndLighting) {
  RecordingRenderable first, second;
  GL::Lighting lighting;
  const GL::DepthTest depth(GL::LEQUAL, false);
  GL::StencilTest stencil;
  stencil.enabled = true;
  stencil.compare = GL::EQUAL;
  stencil.reference = 3;
  GL::Sequence sequence;
  // add_step returns the step, so its tests and lighting can be set in one chain.
  sequence.add_step("depth", &first).set_depth_test(depth).set_stencil_test(stencil).set_lighting(&lighting);
  sequence.add_step(GL::Tag(), &second);
  // The caller's tests are not inherited.
  const GL::DepthTest callers(GL::GREATER, true);
  renderer.begin();
  renderer.set_depth_test(&callers);
  // A step with lighting adds one shader data entry. The step without lighting sees the count from
  // before.
  const std::uint32_t data_count = renderer.get_state().shader_data_count;
  sequence.render(renderer, GL::Tag());
  // Once the sequence returns, the caller's depth test is back, the same pointer as before.
  EXPECT_EQ(renderer.get_state().depth_test, &callers);
  renderer.end();
  ASSERT_EQ(first.calls.size(), 1u);
  ASSERT_EQ(second.calls.size(), 1u);
  EXPECT_EQ(first.calls[0].tag, GL::Tag("depth"));
  EXPECT_EQ(first.calls[0].depth_test, depth);
  EXPECT_EQ(first.calls[0].stencil_test, stencil);
  EXPECT_EQ(first.calls[0].state.shader_data_count, data_count + 1);
  EXPECT_EQ(second.calls[0].tag, GL::Tag());
  // The second step gets default tests, not the caller's GREATER test and not the first step's
  // tests.
  EXPECT_EQ(second.calls[0].depth_test, GL::DepthTest());
  EXPECT_EQ(second.calls[0].stencil_test, GL::StencilTest());
  EXPECT_EQ(second.calls[0].state.shader_data_count, data_count);
}

// The colour the lighting's data holds for its first light.
std::array<float, 3> first_light_color(const GL::ProgramData &data) {
  // The record is null when the data has no such uniform, and rgb then stays at zero.
  const GL::ProgramData::TaggedUniform *record = data.find_uniform("light_sources[0].color");
  std::array<float, 3> rgb{};
  if (record)
    std::memcpy(rgb.data(), data.get_data(*record), sizeof(rgb));
  return rgb;
}

TEST_F(SequenceTest, AStepWithoutRenderableStillTakesItsLightingsData) {
  GL::Lighting lighting;
  GL::DirectionalLight light;
  lighting.attach(light);
  const GL::ProgramData &data = lighting.get_shader_data();
  light.set_color(GL::Color(0.5f, 0.25f, 0.125f, 1));
  // Setting the light's colour has not reached the data yet, so it still reads zero.
  EXPECT_EQ(first_light_color(data), (std::array<float, 3>{0, 0, 0}));
  GL::Sequence sequence;
  // A null renderable makes the step draw nothing. Its lighting is still updated.
  sequence.add_step(GL::Tag(), nullptr).set_lighting(&lighting);
  renderer.begin();
  sequence.render(renderer, GL::Tag());
  renderer.end();
  // The light's change reached the data only because the step asked for it.
  EXPECT_EQ(first_light_color(data), (std::array<float, 3>{0.5f, 0.25f, 0.125f}));
}

// setup_frame and finish_frame reach a renderable once for each step that uses it. shared serves
// two steps and gets two calls of each. The step without a renderable is skipped.
TEST_F(SequenceTest, FrameCallsReachEveryStepsRenderable) {
  RecordingRenderable shared, other;
  GL::Sequence sequence;
  sequence.add_step(GL::Tag(), &shared);
  sequence.add_step(GL::Tag(), nullptr);
  sequence.add_step(GL::Tag(), &other);
  sequence.add_step("again", &shared);
  renderer.begin();
  sequence.setup_frame(renderer);
  sequence.finish_frame();
  renderer.end();
  EXPECT_EQ(shared.setups, 2);
  EXPECT_EQ(shared.finishes, 2);
  EXPECT_EQ(other.setups, 1);
  EXPECT_EQ(other.finishes, 1);
}

TEST_F(SequenceTest, PostProcessorsAlternateBetweenTheTargetsAndTheLastWritesTheOutput) {
  // Run with one sample and with four, since multisampling adds a third target between the steps
  // and the chain.
  for (unsigned samples: {1u, 4u}) {
    SCOPED_TRACE(samples);
    GL::RenderTarget output(8, 8, color_and_depth);
    RecordingRenderable content;
    RecordingPostProcessor chain[3];
    GL::Sequence sequence(8, 8, with_samples(color_and_depth, samples));
    sequence.add_step(GL::Tag(), &content);
    for (RecordingPostProcessor &p: chain)
      sequence.add_postprocessor(p);
    render(sequence, &output.get_framebuffer());
    ASSERT_EQ(content.calls.size(), 1u);
    const GL::Framebuffer *steps = content.calls[0].state.framebuffer;
    ASSERT_NE(steps, nullptr);
    const GL::Framebuffer *writes[3];
    // Each pass runs with no depth test, stencil test or blend, whatever the caller or the steps
    // used.
    for (unsigned i = 0; i < 3; ++i) {
      ASSERT_EQ(chain[i].states.size(), 1u);
      writes[i] = chain[i].states[0].framebuffer;
      EXPECT_EQ(chain[i].states[0].depth_test, nullptr);
      EXPECT_EQ(chain[i].states[0].stencil_test, nullptr);
      EXPECT_EQ(chain[i].states[0].blend, nullptr);
    }
    EXPECT_EQ(writes[2], &output.get_framebuffer());
    EXPECT_NE(writes[0], steps);
    EXPECT_NE(writes[0], writes[2]);
    if (samples == 1) {
      // target 1, target 0, output; reads from target 0, target 1, target 0.
      EXPECT_EQ(writes[1], steps);
      // The first pass reads the steps' colour attachment directly.
      EXPECT_EQ(chain[0].colors[0], steps->get_attachment(0u));
      for (const RecordingPostProcessor &p: chain)
        EXPECT_EQ(p.depths[0], steps->get_attachment(1u));
    } else {
      // The steps drew into a third, multisampled target, read through its resolve
      // textures.
      EXPECT_EQ(steps->get_format().get_samples(), 4u);
      EXPECT_NE(writes[1], steps);
      EXPECT_NE(writes[1], writes[0]);
      EXPECT_EQ(writes[1]->get_format().get_samples(), 1u);
      // The multisampled attachments cannot be sampled as plain textures, so the passes get the
      // resolve textures.
      EXPECT_EQ(chain[0].colors[0], steps->get_resolve_attachment(0u));
      for (const RecordingPostProcessor &p: chain)
        EXPECT_EQ(p.depths[0], steps->get_resolve_attachment(1u));
    }
    // Each later pass reads the colour attachment the pass before it wrote.
    EXPECT_EQ(chain[1].colors[0], writes[0]->get_attachment(0u));
    EXPECT_EQ(chain[2].colors[0], writes[1]->get_attachment(0u));
  }
}

// Reads back, when it runs, the depth it is given: the middle texel of a 4 x 4 target.
struct DepthReadingPostProcessor: GL::PostProcessor {
  void render(GL::Renderer &, const GL::Texture &, const GL::Texture &depth) override {
    // Sixteen texels of a 4 x 4 depth image, filled with -1 so that a texel left unread shows up.
    // Index 5 is row 1, column 1, one of the four middle texels.
    std::vector<float> texels(16, -1.0f);
    GL::glGetTextureImage(depth.get_id(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                          static_cast<GLsizei>(texels.size() * sizeof(float)), texels.data());
    seen.push_back(texels[5]);
  }

  std::vector<float> seen;
};

// Only the steps draw depth; a post-processor after the first reads theirs too, not the
// empty depth of the target the one before it wrote.
TEST_F(SequenceTest, EveryPostProcessorReadsTheDepthTheStepsDrew) {
  for (unsigned samples: {1u, 4u}) {
    SCOPED_TRACE(samples);
    GL::RenderTarget output(4, 4, color_and_depth);
    DepthReadingPostProcessor chain[3];
    GL::Sequence sequence(4, 4, with_samples(color_and_depth, samples));
    // There are no steps, so the clear alone writes depth 0.2 into the steps' target, and every
    // pass must read that value.
    sequence.set_clear_depth(0.2f);
    for (DepthReadingPostProcessor &p: chain)
      sequence.add_postprocessor(p);
    render(sequence, &output.get_framebuffer());
    for (const DepthReadingPostProcessor &p: chain) {
      ASSERT_EQ(p.seen.size(), 1u);
      EXPECT_NEAR(p.seen[0], 0.2f, 1e-5f);
    }
  }
}

// The post-processors of a format without depth get the global collection's placeholder
// image in its place, multisampled or not; a pass that does not read depth runs as with it.
TEST_F(SequenceTest, WithoutDepthThePostProcessorsGetThePlaceholder) {
  // The placeholder belongs to the resources collection, so every sequence shares the same texture
  // object.
  const GL::Texture2D &placeholder = resources.get<GL::Texture2D>("_placeholder.png");
  for (unsigned samples: {1u, 4u}) {
    SCOPED_TRACE(samples);
    GL::RenderTarget output(4, 4, GL::FrameFormat(GL::COLOR_ATTACHMENT));
    const GL::FrameFormat format = with_samples(GL::FrameFormat(GL::COLOR_ATTACHMENT), samples);
    RecordingPostProcessor recorder;
    GL::Sequence recording(4, 4, format);
    recording.add_postprocessor(recorder);
    render(recording, &output.get_framebuffer());
    ASSERT_EQ(recorder.depths.size(), 1u);
    EXPECT_EQ(recorder.depths[0], &placeholder);
    QelTest::InvertingPostProcessor inverter;
    // The inverting pass ignores depth, so the placeholder only has to be a valid texture.
    GL::Sequence sequence(4, 4, format);
    sequence.set_clear_colors({GL::Color(1.0f, 0.0f, 0.2f, 1.0f)});
    sequence.add_postprocessor(inverter);
    render(sequence, &output.get_framebuffer());
    // 1 - (1, 0, 0.2) in bytes: 0, 255, 204.
    for (const Pixel &p: read_pixels(output.get_target_texture(0u)))
      ASSERT_EQ(p, (Pixel{0, 255, 204, 255}));
  }
}

// The framebuffer, depth test, blend and object key are set before the render and compared after
// it. The recording passes change the object key, blend and framebuffer inside their own push, so
// a change that leaked out would show here.
TEST_F(SequenceTest, AChainLeavesTheRenderersStateAsItWas) {
  GL::RenderTarget output(4, 4, color_and_depth);
  RecordingPostProcessor chain[2];
  GL::Sequence sequence(4, 4, color_and_depth);
  for (RecordingPostProcessor &p: chain)
    sequence.add_postprocessor(p);
  const GL::DepthTest depth(GL::LESS, true);
  const GL::Blend blend(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA);
  renderer.begin();
  renderer.set_framebuffer(&output.get_framebuffer());
  renderer.set_depth_test(&depth);
  renderer.set_blend(&blend);
  renderer.set_object_key(42);
  const GL::Renderer::State before = renderer.get_state();
  sequence.render(renderer, GL::Tag());
  const GL::Renderer::State &after = renderer.get_state();
  EXPECT_EQ(after.framebuffer, before.framebuffer);
  EXPECT_EQ(after.depth_test, before.depth_test);
  EXPECT_EQ(after.blend, before.blend);
  EXPECT_EQ(after.object_key, before.object_key);
  EXPECT_EQ(after.texture_count, before.texture_count);
  EXPECT_EQ(after.shader_data_count, before.shader_data_count);
  renderer.end();
  // The second pass ran, so the comparison covers a chain that went as far as the output.
  EXPECT_EQ(chain[1].states.size(), 1u);
}

// The clear goes into the sequence's own target. No pass copies it, so the output stays red.
TEST_F(SequenceTest, WithTargetsButNoPostProcessorsTheOutputIsNotWritten) {
  GL::RenderTarget output(4, 4, color_and_depth);
  fill(output.get_framebuffer(), GL::Color(1, 0, 0, 1));
  GL::Sequence sequence(4, 4, color_and_depth);
  sequence.set_clear_colors({GL::Color(0, 1, 0, 1)});
  render(sequence, &output.get_framebuffer());
  for (const Pixel &p: read_pixels(output.get_target_texture(0u)))
    ASSERT_EQ(p, (Pixel{255, 0, 0, 255}));
}

TEST_F(SequenceTest, AClearAndAnInvertingPassGiveTheInvertedColour) {
  GL::RenderTarget output(8, 8, color_and_depth);
  QelTest::InvertingPostProcessor invert;
  GL::Sequence sequence(8, 8, color_and_depth);
  sequence.set_clear_colors({GL::Color(0.25f, 0.5f, 0.75f, 1)});
  sequence.add_postprocessor(invert);
  render(sequence, &output.get_framebuffer());
  // 1 - 0.25, 1 - 0.5 and 1 - 0.75 of 255 are 191.25, 127.5 and 63.75; each within 1.
  for (const Pixel &p: read_pixels(output.get_target_texture(0u))) {
    ASSERT_NEAR(p[0], 191, 1);
    ASSERT_NEAR(p[1], 127.5, 1);
    ASSERT_NEAR(p[2], 64, 1);
  }
}

// With one sample each pixel is either covered or not. With four samples, pixels on the edge
// resolve to a mix, which the inverting pass turns into a value between 0 and 255.
TEST_F(SequenceTest, AMultisampledEdgeReachesThePostProcessorsResolved) {
  // Half of the target under a triangle whose diagonal edge crosses pixels.
  auto triangle = QelTest::mesh_from("vertices VERTEX2 { vertex -1 -1; vertex 1 -1; vertex -1 1; };\n"
                                     "batch TRIANGLES { indices 0 1 2; };\n");
  auto white = QelTest::flat_program(1, 1, 1);
  QelTest::MeshRenderable content(*triangle, *white);
  for (unsigned samples: {1u, 4u}) {
    SCOPED_TRACE(samples);
    GL::RenderTarget output(16, 16, color_and_depth);
    QelTest::InvertingPostProcessor invert;
    GL::Sequence sequence(16, 16, with_samples(color_and_depth, samples));
    // Clearing with no colours gives transparent black. After inversion the triangle reads black
    // and the cleared half reads white.
    sequence.set_clear_enabled(true);
    sequence.add_step(GL::Tag(), &content);
    sequence.add_postprocessor(invert);
    render(sequence, &output.get_framebuffer());
    int partial = 0, black = 0, white_pixels = 0;
    for (const Pixel &p: read_pixels(output.get_target_texture(0u))) {
      if (p[0] == 0)
        ++black;
      else if (p[0] == 255)
        ++white_pixels;
      else
        ++partial;
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(white_pixels, 0);
    if (samples == 1)
      EXPECT_EQ(partial, 0);
    else
      EXPECT_GT(partial, 0);
  }
}

// Owned objects of any type, another sequence included, are destroyed with the sequence, in the
// order they were added, so marker 1 goes before marker 2.
TEST_F(SequenceTest, OwnedObjectsAreDestroyedInTheOrderAdded) {
  std::vector<int> destroyed;
  struct Marker {
    std::vector<int> &log;
    int id;
    ~Marker() { log.push_back(id); }
  };
  {
    GL::Sequence sequence(2, 2, GL::COLOR_ATTACHMENT);
    sequence.add_owned(new Marker{destroyed, 1});
    sequence.add_owned(new GL::Sequence);
    sequence.add_owned(new Marker{destroyed, 2});
    // Nothing is destroyed while the sequence still exists.
    EXPECT_TRUE(destroyed.empty());
  }
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

}  // namespace

}  // namespace sequence_test
}  // namespace
