// Keyframes and their loaders.
#include "datafile/collection.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "tests/gl/animation/animation_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace keyframe_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::load_text;
using testing::HasSubstr;
using Vector3 = Transform::Vector3;

namespace {

// Uses the Loader without a collection, so text that names a pose cannot be loaded here. The
// KeyFrame is returned by value.
KeyFrame load(const std::string &text) {
  KeyFrame keyframe;
  KeyFrame::Loader loader(keyframe);
  load_text(loader, text, "key.kframe");
  return keyframe;
}

// Two links, with "lower" a child of "upper". The collection tests below load poses against it.
const char *const arm_text = "link \"upper\" { }; link \"lower\" { parent \"upper\"; base 0 1 0; };";

}  // namespace

// Empty text sets no mask bits, adds no uniforms and leaves the pose pointer null.
TEST(KeyFrame, EmptyBlockSetsNothing) {
  const KeyFrame k = load("");
  EXPECT_EQ(k.get_transform().get_mask(), 0u);
  EXPECT_TRUE(k.get_uniforms().empty());
  EXPECT_EQ(k.get_pose(), nullptr);
}

// The expected masks show three bits per group: position 0x007, euler 0x038 and scale 0x1C0. Later
// statements override earlier ones component by component: "transform { scale_y 4; euler_z 90; };
// scaling 5;" keeps euler_z (0x020) and lets scaling set all of scale (0x1C0), giving 0x1E0 with
// scale 5 5 5. Rotation angles here are in degrees: 90 about z gives 1.5707964 radians.
TEST(KeyFrame, TransformStatements) {
  const struct {
    const char *text;
    Vector3 position, euler, scale;
    unsigned mask;
  } cases[] = {
      {"scaling 2;", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, 0x1C0},
      {"scaling 1 2 3;", {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 0x1C0},
      {"rotation 90 0 0 1;", {0, 0, 0}, {0, 0, 1.5707964f}, {1, 1, 1}, 0x038},
      {"position 1 2 3; transform { position_x 7; };", {7, 2, 3}, {0, 0, 0}, {1, 1, 1}, 0x007},
      {"transform { scale_y 4; euler_z 90; }; scaling 5;", {0, 0, 0}, {0, 0, 1.5707964f}, {5, 5, 5}, 0x1E0},
      {"position 1.5 -2 0;", {1.5f, -2, 0}, {0, 0, 0}, {1, 1, 1}, 0x007},
  };
  // Euler angles are compared with a tolerance because they pass through a degree-to-radian
  // conversion, while position and scale must match exactly.
  for (const auto &c : cases) {
    const KeyFrame k = load(c.text);
    const Transform &t = k.get_transform();
    EXPECT_EQ(t.get_position(), c.position) << c.text;
    EXPECT_NEAR(t.get_euler().x.radians(), c.euler.x, 1e-6) << c.text;
    EXPECT_NEAR(t.get_euler().y.radians(), c.euler.y, 1e-6) << c.text;
    EXPECT_NEAR(t.get_euler().z.radians(), c.euler.z, 1e-6) << c.text;
    EXPECT_EQ(t.get_scale(), c.scale) << c.text;
    EXPECT_EQ(t.get_mask(), c.mask) << c.text;
  }
}

// When the loader meets a name a second time it keeps the first value, whatever its size: "glow"
// stays the single value 2 and "pair" stays 3 4. A plain "uniform" takes its size from the number
// of values given.
TEST(KeyFrame, UniformsKeepTheFirstValue) {
  const KeyFrame k = load("uniforms { uniform \"glow\" 2; uniform3f \"glow\" 1 2 3; uniform4f \"tint\" 1 0.5 0 1;"
                          "uniform \"pair\" 3 4; uniform2f \"pair\" 9 9; uniform1f \"one\" 8; };");
  const KeyFrame::UniformMap &u = k.get_uniforms();
  ASSERT_EQ(u.size(), 4u);
  const struct {
    const char *name;
    unsigned size;
    std::vector<float> values;
  } want[] = {
      {"glow", 1, {2, 0, 0, 0}},
      {"one", 1, {8, 0, 0, 0}},
      {"pair", 2, {3, 4, 0, 0}},
      {"tint", 4, {1, 0.5f, 0, 1}},
  };
  // values always has four slots. Comparing all four checks that the slots beyond size are zero.
  for (const auto &w : want) {
    const KeyFrame::AnimatedUniform &a = u.at(w.name);
    EXPECT_EQ(a.size, w.size) << w.name;
    EXPECT_EQ(std::vector<float>(a.values, a.values + 4), w.values) << w.name;
  }
  // Unlike the loader, set_uniform replaces an existing entry, so the second call wins.
  KeyFrame replaced;
  replaced.set_uniform("glow", KeyFrame::AnimatedUniform(1, 2));
  replaced.set_uniform("glow", KeyFrame::AnimatedUniform(3, 1, 2, 3));
  EXPECT_EQ(replaced.get_uniforms().at("glow").size, 3u);
}

// Even a pure translation sets every mask bit, because set_matrix replaces all components.
TEST(KeyFrame, SetMatrixSetsEveryComponent) {
  KeyFrame k;
  k.set_matrix(Matrix::translation(Vector3(1.0f, 2.0f, 3.0f)));
  EXPECT_EQ(k.get_transform().get_mask(), unsigned(Transform::ALL));
  EXPECT_EQ(k.get_transform().get_position(), Vector3(1.0f, 2.0f, 3.0f));
}

// A named pose is the collection's object for that file. An inline pose is stored under the
// source's file name without its directory plus ".pose", so "data/walk.kframe" gives
// "walk.kframe.pose". set_inline_base_name replaces that base, and the inline pose uses the
// collection's own armature object.
TEST(KeyFrameLoader, NamedAndInlinePoses) {
  QelTest::AnimationCollection c;
  c.add_file("arm.arma", arm_text);
  c.add_file("bent.pose", "armature \"arm.arma\"; link \"lower\" { rotation 1 0 0 1; };");

  KeyFrame named;
  KeyFrame::Loader named_loader(named, c.collection);
  load_text(named_loader, "pose \"bent.pose\";", "named.kframe");
  EXPECT_EQ(named.get_pose(), &c.collection.get<Pose>("bent.pose"));

  KeyFrame inline_pose;
  KeyFrame::Loader inline_loader(inline_pose, c.collection);
  load_text(inline_loader, "pose { armature \"arm.arma\"; link \"upper\" { rotation 0.5 1 0 0; }; };",
            "data/walk.kframe");
  EXPECT_EQ(inline_pose.get_pose(), &c.collection.get<Pose>("walk.kframe.pose"));
  EXPECT_EQ(inline_pose.get_pose()->get_armature(), &c.collection.get<Armature>("arm.arma"));

  KeyFrame based;
  KeyFrame::Loader based_loader(based, c.collection);
  based_loader.set_inline_base_name("walk.anim: 2.kframe");
  load_text(based_loader, "pose { armature \"arm.arma\"; };", "walk.anim");
  EXPECT_EQ(based.get_pose(), &c.collection.get<Pose>("walk.anim: 2.kframe.pose"));
}

TEST(KeyFrameLoader, SecondInlinePoseFailsAndKeepsTheFirst) {
  QelTest::AnimationCollection c;
  c.add_file("arm.arma", arm_text);
  KeyFrame k;
  KeyFrame::Loader loader(k, c.collection);
  const std::string error = error_of([&] {
    load_text(loader, "pose { armature \"arm.arma\"; };\npose { armature \"arm.arma\"; };", "twice.kframe");
  });
  EXPECT_THAT(error, HasSubstr("twice.kframe:2:"));
  EXPECT_THAT(error, HasSubstr("\"twice.kframe.pose\""));
  EXPECT_EQ(k.get_pose(), &c.collection.get<Pose>("twice.kframe.pose"));
}

// Without a collection, both a named and an inline pose fail with a no_collection error that names
// the KeyFrame type.
TEST(KeyFrameLoader, PosesNeedACollection) {
  for (const char *text : {"pose \"bent.pose\";", "pose { };"}) {
    KeyFrame k;
    KeyFrame::Loader loader(k);
    const std::string error = error_of([&] { load_text(loader, text, "lonely.kframe"); });
    EXPECT_THAT(error, HasSubstr("no_collection")) << text;
    EXPECT_THAT(error, HasSubstr("Qel::GL::KeyFrame")) << text;
  }
}

// The inline pose's own error comes through unchanged. On failure neither the keyframe nor the
// collection keeps a pose.
TEST(KeyFrameLoader, InlinePoseErrorsPassThrough) {
  QelTest::AnimationCollection c;
  KeyFrame k;
  KeyFrame::Loader loader(k, c.collection);
  const std::string error = error_of([&] { load_text(loader, "pose { link \"x\" { }; };", "early.kframe"); });
  EXPECT_THAT(error, HasSubstr("Armature must be specified first"));
  EXPECT_EQ(k.get_pose(), nullptr);
  EXPECT_EQ(c.collection.find<Pose>("early.kframe.pose"), nullptr);
}

}  // namespace keyframe_test
}  // namespace
