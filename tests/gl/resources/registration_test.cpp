// The renderer's collection knows the resource classes of the graphics libraries: how
// their files are named, how collection files define them, what else they are handed
// out as, and which of them are made by the collection itself.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/except.h"
#include "core/refptr.h"
#include "core/variant.h"
#include "gl/animation/animation.h"
#include "gl/animation/armature.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_1d.h"
#include "gl/core/texture_2d.h"
#include "gl/core/texture_2d_array.h"
#include "gl/core/texture_3d.h"
#include "gl/core/texture_cube.h"
#include "gl/materials/basic_material.h"
#include "gl/materials/directional_light.h"
#include "gl/materials/lighting.h"
#include "gl/materials/pbr_material.h"
#include "gl/materials/point_light.h"
#include "gl/materials/splat_material.h"
#include "gl/materials/technique.h"
#include "gl/materials/unlit_material.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/ordered_scene.h"
#include "gl/render/sequence_template.h"
#include "gl/render/simple_scene.h"
#include "gl/render/zsorted_scene.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"

namespace {
namespace registration_test {

using namespace Qel::GL;
using Qel::DataFile::CollectionItemTypeBase;

namespace {

// Each row describes one type the collection registers, and the rows follow the order in which
// get_types lists them.
struct Registration {
  // Whether a type accepts an item of the class.
  bool (*accepts)(const CollectionItemTypeBase &type);
  const char *name;
  const char *keyword;
  std::vector<std::string> suffixes;
  // The base classes it is handed out as, by their first letters: Material, Light,
  // Scene, Renderable, Texture.
  std::string bases;
  // Whether the type reports can_create.
  bool creator;
};

template <typename T>
bool accepts(const CollectionItemTypeBase &type) {
  // A null RefPtr<T> is enough, since check_item_type is asked about the class and not about an
  // object.
  return type.check_item_type(Qel::Variant(Qel::RefPtr<T>()));
}

std::string bases_of(const CollectionItemTypeBase &type) {
  // Letters are appended in a fixed order, so a row must list them in the order M, L, S, R, T, for
  // example "SR" for scenes.
  std::string bases;
  if (type.get_extractor<Material>())
    bases += 'M';
  if (type.get_extractor<Light>())
    bases += 'L';
  if (type.get_extractor<Scene>())
    bases += 'S';
  if (type.get_extractor<Renderable>())
    bases += 'R';
  if (type.get_extractor<Texture>())
    bases += 'T';
  return bases;
}

// The order is not alphabetical throughout: SequenceTemplate sits before Pose and Program, and
// Texture2DArray comes after TextureCube. Several types share a suffix (four for .mat, four for
// .scene, five for .tex, two for .light), and each of those has an empty keyword. Every row whose
// creator is false has a keyword.
const Registration registrations[] = {
    {accepts<Animation>, "Animation", "animation", {".anim"}, "", false},
    {accepts<Armature>, "Armature", "armature", {".arma"}, "", false},
    {accepts<BasicMaterial>, "BasicMaterial", "", {".mat"}, "M", true},
    {accepts<Camera>, "Camera", "camera", {".camera"}, "", false},
    {accepts<DirectionalLight>, "DirectionalLight", "", {".light"}, "L", true},
    {accepts<Font>, "Font", "font", {".font"}, "", false},
    {accepts<KeyFrame>, "KeyFrame", "keyframe", {".kframe"}, "", false},
    {accepts<Lighting>, "Lighting", "lighting", {".lightn"}, "", false},
    {accepts<Mesh>, "Mesh", "mesh", {".mesh"}, "", true},
    {accepts<Module>, "Module", "", {".glsl", ".spv"}, "", true},
    {accepts<Object>, "Object", "object", {".object"}, "R", false},
    {accepts<OccludedScene>, "OccludedScene", "", {".scene"}, "SR", true},
    {accepts<OrderedScene>, "OrderedScene", "", {".scene"}, "SR", true},
    {accepts<PbrMaterial>, "PbrMaterial", "", {".mat"}, "M", true},
    {accepts<PointLight>, "PointLight", "", {".light"}, "L", true},
    {accepts<SequenceTemplate>, "SequenceTemplate", "sequence", {".seq"}, "", false},
    {accepts<Pose>, "Pose", "pose", {".pose"}, "", false},
    {accepts<Program>, "Program", "shader", {".shader"}, "", true},
    {accepts<Sampler>, "Sampler", "sampler", {".samp"}, "", false},
    {accepts<SimpleScene>, "SimpleScene", "", {".scene"}, "SR", true},
    {accepts<SplatMaterial>, "SplatMaterial", "", {".mat"}, "M", true},
    {accepts<Technique>, "Technique", "technique", {".tech"}, "", false},
    {accepts<Texture1D>, "Texture1D", "", {".tex"}, "T", true},
    {accepts<Texture2D>, "Texture2D", "", {".tex", ".png", ".jpg"}, "T", true},
    {accepts<Texture3D>, "Texture3D", "", {".tex"}, "T", true},
    {accepts<TextureCube>, "TextureCube", "", {".tex"}, "T", true},
    {accepts<Texture2DArray>, "Texture2DArray", "", {".tex"}, "T", true},
    {accepts<UnlitMaterial>, "UnlitMaterial", "", {".mat"}, "M", true},
    {accepts<ZSortedScene>, "ZSortedScene", "", {".scene"}, "SR", true},
};

class Registered: public QelTest::GLTest {
protected:
  Resources resources;
};

}  // namespace

TEST(Registration, TheTwentyNineTypesInTheirOrder) {
  Resources resources;
  const auto &types = resources.get_types();
  // The size is asserted first, so the loop below never reads past the table.
  ASSERT_EQ(types.size(), std::size(registrations));
  for (std::size_t i = 0; i < types.size(); ++i) {
    const Registration &expected = registrations[i];
    const CollectionItemTypeBase &type = *types[i];
    // The index in the message points to the row that failed.
    EXPECT_TRUE(expected.accepts(type)) << i << ": " << expected.name;
    EXPECT_EQ(type.get_keyword(), expected.keyword) << expected.name;
    EXPECT_EQ(type.get_suffixes(), expected.suffixes) << expected.name;
    EXPECT_EQ(bases_of(type), expected.bases) << expected.name;
    EXPECT_EQ(type.can_create(), expected.creator) << expected.name;
  }
}

TEST(Registration, AZSortedSceneIsASceneAndARenderableButNoTexture) {
  Resources resources;
  auto *scene = new ZSortedScene;
  // The scene is added straight under a name, with no file behind it.
  resources.add("hall", scene);
  // Both base classes it is handed out as give back the same pointer.
  EXPECT_EQ(&resources.get<Renderable>("hall"), scene);
  EXPECT_EQ(&resources.get<Scene>("hall"), scene);
  const std::string error = QelTest::error_of([&] { resources.get<Texture>("hall"); });
  // The error names the RefPtr class that was expected.
  EXPECT_NE(error.find("expected: Qel::RefPtr<Qel::GL::Texture>"), std::string::npos) << error;
  EXPECT_THROW(resources.get<Texture>("hall"), Qel::type_mismatch);
}

}  // namespace registration_test
}  // namespace
