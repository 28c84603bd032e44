// The fade overlay: the picture it draws against post_effects_reference.py, and "fade", the
// action that moves its colour, read from timelines.
#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "demoscene/fade_overlay.h"
#include "demoscene/sequencer.h"
#include "demoscene/stage.h"
#include "tests/demoscene/demo_helpers.h"
#include "tests/demoscene/post_effect_helpers.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace fade_overlay_test {

using Qel::DemoScene::Demo;
using Qel::DemoScene::FadeOverlay;
using Qel::DemoScene::Sequencer;
namespace GL = Qel::GL;

namespace {

// Publishes an overlay as "<stage>.fade", as a demo's stage would.
struct OverlayStage : Qel::DemoScene::Stage {
  // Stays null unless FadeDemo sets it; a null overlay is then published under "s.fade" like any
  // other.
  FadeOverlay *overlay = nullptr;

  // The base stage's things come first, then the overlay under prefix + "fade", which is how a
  // timeline added for stage "s" can name it "s.fade".
  void add_things(Demo::ThingMap &things, const std::string &prefix) override {
    Stage::add_things(things, prefix);
    things[prefix + "fade"] = overlay;
  }
  // No pipeline: these tests drive the overlay's colour and draw it as a pass directly, never
  // through the stage.
  std::unique_ptr<GL::Renderable> create_pipeline(GL::View &) override { return nullptr; }
};

// A demo whose timeline can name the overlay "s.fade".
struct FadeDemo {
  QelTest::IdleView view;
  Qel::DataFile::Collection resources;
  Demo demo{view, resources};
  OverlayStage stage;

  // The overlay may be null, as in the error test, where only the timeline's parsing and lookups
  // matter.
  explicit FadeDemo(FadeOverlay *overlay) {
    stage.overlay = overlay;
    demo.add_stage("s", stage);
  }
  // Each call parses text into the demo's sequencer, resolving names through the demo; "test.demo"
  // is the name that error messages carry with the line number, as in "test.demo:1: ...".
  void load(const std::string &text) {
    Sequencer::Loader loader(demo.get_sequencer(), demo);
    QelTest::load_text(loader, text, "test.demo");
  }
};

class FadeOverlayTest : public QelTest::PostEffectTest {};

// std::to_string prints six decimals, so colours compare as text: 0.5f reads "0.500000", and float
// differences below the sixth decimal do not fail a test.
std::string colour_text(const GL::Color &c) {
  return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
}

TEST_F(FadeOverlayTest, AFreshOverlayPassesThePictureUnchanged) {
  const std::vector<QelTest::Pixel> pixels = QelTest::pattern_pixels(20, 12);
  const std::unique_ptr<GL::Texture2D> picture = QelTest::byte_picture(20, 12, pixels);
  FadeOverlay overlay;
  EXPECT_EQ(colour_text(overlay.get_color()), colour_text(GL::Color(0, 0, 0, 0)));
  // A fresh colour has alpha 0, so the pass must return every pixel exactly, with no tolerance.
  EXPECT_EQ(QelTest::run_pass(overlay, *picture), pixels);
}

const GL::Color blend_cases[] = {{0.2f, 0.4f, 0.6f, 0.5f}, {1, 1, 1, 1}, {0, 0, 0, 0.25f}, {1, 0, 0.5f, 0.75f}};

TEST_F(FadeOverlayTest, MixesAllFourChannelsTowardsTheColourByItsAlpha) {
  const std::unique_ptr<GL::Texture2D> picture = QelTest::byte_picture(20, 12, QelTest::pattern_pixels(20, 12));
  for (const GL::Color &c : blend_cases) {
    SCOPED_TRACE(colour_text(c));
    FadeOverlay overlay;
    overlay.set_color(c);
    // The shader data holds the colour's four channels unchanged, in r, g, b, a order, under
    // "color".
    EXPECT_EQ(QelTest::stored_floats(overlay.get_shader_data(), "color"), (std::vector<float>{c.r, c.g, c.b, c.a}));
    const std::vector<QelTest::Pixel> want = QelTest::reference_picture(
        {"fade", "20", "12", std::to_string(c.r), std::to_string(c.g), std::to_string(c.b), std::to_string(c.a)});
    // The reference script gets the size and the four channels; a difference of at most 1 per
    // channel allows for rounding on the GPU.
    EXPECT_LE(QelTest::worst_difference(QelTest::run_pass(overlay, *picture), want), 1);
  }
}

// The overlay's colours at the start and after each of eight beats.
std::vector<GL::Color> fade_steps(FadeOverlay &overlay, const GL::Color &target) {
  // A fade over beats 0 to 8, ticked once per beat with a delta of 1: seen[0] is the colour just
  // after start, seen[8] the colour after the last tick.
  FadeOverlay::Fade fade(overlay, target);
  fade.validate();
  fade.start(0, 8);
  std::vector<GL::Color> seen{overlay.get_color()};
  for (int beat = 1; beat <= 8; ++beat) {
    fade.tick(static_cast<float>(beat), 1);
    seen.push_back(overlay.get_color());
  }
  fade.end(8);
  return seen;
}

TEST_F(FadeOverlayTest, AFadeToWhiteStartsFromTransparentWhiteAndOnlyGainsAlpha) {
  FadeOverlay overlay;
  const std::vector<GL::Color> seen = fade_steps(overlay, GL::Color(1, 1, 1, 1));
  // Before any tick, start has already taken the target's red, green and blue while keeping the
  // overlay's alpha of 0.
  EXPECT_EQ(colour_text(seen.front()), colour_text(GL::Color(1, 1, 1, 0)));
  EXPECT_EQ(colour_text(seen.back()), colour_text(GL::Color(1, 1, 1, 1)));
  for (std::size_t i = 1; i < seen.size(); ++i) {
    // The first 27 characters are the three colour channels, each printed as "x.xxxxxx " (nine
    // characters).
    EXPECT_EQ(colour_text(seen[i]).substr(0, 27), "1.000000 1.000000 1.000000 ") << i;
    EXPECT_GT(seen[i].a, seen[i - 1].a) << i;
  }
}

TEST_F(FadeOverlayTest, AFadeOutOfBlackKeepsBlackWhileAlphaFalls) {
  FadeOverlay overlay;
  overlay.set_color(GL::Color(0, 0, 0, 1));
  const std::vector<GL::Color> seen = fade_steps(overlay, GL::Color(0, 0, 0, 0));
  EXPECT_EQ(colour_text(seen.back()), colour_text(GL::Color(0, 0, 0, 0)));
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(colour_text(seen[i]).substr(0, 27), "0.000000 0.000000 0.000000 ") << i;
    EXPECT_LT(seen[i].a, seen[i - 1].a) << i;
  }
}

// The timeline writes the colour as the integers "0 0 0 1", and they must load as floats.
TEST_F(FadeOverlayTest, TheTimelinesFadeTakesTheOverlayAndIntegerColours) {
  FadeOverlay overlay;
  FadeDemo fixture(&overlay);
  fixture.load("define_action \"dark\" { fade { overlay \"s.fade\"; color 0 0 0 1; }; };\n"
               "segment 0 8 { apply \"dark\"; };\n");
  Sequencer &sequencer = fixture.demo.get_sequencer();
  sequencer.start();
  // Beat 4 is halfway through the segment from 0 to 8.
  sequencer.update(4);
  // Halfway along the smoothstep: 3 (1/2)^2 - 2 (1/2)^3 = 1/2.
  EXPECT_EQ(colour_text(overlay.get_color()), colour_text(GL::Color(0, 0, 0, 0.5f)));
  sequencer.update(8);
  EXPECT_EQ(colour_text(overlay.get_color()), colour_text(GL::Color(0, 0, 0, 1)));
}

struct ErrorCase {
  const char *text;
  const char *want;
};

// All cases load into the same demo, whose stage publishes a null overlay.
TEST(FadeAction, NamesWhatIsMissingOrWrong) {
  FadeDemo fixture(nullptr);
  const ErrorCase cases[] = {
      {"segment 0 1 { fade { color 0 0 0 1; }; };", "test.demo:1: std::logic_error (null overlay)"},
      {"segment 0 1 { fade { overlay \"nothing\"; }; };", "test.demo:1: Qel::key_error (\"nothing\")"},
      {"segment 0 1 { fade { overlay \"s.fade\"; color 0 0 zero 1; }; };", nullptr},
  };
  for (const ErrorCase &c : cases) {
    const std::string error = QelTest::error_of([&] { fixture.load(c.text); });
    // A case with no exact message is a parse error whose wording is not fixed; only its file and
    // line are checked.
    if (c.want)
      EXPECT_EQ(error, c.want);
    else
      EXPECT_EQ(error.substr(0, 12), "test.demo:1:") << error;
  }
  // "window" names the demo's view, so the lookup succeeds and the type check fails.
  const std::string mismatch = QelTest::error_of([&] { fixture.load("segment 0 1 { fade { overlay \"window\"; }; };"); });
  EXPECT_NE(mismatch.find("Qel::type_mismatch"), std::string::npos) << mismatch;
  EXPECT_NE(mismatch.find("FadeOverlay"), std::string::npos) << mismatch;
}

// A default-constructed fade has no overlay until one is given.
TEST(FadeAction, AFreshFadeHasNoOverlay) {
  FadeOverlay::Fade fade;
  QelTest::expect_error<std::logic_error>([&] { fade.validate(); }, "null overlay");
}

}  // namespace

}  // namespace fade_overlay_test
}  // namespace
