// The production's demo over stand-in data: the stage's things and actions, its pipeline,
// the eighteen keywords in the timeline, and the screen's updates.
#include "core/except.h"
#include "datafile/collection_source.h"
#include "demoscene/sequencer.h"
#include "demoscene/stage.h"
#include "gl/core/frame_format.h"
#include "gl/materials/light.h"
#include "gl/render/offscreen_view.h"
#include "io/except.h"
#include "io/memory.h"
#include "production/halvorin.h"
#include "production/ending.h"
#include "production/light_color.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/gl/support/gl_test.h"
#include "tests/production/screen_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace halvorin_test {

namespace GL = Qel::GL;

namespace {

const char main_seq[] = "renderable \"content\";\nstep \"\" \"content\";\n";
// Read as "Lamp.light"; the stage's light must be this very resource object, so the first test
// compares addresses, not colours.
const char lamp_light[] = "type point;\ncolor 1 0.5 0;\n";
// Read as "greets_letters.txt": a single letter, code 65, drawn from two points, enough for the
// greetings to build.
const char letters[] = "letter 65 { point 0 0; point 0 10; };\n";

// Offers "halvorin.demo" as a raw file while it has a text.
struct TimelineSource : Qel::DataFile::CollectionSource {
  // Reset by make_demo before each demo; while it is empty, open finds nothing, and building a
  // demo then fails with file_not_found.
  std::optional<std::string> text;

  // The source offers no typed items and no names, so the collection's other lookups go to its
  // other sources and only the raw open of "halvorin.demo" reaches this one.
  bool is_loadable(const Qel::DataFile::CollectionItemTypeBase &, const std::string &) const override { return false; }
  std::list<std::string> get_names(const Qel::DataFile::CollectionItemTypeBase &) const override { return {}; }
  void load(Qel::DataFile::Collection &, const Qel::DataFile::CollectionItemTypeBase &, const std::string &) override {}
  // Any other name, or a missing text, gives nullptr; each match gives a new stream, which the
  // caller takes over.
  Qel::IO::Seekable *open(const std::string &name) override {
    return name == "halvorin.demo" && text ? new Qel::IO::Memory(text->data(), text->size()) : nullptr;
  }
};

class HalvorinTest : public QelTest::GLTest {
protected:
  // The GL device comes first, then the shared files; the timeline source is added last and stays
  // registered for the whole suite, so the tests change only its text.
  static void SetUpTestSuite() {
    QelTest::gl_device();
    resources = new QelTest::ScreenResources;
    // Adding size minus one leaves out the closing NUL, so each file holds just the text; for
    // example, lamp_light's 29 characters are stored as 29 bytes, not 30.
    resources->files.add_file("main.seq", main_seq, sizeof(main_seq) - 1);
    resources->files.add_file("Lamp.light", lamp_light, sizeof(lamp_light) - 1);
    resources->files.add_file("greets_letters.txt", letters, sizeof(letters) - 1);
    timeline = new TimelineSource;
    resources->resources.add_source(*timeline);
  }
  // The resources go first, because they were given the timeline source by reference and must not
  // outlive it.
  static void TearDownTestSuite() {
    delete resources;
    resources = nullptr;
    delete timeline;
    timeline = nullptr;
  }

  // The next demo's "halvorin.demo", or none.
  std::unique_ptr<Halvorin> make_demo(const std::optional<std::string> &text) {
    // The demo reads "halvorin.demo" while it is being built, so the text has to be in place
    // before the constructor runs; the timeline errors below are thrown from here.
    timeline->text = text;
    return std::make_unique<Halvorin>(view, resources->resources);
  }

  static QelTest::ScreenResources *resources;
  static TimelineSource *timeline;
  // Each test gets a fresh 64 by 36 view with colour and depth, which the demos built in that test
  // draw into.
  GL::OffscreenView view{64, 36, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT)};
};

QelTest::ScreenResources *HalvorinTest::resources = nullptr;
TimelineSource *HalvorinTest::timeline = nullptr;

// A view whose size cannot be read, so that building a pipeline for it fails.
class UnmeasurableView : public GL::View {
public:
  // Only the size throws; the target below still answers, so the pipeline build fails on the size
  // alone.
  unsigned get_width() const override { throw std::runtime_error("no size"); }
  unsigned get_height() const override { throw std::runtime_error("no size"); }
  const GL::Framebuffer &get_target() const override { return target.get_target(); }

private:
  GL::OffscreenView target{8, 8, GL::FrameFormat(GL::COLOR_ATTACHMENT)};
};

// Keeps a demo running for a while.
const char *const quiet = "segment 0 100 { };\n";

TEST_F(HalvorinTest, TheStagePublishesItsOwnObjectsAndTheirActions) {
  std::unique_ptr<Halvorin> demo = make_demo(quiet);
  EXPECT_EQ(demo->get_thing<GL::Light>("main_stage.light"), &resources->resources.get<GL::Light>("Lamp.light"));
  Screen *screen = demo->get_thing<Screen>("main_stage.screen");
  Vortex *vortex = demo->get_thing<Vortex>("main_stage.vortex");
  Sphere *sphere = demo->get_thing<Sphere>("main_stage.sphere");
  TwisterBars *bars = demo->get_thing<TwisterBars>("main_stage.twisterbars");
  Greetings *greetings = demo->get_thing<Greetings>("main_stage.greetings");
  // All four effects point at the single screen the stage publishes, not at copies of it.
  for (ScreenState *effect_screen : {vortex->screen, sphere->screen, bars->screen, greetings->screen})
    EXPECT_EQ(effect_screen, screen);
  Qel::DemoScene::Sequencer &sequencer = demo->get_sequencer();
  EXPECT_EQ(&sequencer.get_named_action("main_stage.vortex"), static_cast<Qel::DemoScene::Action *>(vortex));
  EXPECT_EQ(&sequencer.get_named_action("main_stage.twisterbars"), static_cast<Qel::DemoScene::Action *>(bars));
  EXPECT_EQ(&sequencer.get_named_action("main_stage.sphere"), static_cast<Qel::DemoScene::Action *>(sphere));
  EXPECT_EQ(&sequencer.get_named_action("main_stage.greetings"), static_cast<Qel::DemoScene::Action *>(greetings));
  // The stage publishes no camera, so looking one up fails with key_error rather than returning
  // null.
  EXPECT_THROW(demo->get_thing<GL::Camera>("main_stage.camera"), Qel::key_error);
  // The stage's own values.
  EXPECT_EQ(vortex->radius, 12.0f);
  EXPECT_EQ(sphere->radius, 35.0f);
  EXPECT_EQ(bars->roll, 4.0840702f);
}

// The error is compared as a prefix, since messages such as type_mismatch go on after the expected
// type.
struct TimelineCase {
  const char *name;
  const char *timeline;
  const char *error;  // the start of the message
};

// Each timeline is a single line, so every message begins with "halvorin.demo:1:", followed by the
// kind of error and its detail.
const TimelineCase timeline_cases[] = {
    {"two actions in one block",
     "define_action \"both\" { sphere_pulse { target \"main_stage.sphere\"; }; greet { target "
     "\"main_stage.greetings\"; text \"a\"; }; };",
     "halvorin.demo:1: std::runtime_error (Only one action per definition is allowed)"},
    {"a screen that is a sphere", "segment 0 4 { show_image { screen \"main_stage.sphere\"; }; };",
     "halvorin.demo:1: Qel::type_mismatch (expected: Screen*"},
    {"a vortex that is a sphere", "segment 0 4 { vortex_speed { target \"main_stage.sphere\"; end_value 10; }; };",
     "halvorin.demo:1: Qel::type_mismatch (expected: Vortex*"},
    {"the stage's camera", "segment 0 4 { light_color { light \"main_stage.camera\"; }; };",
     "halvorin.demo:1: Qel::key_error (\"main_stage.camera\")"},
    {"a light colour without a light", "segment 0 4 { light_color { color 1 1 1; }; };",
     "halvorin.demo:1: std::logic_error (no light)"},
};

TEST_F(HalvorinTest, TimelineErrorsNameTheFileAndLine) {
  for (const TimelineCase &c : timeline_cases) {
    // Only the first error.size() characters of the message must match; the case's name is printed
    // when they differ.
    const std::string error = QelTest::error_of([&] { make_demo(c.timeline); });
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.name << ": " << error;
  }
}

TEST_F(HalvorinTest, EveryKeywordIsRegisteredOnceAndTheTimelineIsRequired) {
  // Each keyword is used once, which shows it was registered under that name.
  std::unique_ptr<Halvorin> demo = make_demo(
      "segment 0 8 {\n"
      "  screen_border { screen \"main_stage.screen\"; };\n"
      "};\n"
      "segment 0 8 { light_color { light \"main_stage.light\"; }; };\n"
      "segment 0 8 { flip_cascade { screen \"main_stage.screen\"; }; };\n"
      "segment 0 8 { vortex_gather { target \"main_stage.vortex\"; end_value 1; }; };\n"
      "segment 0 8 { vortex_curve { target \"main_stage.vortex\"; end_value 1 2; }; };\n"
      "segment 0 8 { sphere_move { target \"main_stage.sphere\"; end_value 1 2; }; };\n"
      "segment 0 8 { bars_wobble { target \"main_stage.twisterbars\"; end_value 1; }; };\n"
      "segment 0 8 { greet { target \"main_stage.greetings\"; text \"A\"; }; };\n"
      "segment 0 8 { ending { screen \"main_stage.screen\"; }; };\n");
  Qel::DemoScene::Sequencer &sequencer = demo->get_sequencer();
  // Registering a keyword that is already taken throws key_error naming it; this proves
  // light_color and ending were registered during construction.
  QelTest::expect_error<Qel::key_error>([&] { sequencer.register_action_type<LightColor>("light_color"); },
                                        "\"light_color\"");
  QelTest::expect_error<Qel::key_error>([&] { sequencer.register_action_type<Ending>("ending"); }, "\"ending\"");

  // The first demo is destroyed before the next is built from the same shared resources.
  demo.reset();
  // With no text, the source opens nothing, and construction fails with file_not_found naming the
  // timeline.
  QelTest::expect_error<Qel::IO::file_not_found>([&] { make_demo(std::nullopt); }, "halvorin.demo");
}

TEST_F(HalvorinTest, TheScreenIsUpdatedBeforeTheStageIsShownAndStopsWithTheTimeline) {
  // The segment lasts two beats, 1000000 ticks at 120 beats per minute; randomized false keeps the
  // cascade's order fixed, so cell 0 is among the first half to turn.
  std::unique_ptr<Halvorin> demo =
      make_demo("segment 0 2 { flip_cascade { screen \"main_stage.screen\"; randomized false; }; };\n");
  Screen *screen = demo->get_thing<Screen>("main_stage.screen");
  bool finished = false;
  demo->signal_finished.connect([&] { finished = true; });
  // Two beats at 120 beats per minute, in two steps.
  demo->get_sequencer().tick(500000);
  // The cascade has turned the first half of the cells.
  EXPECT_GT(screen->get_cells()[0].phase + screen->get_cells()[0].flip, 0.0f);
  // Cell 0 has already taken on its next code after the first 500000 ticks.
  EXPECT_EQ(screen->get_cells()[0].code, screen->get_cells()[0].next_code);
  // This brings the total to 1500000, past the segment's end at 1000000, so the timeline finishes.
  demo->get_sequencer().tick(1000000);
  EXPECT_TRUE(finished);
  const std::vector<ScreenState::Cell> after = screen->get_cells();
  // Cell 5 is given a pending code and a phase, so any later update would change its code.
  screen->get_cells()[5].next_code = 99;
  screen->get_cells()[5].phase = 0.75f;
  demo->get_sequencer().tick(500000);
  EXPECT_EQ(screen->get_cells()[5].code, after[5].code) << "no update after the end";
}

TEST_F(HalvorinTest, ThePipelineIsBuiltOncePerView) {
  std::unique_ptr<Halvorin> demo = make_demo(quiet);
  Qel::DemoScene::Stage *stage = demo->get_thing<Qel::DemoScene::Stage>("main_stage");
  GL::OffscreenView second(32, 18, (GL::FrameFormat(GL::COLOR_ATTACHMENT), GL::DEPTH_ATTACHMENT));
  // Each UseInView puts the same stage into a different view.
  Qel::DemoScene::Stage::UseInView here(view, *stage);
  Qel::DemoScene::Stage::UseInView there(second, *stage);
  here.start(0, 1);
  const GL::Renderable *first = view.get_content();
  ASSERT_NE(first, nullptr);
  // Starting again in the same view reuses the pipeline built the first time.
  here.start(1, 1);
  EXPECT_EQ(view.get_content(), first);
  there.start(2, 1);
  EXPECT_NE(second.get_content(), nullptr);
  // The second view gets a pipeline of its own, built for its 32 by 18 size.
  EXPECT_NE(second.get_content(), first);
  // The screen draws through the pipeline.
  EXPECT_NO_THROW(second.render());
  // The first view keeps drawing its own, also when shown the stage again.
  EXPECT_NO_THROW(view.render());
  // Showing the stage in the other view has not replaced the first view's pipeline.
  here.start(3, 1);
  EXPECT_EQ(view.get_content(), first);
}

TEST_F(HalvorinTest, AFailedBuildKeepsThePipelineBuiltBefore) {
  std::unique_ptr<Halvorin> demo = make_demo(quiet);
  Qel::DemoScene::Stage *stage = demo->get_thing<Qel::DemoScene::Stage>("main_stage");
  Qel::DemoScene::Stage::UseInView here(view, *stage);
  here.start(0, 1);
  const GL::Renderable *first = view.get_content();
  ASSERT_NE(first, nullptr);
  UnmeasurableView broken;
  Qel::DemoScene::Stage::UseInView there(broken, *stage);
  // Building for the broken view throws as soon as its width is asked for.
  EXPECT_THROW(there.start(1, 1), std::runtime_error);
  // The failed build leaves the broken view with no content at all.
  EXPECT_EQ(broken.get_content(), nullptr);
  here.start(2, 1);
  // The first view still has the pipeline built before the failure and can still draw with it.
  EXPECT_EQ(view.get_content(), first);
  EXPECT_NO_THROW(view.render());
}

}  // namespace

}  // namespace halvorin_test
}  // namespace
