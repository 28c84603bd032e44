/*
 * Tests the material classes in two layers. Without a GL context, the tests check which
 * specialisation flags each material reports through collect_program_info, the variant name made
 * from those flags, the default uniform values in its shader data, and which texture sits behind
 * each tag. They also check that setting textures or flags leaves the data's generation unchanged.
 * The MaterialShaderGL fixture then makes real programs through create_compatible_shader. It
 * checks that one program is added per variant and that a variant whose module is missing or fails
 * to compile leaves no "_material_" item in the resources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/except.h"
#include "datafile/builtin_source.h"
#include "gl/core/program.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "gl/materials/basic_material.h"
#include "gl/materials/unlit_material.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace material_test {

using namespace Qel::GL;

namespace {

using Flags = std::map<std::string, int>;

// collect_program_info fills both the module name and the values, with extra passed in. Only the
// values are returned.
Flags flags_of(const Material &material, const Flags &extra = {}) {
  std::string module_name;
  Flags values;
  material.collect_program_info(extra, module_name, values);
  return values;
}

// This is the same collection as flags_of, but it passes the module name and values to
// make_variant_name. Any change in either one changes the name.
std::string variant_of(const Material &material, const Flags &extra = {}) {
  std::string module_name;
  Flags values;
  material.collect_program_info(extra, module_name, values);
  return Material::make_variant_name(module_name, values);
}

// A missing uniform returns an empty vector, which fails any comparison with a non-empty
// expectation. Otherwise it reads data_size / sizeof(float) floats, so a vec4 gives 4 values.
std::vector<float> uniform_values(const Material &material, const char *name) {
  const ProgramData &data = material.get_shader_data();
  const ProgramData::TaggedUniform *record = data.find_uniform(Tag(name));
  if (!record)
    return {};
  const auto *values = static_cast<const float *>(data.get_data(*record));
  return std::vector<float>(values, values + record->data_size / sizeof(float));
}

// A texture object stands for any texture: materials only keep the pointer.
const Texture *fake_texture(int n) {
  // Each n gives a distinct address, for example 4 gives 0x4000, so the tests can tell textures
  // apart by pointer. n = 0 would give a null pointer, so the tests use 1 and above.
  return reinterpret_cast<const Texture *>(static_cast<std::uintptr_t>(0x1000 * n));
}

}  // namespace

// Names from material_reference.py.
TEST(MaterialVariant, NamesHashModuleAndFlags) {
  UnlitMaterial plain;
  // Materials that differ in one property each get a different name. A plain second material must
  // get the same name, which AddsOneProgramPerVariant relies on.
  EXPECT_EQ(variant_of(plain), "_material_d16701a0a6682734.shader");
  UnlitMaterial textured;
  textured.set_texture(fake_texture(1));
  EXPECT_EQ(variant_of(textured), "_material_cb34408f327ae3ad.shader");
  UnlitMaterial cut;
  cut.set_alpha_cutoff(0.5f);
  EXPECT_EQ(variant_of(cut), "_material_d12d4df2c8994517.shader");
}

TEST(MaterialVariant, AlphaCutoffFlag) {
  struct Case {
    float cutoff;
    Flags extra;
    int expected;  // -1: absent
  };
  // Only a cutoff above zero adds the flag. Zero, negative and NaN cutoffs leave it absent. An
  // extra value wins in both directions: 0 over a positive cutoff, and 1 over a zero cutoff.
  const Case cases[] = {
      {0.0f, {}, -1},
      {0.5f, {}, 1},
      {-0.5f, {}, -1},
      {std::numeric_limits<float>::quiet_NaN(), {}, -1},
      {0.5f, {{"use_alpha_cutoff", 0}}, 0},
      {0.0f, {{"use_alpha_cutoff", 1}}, 1},
  };
  for (const Case &c : cases) {
    UnlitMaterial material;
    material.set_alpha_cutoff(c.cutoff);
    const Flags flags = flags_of(material, c.extra);
    auto found = flags.find("use_alpha_cutoff");
    // An absent flag is mapped to -1 so that it can be compared with the expected field.
    EXPECT_EQ(found == flags.end() ? -1 : found->second, c.expected) << c.cutoff;
  }
}

TEST(MaterialVariant, ExtraValuesOverrideTheMaterials) {
  UnlitMaterial material;
  // The extras add use_instancing and override use_texture, while the material's own
  // use_vertex_color stays 0. use_alpha_cutoff is absent because the cutoff is 0.
  EXPECT_EQ(flags_of(material, {{"use_texture", 1}, {"use_instancing", 1}}),
            (Flags{{"use_instancing", 1}, {"use_texture", 1}, {"use_vertex_color", 0}}));
}

TEST(UnlitMaterial, StartsWhiteWithoutTextureOrVertexColour) {
  UnlitMaterial material;
  EXPECT_EQ(flags_of(material), (Flags{{"use_texture", 0}, {"use_vertex_color", 0}}));
  EXPECT_EQ(uniform_values(material, "unlit_material.color"), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(uniform_values(material, "alpha_cutoff.cutoff"), (std::vector<float>{0}));
  EXPECT_EQ(uniform_values(material, "alpha_cutoff.feather"), (std::vector<float>{1}));
  // The tag list ends with an empty Tag after the last real one. Asking for a tag with no texture
  // set returns null.
  EXPECT_EQ(material.get_texture(Tag("color_tex")), nullptr);
  EXPECT_EQ(material.get_texture_tags()[0], Tag("color_tex"));
  EXPECT_EQ(material.get_texture_tags()[1], Tag());
}

TEST(UnlitMaterial, TextureAndFlagChangeOnlyTheVariant) {
  UnlitMaterial material;
  // Textures and flags are kept outside the shader data, so setting them leaves its generation
  // unchanged.
  const std::uint32_t generation = material.get_shader_data().get_generation();
  material.set_texture(fake_texture(1));
  material.set_vertex_color(true);
  EXPECT_EQ(material.get_shader_data().get_generation(), generation);
  EXPECT_EQ(flags_of(material), (Flags{{"use_texture", 1}, {"use_vertex_color", 1}}));
  EXPECT_EQ(material.get_texture(Tag("color_tex")), fake_texture(1));
  EXPECT_EQ(material.get_texture(Tag()), nullptr);
}

TEST(BasicMaterial, StartsWithItsDefaults) {
  BasicMaterial material;
  EXPECT_EQ(uniform_values(material, "basic_material.diffuse"), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(uniform_values(material, "basic_material.specular"), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(uniform_values(material, "basic_material.emission"), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(uniform_values(material, "basic_material.shininess"), (std::vector<float>{50}));
  EXPECT_EQ(uniform_values(material, "basic_material.reflectivity"), (std::vector<float>{0}));
  // Six map tags are followed by the terminating empty Tag, which is why seven entries are read.
  const std::vector<Tag> tags(material.get_texture_tags(), material.get_texture_tags() + 7);
  EXPECT_EQ(tags, (std::vector<Tag>{"diffuse_map", "specular_map", "shininess_map", "normal_map", "emission_map",
                                    "reflectivity_map", Tag()}));
}

TEST(BasicMaterial, Flags) {
  using Setup = void (*)(BasicMaterial &);
  struct Case {
    const char *what;
    Setup setup;
    std::vector<const char *> set;
  };
  // A specular or emission map also sets its base flag. A shininess map counts only when specular
  // is set. A specular colour that differs only in alpha sets nothing, while a NaN component
  // counts as set.
  const Case cases[] = {
      {"new", [](BasicMaterial &) {}, {}},
      {"diffuse map", [](BasicMaterial &m) { m.set_diffuse_map(fake_texture(1)); }, {"use_diffuse_map"}},
      {"specular map", [](BasicMaterial &m) { m.set_specular_map(fake_texture(1)); },
       {"use_specular", "use_specular_map"}},
      {"specular colour", [](BasicMaterial &m) { m.set_specular(Color(0, 0, 0.001f, 1)); }, {"use_specular"}},
      {"specular alpha only", [](BasicMaterial &m) { m.set_specular(Color(0, 0, 0, 0.5f)); }, {}},
      {"shininess map without specular", [](BasicMaterial &m) { m.set_shininess_map(fake_texture(1)); }, {}},
      {"shininess map with specular",
       [](BasicMaterial &m) {
         m.set_shininess_map(fake_texture(1));
         m.set_specular(Color(1, 1, 1, 1));
       },
       {"use_specular", "use_shininess_map"}},
      {"normal map", [](BasicMaterial &m) { m.set_normal_map(fake_texture(1)); }, {"use_normal_map"}},
      {"emission colour", [](BasicMaterial &m) { m.set_emission(Color(0.1f, 0, 0, 1)); }, {"use_emission"}},
      {"emission map", [](BasicMaterial &m) { m.set_emission_map(fake_texture(1)); },
       {"use_emission", "use_emission_map"}},
      {"reflectivity", [](BasicMaterial &m) { m.set_reflectivity(0.25f); }, {"use_reflectivity"}},
      {"reflectivity map", [](BasicMaterial &m) { m.set_reflectivity_map(fake_texture(1)); },
       {"use_reflectivity", "use_reflectivity_map"}},
      {"NaN specular",
       [](BasicMaterial &m) { m.set_specular(Color(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1)); },
       {"use_specular"}},
  };
  // All nine flags are always reported, and those not in a case's set are expected to be 0.
  // use_alpha_cutoff is not reported here because the default cutoff is 0.
  const char *const names[] = {"use_diffuse_map",  "use_specular",     "use_specular_map",
                               "use_shininess_map", "use_normal_map",   "use_emission",
                               "use_emission_map", "use_reflectivity", "use_reflectivity_map"};
  for (const Case &c : cases) {
    BasicMaterial material;
    c.setup(material);
    Flags expected;
    // The expected map starts with every name at 0, then the case's names are raised to 1.
    for (const char *name : names)
      expected[name] = 0;
    for (const char *name : c.set)
      expected[name] = 1;
    EXPECT_EQ(flags_of(material), expected) << c.what;
  }
}

TEST(BasicMaterial, TexturesByTag) {
  BasicMaterial material;
  const std::uint32_t generation = material.get_shader_data().get_generation();
  material.set_normal_map(fake_texture(4));
  material.set_reflectivity_map(fake_texture(6));
  EXPECT_EQ(material.get_shader_data().get_generation(), generation);
  EXPECT_EQ(material.get_texture(Tag("normal_map")), fake_texture(4));
  EXPECT_EQ(material.get_texture(Tag("reflectivity_map")), fake_texture(6));
  EXPECT_EQ(material.get_texture(Tag("diffuse_map")), nullptr);
  // A tag that names no slot, like "normal", returns null just as an unset slot does.
  EXPECT_EQ(material.get_texture(Tag("normal")), nullptr);
  EXPECT_EQ(material.get_texture(Tag()), nullptr);
}

TEST(MaterialShader, WithoutGlobalResourcesFails) {
  UnlitMaterial material;
  try {
    // With no Resources object alive, the call throws invalid_operation with this exact text. Any
    // other exception type escapes the catch and fails the test.
    material.create_compatible_shader({});
    ADD_FAILURE() << "no exception";
  } catch (const invalid_operation &e) {
    EXPECT_STREQ(e.what(), "no global resources");
  }
}

class MaterialShaderGL: public QelTest::GLTest {
protected:
  // Constructed with true, this object is where create_compatible_shader adds the programs the
  // tests below look up.
  Resources resources{true};
};

TEST_F(MaterialShaderGL, AddsOneProgramPerVariant) {
  UnlitMaterial first;
  const Program *program = first.create_compatible_shader({});
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->is_linked());
  // The program is stored under the plain variant name checked in NamesHashModuleAndFlags.
  EXPECT_EQ(resources.find<Program>("_material_d16701a0a6682734.shader"), program);
  std::vector<std::string> names;
  resources.list_items(nullptr, &names, nullptr, false);
  const std::size_t count = names.size();
  UnlitMaterial second;
  // A second material of the same variant gets the same program back, and the item count below
  // must not grow.
  EXPECT_EQ(second.create_compatible_shader({}), program);
  names.clear();
  resources.list_items(nullptr, &names, nullptr, false);
  EXPECT_EQ(names.size(), count);
  // An extra flag makes a different variant and therefore a different program.
  EXPECT_NE(second.create_compatible_shader({{"use_vertex_color", 1}}), program);
}

class MissingModuleMaterial: public UnlitMaterial {
public:
  // The unlit flags are kept, but the module name is replaced with one that is never added, so
  // fetching the module fails.
  void fill_program_info(std::string &module_name, SpecializationValues &values) const override {
    UnlitMaterial::fill_program_info(module_name, values);
    module_name = "material_test_missing.glsl";
  }
};

class BrokenModuleMaterial: public UnlitMaterial {
public:
  // The unlit flags are kept, but the module is replaced with one whose fragment stage uses an
  // undeclared name and fails to compile.
  void fill_program_info(std::string &module_name, SpecializationValues &values) const override {
    UnlitMaterial::fill_program_info(module_name, values);
    module_name = "material_test_unlinkable.glsl";
  }
};

TEST_F(MaterialShaderGL, AFailedVariantAddsNothing) {
  // A module that does not compile: neither it nor a variant of it is kept.
  Resources::get_builtins().add_file("material_test_unlinkable.glsl",
                                     "#pragma QEL stage(vertex)\n"
                                     "void main() { gl_Position = vec4(0.0); }\n"
                                     "#pragma QEL stage(fragment)\n"
                                     "out vec4 frag_color;\n"
                                     "void main() { frag_color = vec4(undeclared_value); }\n");
  MissingModuleMaterial missing;
  EXPECT_ANY_THROW(missing.create_compatible_shader({}));
  BrokenModuleMaterial broken;
  EXPECT_ANY_THROW(broken.create_compatible_shader({}));
  std::vector<std::string> names;
  resources.list_items(nullptr, &names, nullptr, false);
  // After both failures, no name in the resources may contain "_material_", so neither variant was
  // kept.
  for (const std::string &name : names)
    EXPECT_EQ(name.find("_material_"), std::string::npos) << name;
}

}  // namespace material_test
}  // namespace
