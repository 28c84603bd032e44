// Render methods: the program they choose, their slots and uniform sets, their loader.
#include "gl/materials/render_method.h"
#include "tests/gl/materials/technique_helpers.h"
#include "tests/gl/support/gl_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace render_method_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::floats_of;
using QelTest::load_method;

namespace {

// Variant names from technique_reference.py.
const char *const unlit_variant = "_material_d16701a0a6682734.shader";
// Each expectation fetches these names through resources.find<Program>, so a material's chosen
// program must be registered under exactly these names.
const char *const unlit_shadow_variant = "_material_addf44908a72d288.shader";
const char *const textured_shadow_variant = "_material_40a8aff911a6cb71.shader";
const char *const unlit_ibl_instancing_variant = "_material_6d237c454de50b4e.shader";

// device_made is declared before res, so its initializer runs first in declaration order.
class RenderMethodTest : public QelTest::GLTest {
protected:
  // The resources make textures and samplers, which need the device first.
  bool device_made = (QelTest::gl_device(), true);
  QelTest::TechniqueResources res;

  // Loads into a fresh method with the fixture's collection, so shader, material and texture names
  // resolve. Load errors propagate to the caller.
  RenderMethod load(const std::string &text) {
    RenderMethod method;
    load_method(method, &res.resources, text);
    return method;
  }
  // Returns the "file:line: type (message)" text that error_of reports for a failed load.
  std::string load_error(const std::string &text) {
    return error_of([&] { load(text); });
  }
};

// receive_shadows chooses the same variant whether it comes before or after the material, so the
// program reflects the flags in force at the end of the load. With no flags, the method holds the
// same pointer that create_compatible_shader({}) returns.
TEST_F(RenderMethodTest, AMaterialAloneChoosesItsVariantWithTheMethodsFeatures) {
  const struct {
    const char *text;
    const char *variant;
  } cases[] = {
      {"material \"plain.mat\";", unlit_variant},
      {"material \"plain.mat\"; receive_shadows true;", unlit_shadow_variant},
      {"receive_shadows true; material \"plain.mat\";", unlit_shadow_variant},
      {"material \"plain.mat\"; receive_shadows false;", unlit_variant},
      {"material \"textured.mat\"; receive_shadows true;", textured_shadow_variant},
      {"material \"plain.mat\"; instancing true; image_based_lighting true;", unlit_ibl_instancing_variant},
  };
  for (const auto &c : cases) {
    RenderMethod method = load(c.text);
    EXPECT_EQ(method.get_shader_program(), res.resources.find<Program>(c.variant)) << c.text;
    EXPECT_NE(method.get_shader_program(), nullptr) << c.text;
    EXPECT_TRUE(method.is_program_from_material()) << c.text;
  }
  RenderMethod plain = load("material \"plain.mat\";");
  EXPECT_EQ(plain.get_shader_program(), res.material("plain.mat")->create_compatible_shader({}));
}

// A named shader wins in either order and survives later flag changes. The final check shows that
// the shadow variant was never registered, so no material program is made while a shader is named.
TEST_F(RenderMethodTest, ANamedShaderStaysWhateverTheMaterialAndFlags) {
  for (const char *text : {"shader \"tint.glsl.shader\"; material \"plain.mat\"; receive_shadows true;",
                           "material \"plain.mat\"; receive_shadows true; shader \"tint.glsl.shader\";"}) {
    RenderMethod method = load(text);
    EXPECT_EQ(method.get_shader_program(), res.program("tint.glsl.shader")) << text;
    EXPECT_FALSE(method.is_program_from_material()) << text;
    EXPECT_EQ(method.get_material(), res.material("plain.mat")) << text;
    method.set_receive_shadows(false);
    method.set_image_based_lighting(true);
    EXPECT_EQ(method.get_shader_program(), res.program("tint.glsl.shader")) << text;
  }
  EXPECT_EQ(res.resources.find<Program>(unlit_shadow_variant), nullptr);
}

// A uniforms block fails unless a shader statement comes before it. A material alone is not
// enough, and even an empty block is refused.
TEST_F(RenderMethodTest, UniformsNeedANamedShaderBeforeThem) {
  for (const char *text : {"uniforms { uniform \"color\" 1.0 0.0 0.0 1.0; }; shader \"tint.glsl.shader\";",
                           "material \"plain.mat\"; uniforms { };", "uniforms { };"})
    EXPECT_EQ(load_error(text), "test.tech:1: std::runtime_error (Shader is required for uniforms)") << text;
  RenderMethod method = load("shader \"tint.glsl.shader\"; uniforms { uniform \"color\" 1.0 0.5 0.0 1.0; };");
  EXPECT_EQ(floats_of(method.get_shader_data(), "color"), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
}

// The later statement wins. A material after a texture block replaces the slot's texture with its
// own, or with null when the material has none (plain.mat). Either way there is exactly one slot,
// so the tag is never duplicated.
TEST_F(RenderMethodTest, ATextureBlockLosesToTheMaterialBeforeItAndWinsAfterIt) {
  const struct {
    const char *text;
    const char *texture;  // null: no texture
  } cases[] = {
      {"texture \"color_tex\" { texture \"b.tex\"; }; material \"textured.mat\";", "a.tex"},
      {"texture \"color_tex\" { texture \"b.tex\"; }; material \"plain.mat\";", nullptr},
      {"material \"textured.mat\"; texture \"color_tex\" { texture \"b.tex\"; };", "b.tex"},
      {"material \"plain.mat\"; texture \"color_tex\" { texture \"b.tex\"; };", "b.tex"},
  };
  for (const auto &c : cases) {
    RenderMethod method = load(c.text);
    EXPECT_EQ(method.get_texture("color_tex"), c.texture ? res.texture(c.texture) : nullptr) << c.text;
    EXPECT_EQ(method.get_texture_slots().size(), 1u) << c.text;
  }
}

// set_texture without a sampler keeps the slot's sampler, while a null texture with a sampler
// clears only the texture. An unknown tag reads as null on both getters. Setting an unknown tag
// appends a slot at index 1 with no sampler.
TEST_F(RenderMethodTest, SetTextureKeepsTheSamplerAndClearsWithNull) {
  RenderMethod method = load("texture \"color_tex\" { texture \"a.tex\"; sampler \"s.samp\"; };");
  EXPECT_EQ(method.get_sampler("color_tex"), res.sampler("s.samp"));
  method.set_texture("color_tex", res.texture("b.tex"));
  EXPECT_EQ(method.get_texture("color_tex"), res.texture("b.tex"));
  EXPECT_EQ(method.get_sampler("color_tex"), res.sampler("s.samp"));
  method.set_texture("color_tex", nullptr, res.sampler("t.samp"));
  EXPECT_EQ(method.get_texture("color_tex"), nullptr);
  EXPECT_EQ(method.get_sampler("color_tex"), res.sampler("t.samp"));
  EXPECT_EQ(method.get_texture("normal_map"), nullptr);
  EXPECT_EQ(method.get_sampler("normal_map"), nullptr);
  method.set_texture("normal_map", res.texture("c.tex"));
  ASSERT_EQ(method.get_texture_slots().size(), 2u);
  EXPECT_EQ(method.get_texture_slots()[1].tag, Tag("normal_map"));
  EXPECT_EQ(method.get_sampler("normal_map"), nullptr);
}

// The one-argument form maps a tag to itself. With two arguments the second is the slot and the
// first the uniform, so "tint" is not itself a slot. A later statement for "color" replaces the
// earlier mapping.
TEST_F(RenderMethodTest, UniformSlotsMapSlotTagsToUniformTags) {
  const struct {
    const char *text;
    const char *slot;
    const char *uniform;  // null: the zero tag
  } cases[] = {
      {"uniform_slot \"color\";", "color", "color"},
      {"uniform_slot \"tint\" \"color\";", "color", "tint"},
      {"uniform_slot \"tint\" \"color\";", "tint", nullptr},
      {"uniform_slot \"tint\" \"color\"; uniform_slot \"color\";", "color", "color"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(load(c.text).get_slotted_uniform_tag(c.slot), Tag(c.uniform)) << c.text << " " << c.slot;
}

// "slot;" without a name makes the slot findable under its own tag, and a texture with no block
// has the empty slot name. Lookups return the first match: "" finds b_tex rather than d_tex, and
// "detail" finds c_tex rather than e_tex. A tag that was given no matching slot name finds
// nothing.
TEST_F(RenderMethodTest, TextureSlotsAreFoundByTheirSlotNames) {
  RenderMethod method = load(
      "texture \"a_tex\" { slot; }; texture \"b_tex\"; texture \"c_tex\" { slot \"detail\"; }; texture \"d_tex\";"
      "texture \"e_tex\" { slot \"detail\"; };");
  const struct {
    const char *slot_name;
    const char *tag;  // null: the zero tag
  } cases[] = {{"", "b_tex"}, {"a_tex", "a_tex"}, {"detail", "c_tex"}, {"b_tex", nullptr}, {"other", nullptr}};
  for (const auto &c : cases)
    EXPECT_EQ(method.find_texture_slot(c.slot_name), Tag(c.tag)) << c.slot_name;
}

// Setting a program without data drops the method's set. When data is passed, the method keeps its
// own copy, so the later write of 1,1,1,1 to the caller's store does not show.
TEST_F(RenderMethodTest, SetShaderProgramCopiesTheDataOrDropsTheSet) {
  RenderMethod method = load("shader \"tint.glsl.shader\"; uniforms { uniform \"color\" 1.0 0.0 0.0 1.0; };");
  ASSERT_NE(method.get_shader_data(), nullptr);
  method.set_shader_program(res.program("tint.glsl.shader"));
  EXPECT_EQ(method.get_shader_data(), nullptr);

  ProgramData data;
  data.uniform("tint", 0.25f, 0.5f, 0.75f, 1.0f);
  method.set_shader_program(res.program("tint.glsl.shader"), &data);
  data.uniform("tint", 1.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_NE(method.get_shader_data(), nullptr);
  EXPECT_NE(method.get_shader_data(), &data);
  EXPECT_EQ(floats_of(method.get_shader_data(), "tint"), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

// A null program hands the choice to the material, so the variant follows receive_shadows.
// Switching to textured.mat brings in that material's texture and a different program.
TEST_F(RenderMethodTest, ANullProgramHandsTheChoiceBackToTheMaterial) {
  RenderMethod method = load("shader \"tint.glsl.shader\"; material \"plain.mat\"; receive_shadows true;");
  method.set_shader_program(nullptr);
  EXPECT_EQ(method.get_shader_program(), res.resources.find<Program>(unlit_shadow_variant));
  EXPECT_TRUE(method.is_program_from_material());
  method.set_receive_shadows(false);
  EXPECT_EQ(method.get_shader_program(), res.resources.find<Program>(unlit_variant));
  method.set_material(res.material("textured.mat"));
  EXPECT_EQ(method.get_texture("color_tex"), res.texture("a.tex"));
  EXPECT_NE(method.get_shader_program(), res.resources.find<Program>(unlit_variant));
}

// Copying a method shares its set pointer. Loading uniforms into the copy gives the copy a new set
// that holds the old "color" plus the new "tint", while the original never gains "tint".
TEST_F(RenderMethodTest, ACopySharesTheSetUntilItsUniformsGiveItItsOwn) {
  RenderMethod original = load("shader \"tint.glsl.shader\"; uniforms { uniform \"color\" 1.0 0.0 0.0 1.0; };");
  RenderMethod copy = original;
  EXPECT_EQ(copy.get_shader_data(), original.get_shader_data());
  load_method(copy, &res.resources, "uniforms { uniform \"tint\" 0.0 1.0 0.0 1.0; };");
  EXPECT_NE(copy.get_shader_data(), original.get_shader_data());
  EXPECT_EQ(floats_of(copy.get_shader_data(), "color"), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_of(copy.get_shader_data(), "tint"), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(floats_of(original.get_shader_data(), "tint").empty());
  // A set held by the method alone takes the values in place.
  const ProgramData *own = copy.get_shader_data();
  load_method(copy, &res.resources, "uniforms { uniform \"color\" 0.5 0.5 0.5 1.0; };");
  EXPECT_EQ(copy.get_shader_data(), own);
}

TEST_F(RenderMethodTest, NamesNeedACollection) {
  const struct {
    const char *text;
    const char *error;
  } cases[] = {
      {"shader \"tint.glsl.shader\";", "test.tech:1: Qel::DataFile::no_collection (Qel::GL::RenderMethod)"},
      {"material \"plain.mat\";", "test.tech:1: Qel::DataFile::no_collection (Qel::GL::RenderMethod)"},
      {"material { type unlit; };", "test.tech:1: Qel::DataFile::no_collection (Qel::GL::RenderMethod)"},
      {"texture \"color_tex\"\n{\n  texture \"a.tex\";\n};",
       "test.tech:3: Qel::DataFile::no_collection (Qel::GL::RenderMethod::TextureSlot)"},
      {"texture \"color_tex\" { sampler \"s.samp\"; };",
       "test.tech:1: Qel::DataFile::no_collection (Qel::GL::RenderMethod::TextureSlot)"},
  };
  for (const auto &c : cases) {
    RenderMethod method;
    EXPECT_EQ(error_of([&] { load_method(method, nullptr, c.text); }), c.error) << c.text;
  }
}

// Missing statements leave NO_CULL and a default Blend. The short blend form takes two factors,
// and the block form takes an equation plus factors. An unknown cull name gives a lexical_error
// quoting the word.
TEST_F(RenderMethodTest, StateStatementsSetCullingAndBlend) {
  const struct {
    const char *text;
    CullMode cull;
    Blend blend;
  } cases[] = {
      {"face_cull CULL_BACK;", CULL_BACK, Blend()},
      {"blend SRC_ALPHA ONE_MINUS_SRC_ALPHA;", NO_CULL, Blend(SRC_ALPHA, ONE_MINUS_SRC_ALPHA)},
      {"blend { equation MAX; factors ONE ONE; }; face_cull CULL_FRONT;", CULL_FRONT, Blend(MAX, ONE, ONE)},
  };
  for (const auto &c : cases) {
    RenderMethod method = load(c.text);
    EXPECT_EQ(method.get_face_cull(), c.cull) << c.text;
    EXPECT_EQ(method.get_blend(), c.blend) << c.text;
  }
  EXPECT_EQ(load_error("face_cull CULL_SIDE;"),
            "test.tech:1: Qel::lexical_error (conversion of 'CULL_SIDE' to CullMode)");
}

}  // namespace

}  // namespace render_method_test
}  // namespace
