// The sequence builder: the frame format of the sequence's own targets, the binding of
// slots, effects, nested sequences and post-processors, its failures, and a picture.
#include "core/except.h"
#include "gl/core/device.h"
#include "gl/core/frame_format.h"
#include "gl/except.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/renderer.h"
#include "gl/render/sequence.h"
#include "gl/render/sequence_builder.h"
#include "gl/render/sequence_template.h"
#include "tests/gl/render/effect_helpers.h"
#include "tests/gl/render/sequence_template_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace sequence_builder_test {

namespace GL = Qel::GL;
using QelTest::CountingRenderable;
using QelTest::error_of;
using QelTest::expect_exception;
using QelTest::StandInPostProcessor;
using QelTest::StandInEffect;

namespace {

// Loads sequence templates from text through the shared sequence resources and keeps them alive
// for the builders that refer to them.
class SequenceBuilderTest : public QelTest::SequenceResourcesTest {
protected:
  // A template loaded from the text, kept by the test.
  const GL::SequenceTemplate &load(const std::string &text) {
    // Kept through unique_ptr so that growing the vector moves only pointers, and the references
    // handed out stay valid for the whole test.
    templates.push_back(std::make_unique<GL::SequenceTemplate>());
    GL::SequenceTemplate::Loader loader(*templates.back(), resources);
    // Errors from the text are reported against the name "test.seq".
    QelTest::load_text(loader, text, "test.seq");
    return *templates.back();
  }

  // Runs the sequence's frame set-up and finish, which reach each step's renderable.
  void setup_and_finish(GL::Sequence &sequence) {
    // Set-up comes before finish, the order a frame goes through; CountingRenderable counts the
    // set-ups it receives.
    sequence.setup_frame(renderer);
    sequence.finish_frame();
  }

  std::vector<std::unique_ptr<GL::SequenceTemplate>> templates;
  GL::Renderer renderer;
};

// The format a sequence's own targets are expected to have: a colour attachment in the given pixel
// format, a 32-bit float depth attachment, and the given sample count, 0 for none.
GL::FrameFormat expected_format(GL::PixelFormat color, unsigned samples) {
  GL::FrameFormat format = (GL::FrameFormat(GL::COLOR_ATTACHMENT), color, GL::DEPTH_ATTACHMENT, GL::DEPTH_COMPONENT32F);
  format.set_samples(samples);
  return format;
}

TEST_F(SequenceBuilderTest, TheFrameFormatTakesTheTemplatesSamplesWithinTheDevicesMaximum) {
  // The device's own sample maximum is read at run time, so the cases hold on any device.
  const unsigned m = QelTest::gl_device().get_info().limits.max_samples;
  // The cases below need a device that can give at least 2 samples.
  ASSERT_GE(m, 2u);
  struct Case {
    std::string text;
    GL::FrameFormat format;
  };
  // Traced: no statement gives RGBA8 without samples; hdr switches to RGBA16F; a single count
  // equal to the maximum is kept; with two counts, the second is capped by the device, so on a
  // device with maximum 4, "2 8" gives 4 and "0 m+1" gives m.
  const Case cases[] = {
      {"", expected_format(GL::RGBA8, 0)},
      {"hdr true;", expected_format(GL::RGBA16F, 0)},
      {"multisample " + std::to_string(m) + ";", expected_format(GL::RGBA8, m)},
      {"hdr true; multisample 2 8;", expected_format(GL::RGBA16F, std::min(8u, m))},
      {"multisample 0 " + std::to_string(m + 1) + ";", expected_format(GL::RGBA8, m)},
  };
  // Each case builds a throwaway builder over a freshly loaded template; create_frame_format needs
  // no bound slots.
  for (const Case &c : cases)
    EXPECT_EQ(GL::SequenceBuilder(load(c.text)).create_frame_format(), c.format) << c.text;
}

TEST_F(SequenceBuilderTest, RequiringMoreSamplesThanTheDeviceHasFails) {
  const unsigned m = QelTest::gl_device().get_info().limits.max_samples;
  // A single count above the device maximum, and the pair 8 2, must both fail instead of being
  // capped.
  for (const std::string &text : {"multisample " + std::to_string(m + 1) + ";", std::string("multisample 8 2;")}) {
    GL::SequenceBuilder builder(load(text));
    expect_exception<GL::invalid_operation>([&] { builder.create_frame_format(); },
                                            "SequenceBuilder::create_frame_format");
  }
}

TEST_F(SequenceBuilderTest, AnUnboundSlotFailsTheBuildUntilBound) {
  // Slot "content" is declared without a renderable, and the step draws it.
  GL::SequenceBuilder builder(load("renderable \"content\";\nstep \"\" \"content\";"));
  // build returns a raw pointer, deleted here in case the call does not throw.
  expect_exception<GL::invalid_operation>([&] { delete builder.build(); }, "SequenceBuilder::build");
  CountingRenderable content;
  // Binding the slot is enough for the same builder to succeed; the single step sets the content
  // up once per frame.
  builder.set_renderable("content", content);
  std::unique_ptr<GL::Sequence> sequence(builder.build());
  setup_and_finish(*sequence);
  EXPECT_EQ(content.setups, 1);
}

TEST_F(SequenceBuilderTest, ABindingOverridesTheCollectionRenderable) {
  // The slot names "flat" from the collection as its renderable; the binding below takes its
  // place, so the bound renderable is the one set up.
  const GL::SequenceTemplate &t = load("renderable \"r\" \"flat\";\nstep \"\" \"r\";");
  CountingRenderable bound;
  GL::SequenceBuilder builder(t);
  builder.set_renderable("r", bound);
  std::unique_ptr<GL::Sequence> sequence(builder.build());
  setup_and_finish(*sequence);
  EXPECT_EQ(bound.setups, 1);
}

TEST_F(SequenceBuilderTest, UndeclaredNamesAreKeyErrors) {
  CountingRenderable content;
  GL::SequenceBuilder builder(load("renderable \"content\";\nstep \"\" \"nope\";"));
  // Binding a name the template never declared fails at once with a key_error naming it, for
  // renderables and post-processors alike.
  expect_exception<Qel::key_error>([&] { builder.set_renderable("other", content); }, "\"other\"");
  StandInPostProcessor postprocessor;
  expect_exception<Qel::key_error>([&] { builder.set_postprocessor("other", postprocessor); }, "\"other\"");
  builder.set_renderable("content", content);
  // A step naming an undeclared slot fails only when built.
  expect_exception<Qel::key_error>([&] { delete builder.build(); }, "\"nope\"");

  add_file("inner.seq", "renderable \"content\";\nstep \"\" \"content\";");
  GL::SequenceBuilder outer_missing(
      load("renderable \"c\";\nsequence \"s\" \"inner.seq\" { renderable \"content\" \"missing\"; };"));
  outer_missing.set_renderable("c", content);
  expect_exception<Qel::key_error>([&] { delete outer_missing.build(); }, "\"missing\"");
  GL::SequenceBuilder inner_missing(
      load("renderable \"c\";\nsequence \"s\" \"inner.seq\" { renderable \"sky\" \"c\"; };"));
  inner_missing.set_renderable("c", content);
  expect_exception<Qel::key_error>([&] { delete inner_missing.build(); }, "\"sky\"");
}

TEST_F(SequenceBuilderTest, AnEffectSeesOnlyTheSlotsBeforeIt) {
  // The effect's content is slot "c", which is declared only after the effect entry.
  const GL::SequenceTemplate &t = load(
      "effect \"e\" { type stand_in; content \"c\"; enable_for_method \"shadow\"; };\n"
      "renderable \"c\";\nstep \"\" \"e\";");
  // Unbound, "c" has no renderable when the effect is created, and the effect template's create
  // refuses.
  expect_exception<GL::invalid_operation>(
      [&] {
        GL::SequenceBuilder builder(t);
        delete builder.build();
      },
      "StandInEffect::Template::create");
  // Bound, the content is there before the effect is made.
  CountingRenderable content;
  GL::SequenceBuilder builder(t);
  // A binding is in place from the start of the build, so the effect finds its content.
  builder.set_renderable("c", content);
  std::unique_ptr<GL::Sequence> sequence(builder.build());
  setup_and_finish(*sequence);
  EXPECT_EQ(content.setups, 1);
}

TEST_F(SequenceBuilderTest, ANestedSequenceGetsItsBindingsFromTheOuterSlots) {
  // inner.seq draws two slots in two steps.
  add_file("inner.seq", "renderable \"content\";\nrenderable \"extra\";\nstep \"\" \"content\";\nstep \"\" \"extra\";");
  // Both inner slots map to the outer "c"; "x" has a collection renderable, but nothing draws it.
  const GL::SequenceTemplate &t = load(
      "renderable \"c\";\nrenderable \"x\" \"flat\";\n"
      "sequence \"s\" \"inner.seq\" { renderable \"content\" \"c\"; renderable \"extra\" \"c\"; };\n"
      "step \"\" \"s\";");
  CountingRenderable content;
  GL::SequenceBuilder builder(t);
  builder.set_renderable("c", content);
  std::unique_ptr<GL::Sequence> sequence(builder.build());
  setup_and_finish(*sequence);
  // Both inner steps draw the bound renderable.
  EXPECT_EQ(content.setups, 2);
}

TEST_F(SequenceBuilderTest, TwoBuildsMakeTheirOwnEffectsAndShareTheBoundRenderables) {
  // One effect over "c", plus one film_grain post-processor created from its template.
  const GL::SequenceTemplate &t = load(
      "renderable \"c\";\neffect \"e\" { type stand_in; content \"c\"; };\nstep \"\" \"e\";\n"
      "postprocessor { type film_grain; };");
  CountingRenderable content;
  GL::SequenceBuilder builder(t);
  builder.set_renderable("c", content);
  // The creation counters are totals over the whole test program, so the test measures the
  // difference from these readings.
  const int effects = StandInEffect::Template::created;
  const int postprocessors = StandInPostProcessor::Template::created;
  // A size is given because a sizeless sequence cannot take a film_grain post-processor.
  std::unique_ptr<GL::Sequence> first(builder.build(8, 8));
  std::unique_ptr<GL::Sequence> second(builder.build(8, 8));
  // Each build created one effect and one post-processor of its own, two of each in all.
  EXPECT_EQ(StandInEffect::Template::created - effects, 2);
  EXPECT_EQ(StandInPostProcessor::Template::created - postprocessors, 2);
  // Each sequence's own effect sets the shared content up once.
  setup_and_finish(*first);
  setup_and_finish(*second);
  EXPECT_EQ(content.setups, 2);
}

TEST_F(SequenceBuilderTest, APostprocessorEntryWithoutTypeNeedsABinding) {
  // A named post-processor entry with an empty block has no type to create it from.
  const GL::SequenceTemplate &t = load("renderable \"c\";\nstep \"\" \"c\";\npostprocessor \"pp\" { };");
  CountingRenderable content;
  GL::SequenceBuilder builder(t);
  builder.set_renderable("c", content);
  // While the entry is unbound, the build fails in the builder itself.
  expect_exception<GL::invalid_operation>([&] { delete builder.build(8, 8); }, "SequenceBuilder::build");
  StandInPostProcessor bound;
  builder.set_postprocessor("pp", bound);
  const int made = StandInPostProcessor::Template::created;
  std::unique_ptr<GL::Sequence> sequence(builder.build(8, 8));
  // The bound post-processor is used as it is; no template instance is created.
  EXPECT_EQ(StandInPostProcessor::Template::created, made);
}

TEST_F(SequenceBuilderTest, AtSizeZeroASizelessPostprocessorCannotBeAdded) {
  const GL::SequenceTemplate &t = load("renderable \"c\";\nstep \"\" \"c\";\npostprocessor { type film_grain; };");
  CountingRenderable content;
  GL::SequenceBuilder builder(t);
  builder.set_renderable("c", content);
  // The unary plus turns each captureless lambda into a plain function pointer, so all three share
  // one type in the list; build() without a size must fail the same way as a zero width or height.
  for (auto build : {+[](const GL::SequenceBuilder &b) { return b.build(0, 64); },
                     +[](const GL::SequenceBuilder &b) { return b.build(64, 0); },
                     +[](const GL::SequenceBuilder &b) { return b.build(); }})
    expect_exception<GL::invalid_operation>([&] { delete build(builder); }, "Sequence::add_postprocessor");
}

TEST_F(SequenceBuilderTest, OnlyASizedSequenceWithPostprocessorsGetsTargets) {
  // hdr and multisample alone do not give a sequence targets.
  const GL::SequenceTemplate &plain = load("hdr true; multisample 2;\nrenderable \"c\";\nstep \"\" \"c\";");
  const GL::SequenceTemplate &chained =
      load("hdr true;\nrenderable \"c\";\nstep \"\" \"c\";\npostprocessor { type film_grain; };");
  struct Case {
    const GL::SequenceTemplate *t;
    unsigned width, height;
    bool targets;
  };
  // Only the chained template at a size with both sides non-zero gets targets; a zero side, or no
  // post-processor, leaves none.
  const Case cases[] = {
      {&plain, 64, 64, false}, {&plain, 0, 0, false},  {&chained, 0, 64, false},
      {&chained, 64, 0, false}, {&chained, 64, 32, true},
  };
  for (const Case &c : cases) {
    std::unique_ptr<GL::Sequence> sequence(GL::SequenceBuilder(*c.t).create_sequence(c.width, c.height));
    const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
    if (c.targets) {
      // The chained template has hdr but no multisample, so the format is RGBA16F with 0 samples.
      EXPECT_EQ(sequence->get_target_format(), expected_format(GL::RGBA16F, 0)) << where;
      EXPECT_EQ(sequence->get_width(), c.width) << where;
      EXPECT_EQ(sequence->get_height(), c.height) << where;
    } else {
      // Without targets, the format is empty and the width is 0.
      EXPECT_TRUE(sequence->get_target_format().empty()) << where;
      EXPECT_EQ(sequence->get_width(), 0u) << where;
    }
  }
}

TEST_F(SequenceBuilderTest, AFramebuffersSizeIsTheSequencesSize) {
  const GL::SequenceTemplate &t = load("renderable \"c\";\nstep \"\" \"c\";\npostprocessor { type film_grain; };");
  GL::SequenceBuilder builder(t);
  // The flat renderable from the collection fills the slot.
  builder.set_renderable("c", *flat);
  QelTest::Target target(16, 8);
  // build_for_framebuffer takes the sequence size, 16 by 8, from the framebuffer.
  std::unique_ptr<GL::Sequence> sequence(builder.build_for_framebuffer(target.framebuffer));
  EXPECT_EQ(sequence->get_width(), 16u);
  EXPECT_EQ(sequence->get_height(), 8u);
  // The template has no hdr, so the colour is RGBA8 without samples.
  EXPECT_EQ(sequence->get_target_format(), expected_format(GL::RGBA8, 0));
}

TEST_F(SequenceBuilderTest, AViewsSizeIsTheSequencesSize) {
  const GL::SequenceTemplate &t = load("renderable \"c\";\nstep \"\" \"c\";\npostprocessor { type film_grain; };");
  GL::SequenceBuilder builder(t);
  builder.set_renderable("c", *flat);
  GL::OffscreenView view(24, 12, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT));
  // build_for_view takes the size, 24 by 12, from the view.
  std::unique_ptr<GL::Sequence> sequence(builder.build_for_view(view));
  EXPECT_EQ(sequence->get_width(), 24u);
  EXPECT_EQ(sequence->get_height(), 12u);
  EXPECT_EQ(sequence->get_target_format(), expected_format(GL::RGBA8, 0));
}

TEST_F(SequenceBuilderTest, StepsTakeTheirTagAndTestsInFileOrder) {
  // The first step has an empty tag and no test settings; the second has the tag "shadow", a
  // LEQUAL depth test and a stencil test comparing EQUAL against 2.
  const GL::SequenceTemplate &t = load(
      "renderable \"c\";\nstep \"\" \"c\";\n"
      "step \"shadow\" \"c\" { depth_test LEQUAL; stencil_test { compare EQUAL; reference 2; }; };");
  QelTest::RecordingRenderable recorder;
  GL::SequenceBuilder builder(t);
  builder.set_renderable("c", recorder);
  std::unique_ptr<GL::Sequence> sequence(builder.build());
  QelTest::Target target(4, 4);
  // Drawing runs between begin and end, with the target's framebuffer set; the recorder logs the
  // tag and tests of each step that reaches it.
  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  sequence->render(renderer, GL::Tag());
  renderer.end();
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].tag, GL::Tag());
  // A step without test statements gets the default depth test.
  EXPECT_EQ(recorder.calls[0].depth_test, GL::DepthTest());
  EXPECT_EQ(recorder.calls[1].tag, GL::Tag("shadow"));
  EXPECT_EQ(recorder.calls[1].depth_test, GL::DepthTest(GL::LEQUAL, true));
  // The expected stencil state is built field by field: enabled, EQUAL, reference 2.
  GL::StencilTest stencil;
  stencil.enabled = true;
  stencil.compare = GL::EQUAL;
  stencil.reference = 2;
  EXPECT_EQ(recorder.calls[1].stencil_test, stencil);
}

// A stage's main sequence: cleared, its content drawn, then post-processed into the output.
TEST_F(SequenceBuilderTest, AMainSequenceDrawsItsContentThroughItsPostprocessor) {
  add_file("main.seq",
           "clear { color 0 0 0 1; };\nrenderable \"content\";\nstep \"\" \"content\";\n"
           "postprocessor { type film_grain; };\n");
  // The template is looked up by file name through the fixture's helper instead of being loaded
  // from text here.
  GL::SequenceBuilder builder(sequence_template("main.seq"));
  builder.set_renderable("content", *flat);
  QelTest::Target target(64, 64);
  // It is sized by the 64 by 64 target, so the film_grain post-processor can be added.
  std::unique_ptr<GL::Sequence> sequence(builder.build_for_framebuffer(target.framebuffer));
  renderer.begin();
  renderer.set_framebuffer(&target.framebuffer);
  // A full frame: set-up, drawing with the empty tag, then finish.
  sequence->setup_frame(renderer);
  sequence->render(renderer, GL::Tag());
  sequence->finish_frame();
  renderer.end();
  // The flat colour (0.2, 0.4, 0.6) is (51, 102, 153) of 255; inverted, alpha 1.
  for (const QelTest::Pixel &p : target.read_color())
    ASSERT_EQ(p, (QelTest::Pixel{204, 153, 102, 255}));
}

// Each failing build has made effects, a nested sequence and a post-processor before it
// fails; the creating forms destroy them all with the sequence.
TEST_F(SequenceBuilderTest, AFailedBuildLeavesNothingBehind) {
  add_file("inner.seq", "renderable \"content\";\neffect \"e\" { type stand_in; content \"content\"; };\nstep \"\" \"e\";");
  // In file order, the outer effect, the nested sequence with its own effect and the film_grain
  // post-processor come before the unbound "open" entry that fails the build.
  const GL::SequenceTemplate &t = load(
      "renderable \"c\";\neffect \"e\" { type stand_in; content \"c\"; };\n"
      "sequence \"s\" \"inner.seq\" { renderable \"content\" \"e\"; };\nstep \"\" \"s\";\n"
      "postprocessor { type film_grain; };\npostprocessor \"open\" { };");
  CountingRenderable content;
  GL::SequenceBuilder builder(t);
  builder.set_renderable("c", content);
  // Live counts and the creation total are read as baselines, because they run over the whole
  // program.
  const int effects = StandInEffect::alive;
  const int postprocessors = StandInPostProcessor::alive;
  const int made = StandInPostProcessor::Template::created;
  expect_exception<GL::invalid_operation>([&] { delete builder.build(8, 8); }, "SequenceBuilder::build");
  // Exactly one post-processor, film_grain, was created from a template before the failure.
  EXPECT_EQ(StandInPostProcessor::Template::created - made, 1);
  EXPECT_EQ(StandInEffect::alive, effects);
  EXPECT_EQ(StandInPostProcessor::alive, postprocessors);

  // Filled in place, the sequence keeps what was made until it goes.
  {
    GL::Sequence sequence(8, 8, builder.create_frame_format());
    EXPECT_NE(error_of([&] { builder.build(sequence); }), "no error");
    // Two effects, the outer one and the nested sequence's, and the film_grain post-processor are
    // still alive inside the sequence.
    EXPECT_EQ(StandInEffect::alive, effects + 2);
    EXPECT_EQ(StandInPostProcessor::alive, postprocessors + 1);
  }
  EXPECT_EQ(StandInEffect::alive, effects);
  EXPECT_EQ(StandInPostProcessor::alive, postprocessors);
}

}  // namespace

}  // namespace sequence_builder_test
}  // namespace
