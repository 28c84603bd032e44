// Animated objects: their uniform values, pose matrices, loader and draws, alone and
// played by an animation player.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "gl/animation/animation.h"
#include "gl/animation/animation_player.h"
#include "gl/animation/armature.h"
#include "gl/render/animated_object.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "tests/gl/render/object_helpers.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/module_program.h"
#include "tests/support/data_file_text.h"

namespace {
namespace animated_object_test {

namespace GL = Qel::GL;
using QelTest::Pixel;

namespace {

// The floats stored under the name, or none.
std::vector<float> stored(const GL::AnimatedObject &object, const char *name) {
  // The instance's program data is looked up by tag and the record's bytes are copied out as
  // floats, so a pose array of three mat4 gives 48 values.
  const GL::ProgramData &data = object.get_shader_data();
  const GL::ProgramData::TaggedUniform *record = data.find_uniform(GL::Tag(name));
  if (!record)
    return {};
  std::vector<float> values(record->data_size / sizeof(float));
  std::memcpy(values.data(), data.get_data(*record), record->data_size);
  return values;
}

std::vector<float> elements(const GL::Matrix &m) {
  std::vector<float> e;
  // Reads the 16 entries in the matrix's own index order, the order the stored pose data is
  // compared in.
  for (unsigned i = 0; i < 16; ++i)
    e.push_back(m[i]);
  return e;
}

// Takes a by value and appends b, so a + b + c lays out consecutive matrices as a stored array
// does.
std::vector<float> operator+(std::vector<float> a, const std::vector<float> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Distinct matrices, so their places in the pose array can be told apart.
const GL::Matrix m1 = GL::Matrix::translation(GL::Matrix::Vector3(1.0f, 2.0f, 3.0f));
const GL::Matrix m2 = GL::Matrix::scaling(GL::Matrix::Vector3(4.0f, 5.0f, 6.0f));
const std::vector<float> zero_matrix(16, 0.0f);

}  // namespace

TEST(AnimatedObject, PoseLinksNeverSetAreZero) {
  const GL::Object object;
  GL::AnimatedObject animated(object);
  // With nothing set, there is no pose record at all.
  EXPECT_TRUE(stored(animated, "pose").empty());

  // Setting link 2 alone makes an array of three mat4, with links 0 and 1 zero-filled.
  animated.set_pose_matrix(2, m1);
  const GL::ProgramData::TaggedUniform *pose = animated.get_shader_data().find_uniform(GL::Tag("pose"));
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->type, std::uint32_t(GL::FLOAT_MAT4));
  EXPECT_EQ(pose->array_size, 3u);
  EXPECT_EQ(stored(animated, "pose"), zero_matrix + zero_matrix + elements(m1));

  // A lower link keeps the array whole and stores it all again.
  animated.set_pose_matrix(0, m2);
  EXPECT_EQ(animated.get_shader_data().find_uniform(GL::Tag("pose"))->array_size, 3u);
  EXPECT_EQ(stored(animated, "pose"), elements(m2) + zero_matrix + elements(m1));
}

TEST(AnimatedObject, UniformsOfOneToFourComponents) {
  struct Case {
    const char *name;
    GL::KeyFrame::AnimatedUniform value;
    GL::DataType type;
    std::vector<float> want;
  };
  // The first member is the component count and picks the type, from FLOAT for 1 to FLOAT_VEC4 for
  // 4; the 9.0 fillers past the count are not stored.
  const Case cases[] = {
    {"glow", {1, 0.5f, 9.0f, 9.0f, 9.0f}, GL::FLOAT, {0.5f}},
    {"offset", {2, 1.0f, 2.0f, 9.0f, 9.0f}, GL::FLOAT_VEC2, {1.0f, 2.0f}},
    {"normal", {3, 0.0f, 1.0f, 0.5f, 9.0f}, GL::FLOAT_VEC3, {0.0f, 1.0f, 0.5f}},
    {"tint", {4, 0.25f, 0.5f, 0.75f, 1.0f}, GL::FLOAT_VEC4, {0.25f, 0.5f, 0.75f, 1.0f}},
  };
  const GL::Object object;
  GL::AnimatedObject animated(object);
  for (const Case &c : cases) {
    animated.set_uniform(c.name, c.value);
    const GL::ProgramData::TaggedUniform *record = animated.get_shader_data().find_uniform(GL::Tag(c.name));
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(record->type, std::uint32_t(c.type)) << c.name;
    EXPECT_EQ(stored(animated, c.name), c.want) << c.name;
  }

  // Counts 0 and 5 are outside 1 to 4: each throws invalid_argument naming the method and leaves
  // nothing under the name.
  for (const std::uint32_t size : {0u, 5u}) {
    QelTest::expect_exception<std::invalid_argument>(
      [&] { animated.set_uniform("wrong", GL::KeyFrame::AnimatedUniform(size, 1.0f)); },
      "AnimatedObject::set_uniform");
    EXPECT_TRUE(stored(animated, "wrong").empty()) << size;
  }
}

// Each statement multiplies onto the right of the matrix built so far: position then rotation
// keeps translation (1,0,0) in elements 12 to 14, while rotation then position turns it into about
// (0,1,0). A transform block replaces what came before, so position 5 5 5 is lost, and the scale
// after it leaves translation (1,2,3) unscaled.
TEST(AnimatedObjectLoader, StatementsMultiplyOntoThePlacement) {
  struct Case {
    const char *text;
    float want[16];
  };
  // From tests/gl/render/animated_object_reference.py.
  const Case cases[] = {
    {"scale 2;", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
    {"scale 1 2 3;", {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}},
    {"position 1 0 0; rotation 90 0 0 1;",
     {-4.371139e-08f, 1, 0, 0, -1, -4.371139e-08f, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}},
    {"rotation 90 0 0 1; position 1 0 0;",
     {-4.371139e-08f, 1, 0, 0, -1, -4.371139e-08f, 0, 0, 0, 0, 1, 0, -4.371139e-08f, 1, 0, 1}},
    {"position 0 2 0; scale 2; rotation 30 1 1 0; position 0 0 1;",
     {1.866025f, 0.1339746f, -0.7071068f, 0, 0.1339746f, 1.866025f, 0.7071068f, 0, 0.7071068f, -0.7071068f, 1.732051f, 0,
      0.7071068f, 1.292893f, 1.732051f, 1}},
    {"position 5 5 5; transform { position 1 2 3; }; scale 2;", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
  };
  const GL::Object object;
  for (const Case &c : cases) {
    // A fresh object per case, so the statements of one case do not carry into the next.
    GL::AnimatedObject animated(object);
    GL::AnimatedObject::Loader loader(animated);
    QelTest::load_text(loader, c.text, "test.object");
    // The 1e-6 tolerance absorbs single-precision rounding of the rotations.
    for (unsigned i = 0; i < 16; ++i)
      EXPECT_NEAR(animated.get_matrix()[i], c.want[i], 1e-6) << c.text << ", element " << i;
  }
}

namespace {

// Notes how many uniform sets the renderer holds around the instance's part of a draw.
class CountingObject: public GL::Object {
public:
  using Object::Object;

  // Mutable because the hooks are const; one draw records two counts, setup then finish.
  mutable std::vector<std::uint32_t> counts;

protected:
  void setup_render(GL::Renderer &renderer, GL::Tag) const override {
    counts.push_back(renderer.get_state().shader_data_count);
  }
  void finish_render(GL::Renderer &renderer, GL::Tag) const override {
    counts.push_back(renderer.get_state().shader_data_count);
  }
};

// VERTEX2 positions through the model matrix, in the colour of the uniform "color".
const char *const colored_module =
  "#version 450\n"
  "#pragma QEL stage(vertex)\n"
  "layout(location = 0) in vec2 position;\n"
  "uniform mat4 world_obj_matrix;\n"
  "void main() { gl_Position = world_obj_matrix * vec4(position, 0.0, 1.0); }\n"
  "#pragma QEL stage(fragment)\n"
  "uniform vec4 color;\n"
  "out vec4 frag_color;\n"
  "void main() { frag_color = color; }\n";

class AnimatedObjectDraw: public QelTest::ObjectTest {
protected:
  // Draws the instance in a frame on a cleared 8x8 target and reads back its middle.
  Pixel draw(const GL::ObjectInstance &instance) {
    renderer.begin();
    renderer.set_framebuffer(&target.framebuffer);
    const GL::ClearValue clear_black(GL::Color(0, 0, 0, 0));
    // Clearing to transparent black makes any pixel the draw misses read as zero.
    renderer.clear(&clear_black);
    instance.render(renderer, GL::Tag());
    renderer.end();
    // The target is 8 wide, so index 4 * 8 + 4 = 36 is the pixel at row 4, column 4.
    return target.read_color()[4 * 8 + 4];
  }

  // Declared before the technique, which is built from *program, so the program exists when
  // technique_for reads it.
  std::unique_ptr<GL::Program> program = QelTest::program_from(colored_module);
  std::unique_ptr<GL::Technique> technique = QelTest::technique_for(GL::Tag(), *program);
  std::unique_ptr<GL::Mesh> square = QelTest::small_square();
  GL::Renderer renderer;
  QelTest::Target target{8, 8};
};

}  // namespace

TEST_F(AnimatedObjectDraw, ADrawAddsTheInstancesUniformsOnce) {
  const CountingObject object(square.get(), technique.get());
  GL::AnimatedObject animated(object);
  // Only the instance's uniform sets color, so the green pixel shows its set reached the program.
  animated.set_uniform("color", GL::KeyFrame::AnimatedUniform(4, 0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_EQ(draw(animated), (Pixel{0, 255, 0, 255}));
  ASSERT_EQ(object.counts.size(), 2u);
  // The animated instance pushes exactly one set, holding its uniforms, for its part of the draw.
  EXPECT_EQ(object.counts[1], object.counts[0] + 1);

  // A plain instance adds none, and the renderer keeps nothing of the last draw's.
  object.counts.clear();
  const GL::ObjectInstance plain(object);
  draw(plain);
  ASSERT_EQ(object.counts.size(), 2u);
  // Equal counts show the plain instance pushed nothing and no set was left from the earlier draw.
  EXPECT_EQ(object.counts[1], object.counts[0]);
}

TEST_F(AnimatedObjectDraw, AnAnimatedColourFollowsItsCurve) {
  // Straight from red to blue in one second: halfway is (0.5, 0, 0.5), stored as 128.
  GL::Animation animation;
  GL::Animation::Loader loader(animation);
  QelTest::load_text(loader,
                     "keyframe { uniforms { uniform \"color\" 1 0 0 1; }; };"
                     "interval 1; keyframe { uniforms { uniform \"color\" 0 0 1 1; }; };",
                     "color.anim");
  const GL::Object object(square.get(), technique.get());
  GL::AnimatedObject animated(object);
  GL::AnimationPlayer player;
  player.play(animated, animation);

  player.tick(0);
  EXPECT_EQ(draw(animated), (Pixel{255, 0, 0, 255}));
  player.tick(500000);
  // The colour moves linearly: 0.5 * 255 = 127.5, so either rounding passes the check within 1.
  const Pixel half = draw(animated);
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_EQ(half[1], 0);
  EXPECT_NEAR(half[2], 128, 1);
  EXPECT_EQ(half[3], 255);
}

namespace {

std::unique_ptr<GL::Animation> animation(const std::string &text, const GL::Armature *armature = nullptr) {
  auto a = std::make_unique<GL::Animation>();
  // The armature is set before loading, so the animation text is read with it in place.
  a->set_armature(armature);
  GL::Animation::Loader loader(*a);
  QelTest::load_text(loader, text, "test.anim");
  return a;
}

// Straight from 0 to the value in one second, moving x from 0 to 1 meanwhile.
std::unique_ptr<GL::Animation> glow_to(const std::string &value, const GL::Armature *armature = nullptr) {
  return animation("keyframe { position 0 0 0; uniforms { uniform \"glow\" 0; }; }; interval 1;"
                   "keyframe { position 1 0 0; uniforms { uniform \"glow\" " + value + "; }; };",
                   armature);
}

}  // namespace

// At a quarter of the interval glow is 2 * 0.25 = 0.5 and x is 0.25; played as a Placeable, placed
// takes only the transform and gets no uniform.
TEST(AnimatedObjectPlayed, UniformsGoToObjectsPlayedAsAnimatedObjects) {
  const auto a = glow_to("2");
  const GL::Object object;
  GL::AnimatedObject animated(object), placed(object);
  GL::AnimationPlayer player;
  player.play(animated, *a);
  player.play(static_cast<GL::Placeable &>(placed), *a);
  player.tick(250000);
  EXPECT_EQ(stored(animated, "glow"), std::vector<float>{0.5f});
  EXPECT_TRUE(stored(placed, "glow").empty());
  EXPECT_FLOAT_EQ(placed.get_matrix()[12], 0.25f);
}

TEST(AnimatedObjectPlayed, InAStackTheLaterAnimationsUniformStays) {
  const auto low = glow_to("2"), high = glow_to("8");
  const GL::Object object;
  GL::AnimatedObject animated(object);
  GL::AnimationPlayer player;
  // high is stacked first and low second; at halfway low's glow, 2 * 0.5 = 1.0, is what stays,
  // while the two transforms of x 0.5 together give 1.0 in element 12.
  player.play_stacked(animated, *high);
  player.play_stacked(animated, *low);
  player.tick(500000);
  EXPECT_EQ(stored(animated, "glow"), std::vector<float>{1.0f});
  EXPECT_FLOAT_EQ(animated.get_matrix()[12], 1.0f);
}

TEST(AnimatedObjectPlayed, ArmatureAnimationsPlayWithoutPoses) {
  GL::Armature armature;
  GL::Armature::Loader armature_loader(armature);
  QelTest::load_text(armature_loader, "link \"a\" { }; link \"b\" { };", "body.arma");
  const auto posed = glow_to("2", &armature), plain = glow_to("4");
  const GL::Object object;
  GL::AnimatedObject single(object), stacked(object);
  // Each object holds one pose matrix, m1, before playing; the checks show it is still there
  // afterwards.
  single.set_pose_matrix(0, m1);
  stacked.set_pose_matrix(0, m1);
  GL::AnimationPlayer player;
  player.play(single, *posed);
  player.play_stacked(stacked, *plain);
  player.play_stacked(stacked, *posed);
  player.tick(500000);
  // A tick with no elapsed time; the checks that follow still see the halfway values.
  player.tick(0);

  // The transform and the uniforms play; the pose stays as it was.
  EXPECT_FLOAT_EQ(single.get_matrix()[12], 0.5f);
  EXPECT_EQ(stored(single, "glow"), std::vector<float>{1.0f});
  EXPECT_EQ(stored(single, "pose"), elements(m1));
  // In the stack the transforms give 0.5 + 0.5, and glow is the later, posed animation's 2 * 0.5 =
  // 1.0 rather than plain's 4 * 0.5 = 2.0.
  EXPECT_FLOAT_EQ(stacked.get_matrix()[12], 1.0f);
  EXPECT_EQ(stored(stacked, "glow"), std::vector<float>{1.0f});
  EXPECT_EQ(stored(stacked, "pose"), elements(m1));
  EXPECT_EQ(player.count_animations(stacked), 2u);
}

}  // namespace animated_object_test
}  // namespace
