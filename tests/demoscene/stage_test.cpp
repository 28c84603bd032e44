// Stages: publishing, "use_stage" and "set_camera".
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer.h"
#include "demoscene/stage.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/view.h"
#include "tests/support/data_file_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace stage_test {

using Qel::DemoScene::Demo;
using Qel::DemoScene::Sequencer;
using Qel::DemoScene::Stage;

namespace {

// A view of no size, which leaves a camera's aspect ratio alone; never rendered.
class IdleView : public Qel::GL::View {
public:
  unsigned get_width() const override { return 0; }
  unsigned get_height() const override { return 0; }
  // Throws, so any attempt to render through this view fails with a logic_error.
  const Qel::GL::Framebuffer &get_target() const override { throw std::logic_error("IdleView::get_target"); }
};

// Counts its deletions.
struct Nothing : Qel::GL::Renderable {
  // Refers to the counter of the stage that built this pipeline.
  unsigned &deleted;

  explicit Nothing(unsigned &deleted) : deleted(deleted) {}
  ~Nothing() override { ++deleted; }
  void render(Qel::GL::Renderer &, Qel::GL::Tag) const override {}
};

// Counts the pipelines it builds and keeps the last; a broken one builds none.
struct CountingStage : Stage {
  unsigned built = 0;
  unsigned deleted = 0;
  Qel::GL::Renderable *last_built = nullptr;
  bool broken = false;
  std::vector<std::string> prefixes;

  // Counts every request, broken ones too, so built counts calls, not pipelines; each pipeline
  // adds one to deleted when destroyed.
  std::unique_ptr<Qel::GL::Renderable> create_pipeline(Qel::GL::View &) override {
    ++built;
    if (broken)
      return nullptr;
    auto pipeline = std::make_unique<Nothing>(deleted);
    last_built = pipeline.get();
    return pipeline;
  }
  // Records each prefix it is given, so a test can check that stage "a" gets "a.".
  void define_actions(Sequencer &, const std::string &prefix) override { prefixes.push_back(prefix); }
  // Lets tests compare the stage's camera by address with what the demo publishes.
  const Qel::GL::Camera &get_camera() const { return camera; }
};

// Publishes a monitor of its own beside the camera.
struct MonitorStage : CountingStage {
  IdleView monitor;

  // Keeps Stage's own entries, among them the camera, and adds the monitor under the same prefix,
  // cast to View so get_thing<View> finds it.
  void add_things(Demo::ThingMap &things, const std::string &prefix) override {
    Stage::add_things(things, prefix);
    things[prefix + "monitor"] = static_cast<Qel::GL::View *>(&monitor);
  }
};

// Camera text whose projection CopiesACameraResourceAtTheStart checks: aspect 1.5 over a height of
// 2 makes it 3 wide.
const char ortho_camera[] = "aspect_ratio 1.5; orthographic 0 2; position 1 2 3;";

struct StageFixture : ::testing::Test {
  IdleView view;
  Qel::DataFile::Collection resources;
  Qel::DataFile::BuiltinSource source;
  CountingStage a;
  CountingStage b;
  // Declared after the view, the resources and the stages, so it is built after them and destroyed
  // before them.
  Demo demo{view, resources};
  // The fake clock's time in microseconds, read by the demo through set_clock and moved on by
  // play_to_beat.
  Qel::Time::Instant now = 1000000;

  StageFixture() {
    resources.add_type<Qel::GL::Camera>().suffix(".camera");
    // sizeof minus one leaves out the array's terminating null.
    source.add_file("ortho.camera", ortho_camera, sizeof ortho_camera - 1);
    resources.add_source(source);
    // Adding a stage publishes it and its camera under "a." and calls its define_actions, as
    // PublishesItselfAndItsCamera checks.
    demo.add_stage("a", a);
    demo.add_stage("b", b);
    demo.set_clock([this] { return now; });
  }
  void load(const std::string &text) {
    Sequencer::Loader loader(demo.get_sequencer(), demo);
    QelTest::load_text(loader, text, "test.demo");
  }
  // The first tick fixes the starting time, and the second moves on by beat times 500000
  // microseconds, a beat at 120 bpm. Calls add up: play_to_beat(1) then play_to_beat(3) ends at
  // beat 4.
  void play_to_beat(int beat) {
    demo.tick();
    now += beat * 500000;
    demo.tick();
  }
};

TEST_F(StageFixture, PublishesItselfAndItsCamera) {
  EXPECT_EQ(demo.get_thing<Stage>("a"), &a);
  EXPECT_EQ(demo.get_thing<Qel::GL::Placeable>("a.camera"), &a.get_camera());
  EXPECT_EQ(a.prefixes, std::vector<std::string>{"a."});
}

TEST_F(StageFixture, BuildsAPipelineOncePerView) {
  load("segment 0 1 { use_stage { stage \"a\"; view \"window\"; }; };"
       "segment 1 2 { use_stage { stage \"a\"; view \"window\"; }; };"
       "segment 2 3 { use_stage { stage \"b\"; view \"window\"; }; };"
       "segment 3 4 { use_stage { stage \"a\"; view \"window\"; }; };"
       "segment 0 10 { use_stage { stage \"b\"; view \"window\"; }; };");
  play_to_beat(5);
  // Stage a is shown in three segments and b in two, yet each builds only one pipeline for the
  // single view.
  EXPECT_EQ(a.built, 1u);
  EXPECT_EQ(b.built, 1u);
  // The last stage shown stays after its interval: a, from beat 3.
  EXPECT_EQ(view.get_content(), a.last_built);
  EXPECT_EQ(view.get_camera(), &a.get_camera());
}

TEST_F(StageFixture, KeepsAPipelineForEachViewThatShowsIt) {
  MonitorStage m;
  demo.add_stage("m", m);
  EXPECT_EQ(demo.get_thing<Qel::GL::Placeable>("m.camera"), &m.get_camera());
  EXPECT_EQ(demo.get_thing<Qel::GL::View>("m.monitor"), &m.monitor);
  load("segment 0 1 { use_stage { stage \"m\"; view \"window\"; }; };"
       "segment 2 3 { use_stage { stage \"m\"; view \"m.monitor\"; }; };");
  play_to_beat(1);
  const Qel::GL::Renderable *in_window = m.last_built;
  // Now at beat 4, past the monitor's segment from 2 to 3.
  play_to_beat(3);
  EXPECT_EQ(m.built, 2u);
  // The window still draws the pipeline built for it.
  EXPECT_EQ(m.deleted, 0u);
  EXPECT_EQ(view.get_content(), in_window);
  EXPECT_EQ(m.monitor.get_content(), m.last_built);
  // The monitor got a pipeline of its own, not the window's.
  EXPECT_NE(m.last_built, in_window);
  EXPECT_EQ(m.monitor.get_camera(), &m.get_camera());
}

TEST_F(StageFixture, ShowsAStageAgainInAViewWithThePipelineBuiltForIt) {
  MonitorStage m;
  demo.add_stage("m", m);
  load("segment 0 1 { use_stage { stage \"m\"; view \"window\"; }; };"
       "segment 1 2 { use_stage { stage \"m\"; view \"m.monitor\"; }; };"
       "segment 2 3 { use_stage { stage \"m\"; view \"window\"; }; };"
       "segment 3 4 { use_stage { stage \"m\"; view \"m.monitor\"; }; };");
  play_to_beat(5);
  // Four alternating segments over two views build only two pipelines and delete none.
  EXPECT_EQ(m.built, 2u);
  EXPECT_EQ(m.deleted, 0u);
  EXPECT_EQ(m.monitor.get_content(), m.last_built);
}

TEST_F(StageFixture, RefusesAStageWithoutAPipeline) {
  a.broken = true;
  load("segment 0 1 { use_stage { stage \"a\"; view \"window\"; }; };");
  EXPECT_EQ(QelTest::error_of([&] { play_to_beat(1); }), "null pipeline");
}

TEST_F(StageFixture, CopiesACameraResourceAtTheStart) {
  load("segment 1 4 { set_camera { stage \"a\"; camera \"ortho.camera\"; }; };");
  // Beat 2 lies inside the segment that starts at 1, so the copy has been made.
  play_to_beat(2);
  const Qel::GL::Matrix &projection = a.get_camera().get_projection_matrix();
  // Orthographic, 3 wide and 2 high: x and y scaled by 2 / 3 and 2 / 2.
  EXPECT_FLOAT_EQ(projection[0], 2.0f / 3);
  EXPECT_FLOAT_EQ(projection[5], 1);
  EXPECT_FLOAT_EQ(a.get_camera().get_position()[2], 3);
  // Later changes of the resource do not follow, not even while the action runs.
  resources.get<Qel::GL::Camera>("ortho.camera").set_position({0, 0, 7});
  // One beat later, still inside the segment from 1 to 4.
  now += 500000;
  demo.tick();
  EXPECT_FLOAT_EQ(a.get_camera().get_position()[2], 3);
}

struct ErrorCase {
  const char *text;
  const char *want;
};

TEST_F(StageFixture, NamesWhatIsMissing) {
  const ErrorCase cases[] = {
      {"segment 0 1 { use_stage { stage \"a\"; }; };", "test.demo:1: std::logic_error (null view)"},
      {"segment 0 1 { use_stage { view \"window\"; }; };", "test.demo:1: std::logic_error (null stage)"},
      {"segment 0 1 { set_camera { stage \"a\"; }; };", "test.demo:1: std::logic_error (null camera)"},
      {"segment 0 1 { set_camera { camera \"ortho.camera\"; }; };", "test.demo:1: std::logic_error (null stage)"},
  };
  for (const ErrorCase &c : cases)
    EXPECT_EQ(QelTest::error_of([&] { load(c.text); }), c.want);
  // "window" names a view, so using it as a stage fails on the thing's type rather than as a
  // missing name.
  const std::string mismatch = QelTest::error_of([&] { load("segment 0 1 { use_stage { stage \"window\"; }; };"); });
  EXPECT_NE(mismatch.find("Qel::type_mismatch"), std::string::npos) << mismatch;
}

}  // namespace

}  // namespace stage_test
}  // namespace
