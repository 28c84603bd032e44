// Render-sequence templates: the statements of ".seq" files and collection files, their
// errors, and the two registries of kinds.
#include "core/except.h"
#include "datafile/collection.h"
#include "datafile/except.h"
#include "gl/materials/lighting.h"
#include "gl/render/sequence_template.h"
#include "tests/gl/render/effect_helpers.h"
#include "tests/gl/render/sequence_template_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
namespace sequence_template_test {

namespace GL = Qel::GL;
using QelTest::error_of;
using QelTest::StandInPostProcessor;
using QelTest::StandInEffect;

namespace {

// Loads template text through a loader bound to the fixture's resources. Statements that look up
// other items, such as renderables, lightings, kinds and nested sequences, can then find them.
class SequenceTemplateTest : public QelTest::SequenceResourcesTest {
protected:
  // Loads a template from a text read as if from `source`.
  void load(GL::SequenceTemplate &t, const std::string &text, const std::string &source = "test.seq") {
    GL::SequenceTemplate::Loader loader(t, resources);
    QelTest::load_text(loader, text, source);
  }
  std::string load_error(const std::string &text, const std::string &source = "test.seq") {
    // A fresh template for each call, dropped afterwards, so only the error text comes out.
    GL::SequenceTemplate t;
    return error_of([&] { load(t, text, source); });
  }
};

// Clearing is off, yet depth 1 and stencil 0 are already in place as the values a clear would use.
TEST_F(SequenceTemplateTest, AnEmptyFileGivesTheDefaults) {
  GL::SequenceTemplate t;
  load(t, "");
  EXPECT_FALSE(t.get_hdr());
  EXPECT_EQ(t.get_required_multisample(), 0u);
  EXPECT_EQ(t.get_maximum_multisample(), 0u);
  EXPECT_TRUE(t.get_renderables().empty());
  EXPECT_TRUE(t.get_steps().empty());
  EXPECT_TRUE(t.get_postprocessors().empty());
  EXPECT_FALSE(t.is_clear_enabled());
  EXPECT_TRUE(t.get_clear_colors().empty());
  EXPECT_EQ(t.get_clear_depth(), 1.0f);
  EXPECT_EQ(t.get_clear_stencil(), 0);
}

TEST_F(SequenceTemplateTest, AnEmptyClearBlockTurnsClearingOnWithTheDefaultValues) {
  GL::SequenceTemplate t;
  // The block alone turns clearing on. Depth and stencil keep their defaults, and the colour list
  // stays empty.
  load(t, "clear { };");
  EXPECT_TRUE(t.is_clear_enabled());
  EXPECT_TRUE(t.get_clear_colors().empty());
  EXPECT_EQ(t.get_clear_depth(), 1.0f);
  EXPECT_EQ(t.get_clear_stencil(), 0);
}

TEST_F(SequenceTemplateTest, ClearTakesColoursInOrderWithIntegersAndDepthAndStencil) {
  GL::SequenceTemplate t;
  // Integer literals are taken as colour components. The stencil value may be negative, and the
  // colours keep their order.
  load(t, "clear { color 1 0 0 1; color 0 0.5 1 0; depth 0.25; stencil -3; };");
  EXPECT_EQ(t.get_clear_colors(), (std::vector<GL::Color>{{1, 0, 0, 1}, {0, 0.5f, 1, 0}}));
  EXPECT_EQ(t.get_clear_depth(), 0.25f);
  EXPECT_EQ(t.get_clear_stencil(), -3);
}

struct MultisampleCase {
  const char *text;
  unsigned required, maximum;
};

TEST_F(SequenceTemplateTest, MultisampleStoresItsCountsUnchecked) {
  // The counts are stored with no check between them, so 8 2 keeps a required count above the
  // maximum. One number sets both counts, and a later statement replaces an earlier one, so the
  // last case ends at 0 and 0.
  const MultisampleCase cases[] = {
      {"multisample 4;", 4, 4},
      {"multisample 2 8;", 2, 8},
      {"multisample 8 2;", 8, 2},
      {"multisample 4; multisample 0;", 0, 0},
  };
  for (const auto &c : cases) {
    GL::SequenceTemplate t;
    load(t, c.text);
    EXPECT_EQ(t.get_required_multisample(), c.required) << c.text;
    EXPECT_EQ(t.get_maximum_multisample(), c.maximum) << c.text;
  }
}

TEST_F(SequenceTemplateTest, HdrTakesABoolean) {
  GL::SequenceTemplate t;
  load(t, "hdr true;");
  EXPECT_TRUE(t.get_hdr());
  // An integer is not taken as a boolean. No form of hdr takes the signature i, and the error
  // names the file and line.
  EXPECT_EQ(load_error("hdr 1;"), "test.seq:1: Qel::DataFile::invalid_signature (hdr i)");
}

TEST_F(SequenceTemplateTest, StepsKeepTheirTagSlotAndTests) {
  GL::SequenceTemplate t;
  // Step 2's depth_test block sets only write, so the test stays disabled with write false. Step
  // 3's block sets compare, and that enables it. The three stencil actions go in order to the
  // fail, depth-fail and depth-pass operations; the first is KEEP, which matches the default, so
  // only the other two are set below.
  load(t,
       "step \"\" \"content\";\n"
       "step \"shadow\" \"scene\" { depth_test LEQUAL; };\n"
       "step \"x\" \"scene\" { depth_test { write false; }; };\n"
       "step \"y\" \"scene\" { depth_test { compare GREATER; write false; };\n"
       "  stencil_test { compare EQUAL; actions KEEP REPLACE INCR_WRAP; reference 3; }; };\n");
  const auto &steps = t.get_steps();
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].tag, "");
  EXPECT_EQ(steps[0].renderable_name, "content");
  EXPECT_EQ(steps[0].depth_test, GL::DepthTest());
  EXPECT_EQ(steps[0].stencil_test, GL::StencilTest());
  EXPECT_EQ(steps[0].lighting, nullptr);
  EXPECT_EQ(steps[1].tag, "shadow");
  EXPECT_EQ(steps[1].renderable_name, "scene");
  // A bare predicate enables the test with depth writing on.
  EXPECT_EQ(steps[1].depth_test, GL::DepthTest(GL::LEQUAL, true));
  GL::DepthTest write_only;
  write_only.write = false;
  EXPECT_EQ(steps[2].depth_test, write_only);
  EXPECT_FALSE(steps[2].depth_test.enabled);
  EXPECT_EQ(steps[3].depth_test, GL::DepthTest(GL::GREATER, false));
  GL::StencilTest stencil;
  stencil.enabled = true;
  stencil.compare = GL::EQUAL;
  stencil.depth_fail_op = GL::REPLACE;
  stencil.depth_pass_op = GL::INCR_WRAP;
  stencil.reference = 3;
  EXPECT_EQ(steps[3].stencil_test, stencil);
}

TEST_F(SequenceTemplateTest, RenderableSlotsComeFromStatementsInFileOrder) {
  add_file("inner.seq", "renderable \"content\";");
  GL::SequenceTemplate t;
  // Each of the four statement kinds appends one slot, in file order. A slot holds one of a
  // renderable, an effect template or a sequence template, or none of them for an open slot.
  load(t,
       "renderable \"open\";\n"
       "renderable \"fixed\" \"flat\";\n"
       "effect \"wrapped\" { type stand_in; content \"fixed\"; };\n"
       "sequence \"nested\" \"inner.seq\" { renderable \"content\" \"open\"; };\n");
  const auto &r = t.get_renderables();
  ASSERT_EQ(r.size(), 4u);
  const std::vector<std::string> names = {r[0].slot_name, r[1].slot_name, r[2].slot_name, r[3].slot_name};
  EXPECT_EQ(names, (std::vector<std::string>{"open", "fixed", "wrapped", "nested"}));
  EXPECT_TRUE(!r[0].renderable && !r[0].effect_template && !r[0].sequence_template);
  EXPECT_EQ(r[1].renderable, flat);
  EXPECT_TRUE(!r[1].effect_template && !r[1].sequence_template);
  ASSERT_NE(dynamic_cast<const StandInEffect::Template *>(r[2].effect_template.get()), nullptr);
  EXPECT_EQ(r[2].effect_template->get_content(), "fixed");
  EXPECT_TRUE(!r[2].renderable && !r[2].sequence_template);
  // The same object the resources hold for inner.seq, not a copy loaded for this slot.
  EXPECT_EQ(r[3].sequence_template, &sequence_template("inner.seq"));
  EXPECT_EQ(r[3].sequence_renderables, (std::map<std::string, std::string>{{"content", "open"}}));
  EXPECT_TRUE(!r[3].renderable && !r[3].effect_template);
}

TEST_F(SequenceTemplateTest, ANestedSlotBoundTwiceKeepsTheLaterBinding) {
  add_file("inner.seq", "renderable \"content\";");
  GL::SequenceTemplate t;
  // The bindings form a map keyed by the inner slot name. A second binding of content replaces the
  // first, and sky is kept even though inner.seq declares no such slot.
  load(t, "sequence \"nested\" \"inner.seq\" { renderable \"content\" \"a\"; renderable \"sky\" \"c\";"
          " renderable \"content\" \"b\"; };");
  EXPECT_EQ(t.get_renderables().at(0).sequence_renderables,
            (std::map<std::string, std::string>{{"content", "b"}, {"sky", "c"}}));
}

TEST_F(SequenceTemplateTest, PostprocessorsKeepTheirSlotNamesAndTemplates) {
  GL::SequenceTemplate t;
  // An unnamed postprocessor gets an empty slot name. A block without a type statement leaves a
  // null template, and size_divisor is stored on the template the type created.
  load(t,
       "postprocessor { type film_grain; size_divisor 2; };\n"
       "postprocessor \"grain\" { type film_grain; };\n"
       "postprocessor \"bound\" { };\n");
  const auto &p = t.get_postprocessors();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].slot_name, "");
  ASSERT_NE(dynamic_cast<const StandInPostProcessor::Template *>(p[0].postprocessor_template.get()), nullptr);
  EXPECT_EQ(p[0].postprocessor_template->get_size_divisor(), 2u);
  EXPECT_EQ(p[1].slot_name, "grain");
  EXPECT_NE(dynamic_cast<const StandInPostProcessor::Template *>(p[1].postprocessor_template.get()), nullptr);
  EXPECT_EQ(p[2].slot_name, "bound");
  EXPECT_EQ(p[2].postprocessor_template, nullptr);
}

struct ErrorCase {
  const char *text;
  const char *error;
};

// Each failure is wrapped once, with the file and the line of the innermost statement.
TEST_F(SequenceTemplateTest, BlockErrorsNameTheFileAndLine) {
  const ErrorCase cases[] = {
      {"postprocessor {\n type film_grain;\n type film_grain;\n};",
       "test.seq:3: std::logic_error (duplicate type statement)"},
      {"effect \"e\" {\n type stand_in;\n type stand_in;\n};", "test.seq:3: std::logic_error (duplicate type statement)"},
      {"postprocessor {\n type bloomish;\n};", "test.seq:2: Qel::key_error (\"bloomish\")"},
      {"\npostprocessor { size_divisor 2; type film_grain; };",
       "test.seq:2: Qel::DataFile::unknown_keyword (size_divisor)"},
      {"effect \"e\" { content \"x\"; type stand_in; };", "test.seq:1: Qel::DataFile::unknown_keyword (content)"},
      // Each keyword lives in its own kind's registry.
      {"postprocessor { type stand_in; };", "test.seq:1: Qel::key_error (\"stand_in\")"},
      {"effect \"e\" { type film_grain; };", "test.seq:1: Qel::key_error (\"film_grain\")"},
      {"renderable \"r\" \"missing\";", "test.seq:1: Qel::key_error (\"missing\")"},
      {"sequence \"s\" \"missing.seq\" { };", "test.seq:1: Qel::key_error (\"missing.seq\")"},
      {"step \"\" \"s\" {\n lighting \"missing.lightn\";\n};", "test.seq:2: Qel::key_error (\"missing.lightn\")"},
      {"step \"\" \"s\" { depth_test SOMETIMES; };",
       "test.seq:1: Qel::lexical_error (conversion of 'SOMETIMES' to Predicate)"},
  };
  // Each text gets its own template through load_error, so no failure carries over to the next
  // case.
  for (const auto &c : cases)
    EXPECT_EQ(load_error(c.text), c.error) << c.text;
}

TEST_F(SequenceTemplateTest, AFailedBlockAppendsNoEntry) {
  GL::SequenceTemplate t;
  // Both loads fail: one on a duplicate type, one on a statement inside the effect block. The
  // entry is appended only when its block has loaded, so both lists stay empty.
  EXPECT_NE(error_of([&] { load(t, "postprocessor \"p\" { type film_grain; type film_grain; };"); }), "no error");
  EXPECT_NE(error_of([&] { load(t, "effect \"e\" { type stand_in; strength; };"); }), "no error");
  EXPECT_TRUE(t.get_postprocessors().empty());
  EXPECT_TRUE(t.get_renderables().empty());
}

TEST_F(SequenceTemplateTest, StatementsThatNeedTheCollectionFailWithoutOne) {
  // Each of these statements looks up a kind, a renderable or a file in the resources. A loader
  // built without resources fails on the first line, naming the template type.
  const char *texts[] = {"step \"\" \"s\";", "effect \"e\" { };", "postprocessor { };", "sequence \"s\" \"a.seq\" { };",
                         "renderable \"r\" \"flat\";"};
  for (const char *text : texts) {
    GL::SequenceTemplate t;
    // Built with no resources, unlike the fixture's load.
    GL::SequenceTemplate::Loader loader(t);
    EXPECT_EQ(error_of([&] { QelTest::load_text(loader, text, "test.seq"); }),
              "test.seq:1: Qel::DataFile::no_collection (Qel::GL::SequenceTemplate)")
        << text;
  }
}

TEST_F(SequenceTemplateTest, AStepsInlineLightingIsAddedUnderTheFileAndStepIndex) {
  add_file("shared.lightn", "ambient 1 1 1;");
  GL::SequenceTemplate t;
  // The inline lighting is added to the resources under the source name, then step[index].lightn
  // with the step's zero-based index, here data/F.seq: step[2].lightn. A lighting given by name is
  // looked up, not added. The ambient given as three values gets alpha 1.
  load(t,
       "step \"\" \"a\";\n"
       "step \"\" \"b\" { lighting \"shared.lightn\"; };\n"
       "step \"\" \"c\" { lighting { ambient 0.5 0.25 0; }; };\n",
       "data/F.seq");
  const GL::Lighting *inline_lighting = resources.find<GL::Lighting>("data/F.seq: step[2].lightn");
  ASSERT_NE(inline_lighting, nullptr);
  EXPECT_EQ(t.get_steps().at(2).lighting, inline_lighting);
  EXPECT_EQ(inline_lighting->get_ambient(), GL::Color(0.5f, 0.25f, 0, 1));
  EXPECT_EQ(t.get_steps().at(1).lighting, &resources.get<GL::Lighting>("shared.lightn"));
}

TEST_F(SequenceTemplateTest, TwoInlineSequencesOfOneFileCollideOnTheirFirstInlineLighting) {
  Qel::DataFile::Collection::Loader loader(resources);
  const std::string text =
      "sequence \"one.seq\" { step \"\" \"a\" { lighting { }; }; };\n"
      "sequence \"two.seq\" {\n step \"\" \"a\" {\n  lighting { };\n };\n};\n";
  EXPECT_EQ(error_of([&] { QelTest::load_text(loader, text, "defs.qdc"); }),
            "defs.qdc:4: Qel::key_error (\"defs.qdc: step[0].lightn\")");
  EXPECT_NE(resources.find<GL::SequenceTemplate>("one.seq"), nullptr);
  EXPECT_EQ(resources.find<GL::SequenceTemplate>("two.seq"), nullptr);
}

TEST_F(SequenceTemplateTest, ASeqFileIsAnItemOfTheResources) {
  // A .seq file loads through the resources by name like any other item, with no loader built by
  // hand.
  add_file("main.seq", "clear { color 0 0 0 1; };\nstep \"\" \"content\";\npostprocessor { type film_grain; };\n");
  const GL::SequenceTemplate &t = sequence_template("main.seq");
  EXPECT_TRUE(t.is_clear_enabled());
  EXPECT_EQ(t.get_steps().size(), 1u);
  EXPECT_EQ(t.get_postprocessors().size(), 1u);
}

// The collection refuses an item that its own loading asks for, naming it; each file on the
// way adds the line that referred to it (a source named as its item adds none).
TEST_F(SequenceTemplateTest, ASequenceThatNamesItselfFailsInsteadOfRecursing) {
  add_file("self.seq", "renderable \"r\";\nsequence \"s\" \"self.seq\" { };\n");
  add_file("ping.seq", "sequence \"s\" \"pong.seq\" { };\n");
  add_file("pong.seq", "\nsequence \"s\" \"ping.seq\" { };\n");
  EXPECT_EQ(error_of([&] { sequence_template("self.seq"); }),
            "self.seq: recursive reference: the item is already being loaded");
  EXPECT_EQ(error_of([&] { sequence_template("ping.seq"); }),
            "ping.seq: recursive reference: the item is already being loaded\n"
            "pong.seq:2: Referenced here\n"
            "ping.seq:1: Referenced here");
  // A failed load leaves no item behind under either name.
  EXPECT_EQ(resources.find_item("self.seq", nullptr), nullptr);
  EXPECT_EQ(resources.find_item("pong.seq", nullptr), nullptr);
}

// Once registered, the same keyword in either registry throws key_error naming it.
TEST(SequenceTemplateRegistry, AKeywordRegisteredTwiceIsAKeyError) {
  QelTest::register_stand_in_kinds();
  QelTest::expect_exception<Qel::key_error>(
      [] {
        GL::SequenceTemplate::TemplateLoader<GL::PostProcessor>::get_registry()
            .register_type<StandInPostProcessor::Template>("film_grain");
      },
      "\"film_grain\"");
  QelTest::expect_exception<Qel::key_error>(
      [] {
        GL::SequenceTemplate::TemplateLoader<GL::Effect>::get_registry().register_type<StandInEffect::Template>(
            "stand_in");
      },
      "\"stand_in\"");
}

}  // namespace

}  // namespace sequence_template_test
}  // namespace
