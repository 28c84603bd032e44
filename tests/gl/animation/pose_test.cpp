// Poses of an armature.
#include "core/except.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/except.h"
#include "tests/gl/animation/animation_helpers.h"
#include "tests/gl/support/expect_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace pose_test {

using namespace Qel::GL;
using QelTest::expect_exception;
using QelTest::error_of;
using QelTest::load_text;
using testing::HasSubstr;
using Vector3 = Pose::Vector3;
using Angle = Pose::Angle;

namespace {

// Gives link "a" index 0, "b" index 1 under "a" and "c" index 3 under "b", which leaves index 2
// unused.
const char *const chain_text = "link \"a\" { }; link \"b\" { parent \"a\"; base 1 0 0; };"
                               "link \"c\" { parent \"b\"; base 1 2 0; index 3; };";

// Same as the armature tests' loader, with "chain.arma" as the source name.
std::unique_ptr<Armature> load_armature(const char *text) {
  auto armature = std::make_unique<Armature>();
  Armature::Loader loader(*armature);
  load_text(loader, text, "chain.arma");
  return armature;
}

// Compares all 16 elements with a tolerance of 1e-5 and tags each failure with its element number.
void expect_matrix(const Matrix &got, const float *want, const std::string &what) {
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-5) << what << ", element " << i;
}

// Applies m to p as a point (w = 1), so translation counts, and drops w from the result.
Vector3 apply(const Matrix &m, const Vector3 &p) {
  const Qel::LinAl::Vector<float, 4> r = m * Qel::LinAl::Vector<float, 4>(p.x, p.y, p.z, 1.0f);
  return Vector3(r.x, r.y, r.z);
}

// From numpy, by tests/gl/animation/pose_reference.py.
const float matrix_a[16] = {0.877582562, 0.479425539, 0, 0, -0.458012711, 0.838386644, 0.295520207, 0, 0.141679934, -0.25934338, 0.955336489, 0, 0, 0, 0, 1};
// The nonzero elements 12 to 14 carry the translation, so the arrays are column-major. matrix_a
// has none because "a" pivots at the origin.
const float matrix_b[16] = {0.696293026, 0.325225998, -0.639846913, 0, 0.0376890952, 0.873656027, 0.485082136, 0, 0.716767434, -0.36187456, 0.596063125, 0, 0.181289536, 0.15419954, 0.639846913, 1};
const float matrix_c[16] = {-0.696294928, -0.325225038, 0.639845331, 0, 0.0376890952, 0.873656027, 0.485082136, 0, -0.716765586, 0.361875423, -0.596064823, 0, 1.57387749, 0.804650577, -0.639845331, 1};

}  // namespace

// A pose has one entry per index from 0 to the largest, so this armature gives 4, including the
// unused index 2, and every entry starts as the identity. Index 4 is out of range, and an empty
// armature (largest index 0) still gives one entry.
TEST(Pose, HasAnIdentityEntryPerIndex) {
  const std::unique_ptr<Armature> owned = load_armature(chain_text);
  const Armature &armature = *owned;
  const Pose pose(armature);
  EXPECT_EQ(pose.get_n_links(), 4u);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(pose.get_link_matrix(i), Matrix()) << i;
  expect_exception<std::out_of_range>([&] { pose.get_link_matrix(4); }, "Pose::get_link_matrix");
  const Armature empty;
  EXPECT_EQ(Pose(empty).get_n_links(), 1u);
}

// Indices 0 to 2 exist, but 1 has no link. Rotating it is a key_error, while 3 lies past the end
// and is out_of_range. The failed call leaves entry 1 as the identity, and a second set_armature
// is refused, keeping the first armature.
TEST(Pose, GapsAndEndsAreChecked) {
  const std::unique_ptr<Armature> owned = load_armature("link \"a\" { index 0; }; link \"b\" { index 2; };");
  const Armature &armature = *owned;
  Pose pose(armature);
  EXPECT_EQ(pose.get_n_links(), 3u);
  EXPECT_THROW(pose.rotate_link(1, Angle::of_radians(1), Vector3(0.0f, 0.0f, 1.0f)), Qel::key_error);
  expect_exception<std::out_of_range>([&] { pose.rotate_link(3, Angle::of_radians(1), Vector3(0.0f, 0.0f, 1.0f)); },
                                      "Pose::rotate_link");
  EXPECT_EQ(pose.get_link_matrix(1), Matrix());
  expect_exception<invalid_operation>([&] { pose.set_armature(armature); }, "Pose::set_armature");
  EXPECT_EQ(pose.get_armature(), &armature);
}

// Rotations about one link accumulate, and a child's link matrix includes its parents' turns even
// when they are applied after the child's, so the values match the reference only if each link's
// matrix is composed on read or updated down the chain.
TEST(Pose, RotationsMatchNumpyAndReachTheChildren) {
  const std::unique_ptr<Armature> owned = load_armature(chain_text);
  const Armature &armature = *owned;
  Pose pose(armature);
  // The rotations of pose_reference.py; the last two turn parents after their children.
  pose.rotate_link(0, Angle::of_radians(0.5f), Vector3(0.0f, 0.0f, 1.0f));
  pose.rotate_link(1, Angle::of_radians(0.7f), Vector3(1.0f, 1.0f, 0.0f));
  pose.rotate_link(3, Angle::of_radians(3.14159f), Vector3(0.0f, 1.0f, 0.0f));
  pose.rotate_link(0, Angle::of_radians(0.3f), Vector3(2.0f, 0.0f, 0.0f));
  pose.rotate_link(1, Angle::of_radians(-0.4f), Vector3(0.0f, 0.0f, 3.0f));
  expect_matrix(pose.get_link_matrix(0), matrix_a, "a");
  expect_matrix(pose.get_link_matrix(1), matrix_b, "b");
  expect_matrix(pose.get_link_matrix(3), matrix_c, "c");
  EXPECT_EQ(pose.get_link_matrix(2), Matrix());
  // Each link turns about its own base, so its local matrix must leave that base point where it
  // was.
  for (unsigned i : {0u, 1u, 3u}) {
    const Vector3 base = armature.get_link(i).get_base();
    const Vector3 moved = apply(pose.get_local_matrix(i), base);
    for (unsigned k = 0; k < 3; ++k)
      EXPECT_NEAR(moved[k], base[k], 1e-6) << "link " << i;
  }
}

// An axis of (0, 3, 4) has length 5. It must give the same matrix as its unit form (0, 0.6, 0.8),
// so the axis is normalised before use.
TEST(Pose, NonUnitAxisActsNormalised) {
  const std::unique_ptr<Armature> owned = load_armature(chain_text);
  const Armature &armature = *owned;
  Pose unit(armature), long_axis(armature);
  unit.rotate_link(1, Angle::of_radians(0.9f), Vector3(0.0f, 0.6f, 0.8f));
  long_axis.rotate_link(1, Angle::of_radians(0.9f), Vector3(0.0f, 3.0f, 4.0f));
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_NEAR(long_axis.get_link_matrix(1)[i], unit.get_link_matrix(1)[i], 1e-6) << i;
}

// The pose loader reads rotation angles as radians (3.14159), whereas keyframe and transform
// statements take degrees.
TEST(PoseLoader, ReadsRadiansAfterTheArmature) {
  QelTest::AnimationCollection c;
  c.add_file("chain.arma", chain_text);
  Pose pose;
  Pose::Loader loader(pose, c.collection);
  load_text(loader, "armature \"chain.arma\"; link \"b\" { rotation 3.14159 0 0 1; };", "bent.pose");
  // Half a turn about z through (1, 0, 0) takes (2, 0, 0) to about (0, 0, 0).
  const Vector3 p = apply(pose.get_link_matrix(1), Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_NEAR(p.x, 0.0f, 1e-5);
  EXPECT_NEAR(p.y, 0.0f, 1e-5);
  // The child follows its parent.
  const Vector3 q = apply(pose.get_link_matrix(3), Vector3(1.0f, 2.0f, 0.0f));
  EXPECT_NEAR(q.x, 1.0f, 1e-5);
  EXPECT_NEAR(q.y, -2.0f, 1e-5);
}

TEST(PoseLoader, Failures) {
  QelTest::AnimationCollection c;
  c.add_file("chain.arma", chain_text);
  const struct {
    const char *text;
    bool with_collection;
    const char *part;
  } cases[] = {
      {"link \"a\" { };", true, "Armature must be specified first"},
      {"armature \"chain.arma\"; armature \"chain.arma\";", true, "Pose::set_armature"},
      {"armature \"chain.arma\"; link \"z\" { };", true, "\"z\""},
      {"armature \"none.arma\";", true, "\"none.arma\""},
      {"armature \"chain.arma\";", false, "Qel::GL::Pose"},
  };
  for (const auto &k : cases) {
    Pose pose;
    // The loader takes a pointer, and a null collection is allowed at construction. It fails only
    // once a statement needs the collection.
    Pose::Loader loader(pose, k.with_collection ? &c.collection : nullptr);
    const std::string error = error_of([&] { load_text(loader, k.text, "bad.pose"); });
    EXPECT_THAT(error, HasSubstr("bad.pose:1:")) << k.text;
    EXPECT_THAT(error, HasSubstr(k.part)) << k.text;
  }
}

}  // namespace pose_test
}  // namespace
