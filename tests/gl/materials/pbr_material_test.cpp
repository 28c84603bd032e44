#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/builtin_source.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/module.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/pbr_material.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"
#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

namespace {
namespace pbr_material_test {

using namespace Qel::GL;

namespace {

using Flags = std::map<std::string, int>;

// Resource name the lookup is kept under; store_stand_in_lookup fills it ahead of time, and tests
// query it to see whether a render stored anything.
const char *const lookup_name = "_pbr_fresnel_lookup.tex";

// Keeps only the flags collect_program_info fills; the module name it also yields is discarded,
// and an empty first argument is passed.
Flags flags_of(const Material &material) {
  std::string module_name;
  Flags values;
  material.collect_program_info({}, module_name, values);
  return values;
}

// The element count comes from the record's byte size, so a vec4 of 16 bytes gives four floats; an
// absent tag gives an empty vector, which fails the comparisons instead of dereferencing null.
std::vector<float> uniform_values(const Material &material, const char *name) {
  const ProgramData &data = material.get_shader_data();
  const ProgramData::TaggedUniform *record = data.find_uniform(Tag(name));
  if (!record)
    return {};
  const auto *values = static_cast<const float *>(data.get_data(*record));
  return std::vector<float>(values, values + record->data_size / sizeof(float));
}

// A module no program can be built from, standing in for a broken lookup module.
class UnbuildableModule: public Module {
public:
  unsigned get_format() const override { return 7; }

protected:
  // compile adds nothing, so building a program from this module fails;
  // AFailedRenderStoresNothingAndFailsAgain expects that failure to be reported as
  // Program::add_stages.
  void compile(SL::Compiler &) override { }
};

// Global resources with a texture and a sampler of their own; with `stand_in`, a lookup is
// already stored, so that materials render nothing.
class PbrTest: public QelTest::GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    // Registered before any load adds files to it; each load then adds a file that resources can
    // resolve by name.
    resources.add_source(files);
    // Empty objects under the names that data-file statements refer to, such as normal_map
    // "white.png" and sampler "clamp.samp".
    resources.add("white.png", new Texture2D);
    resources.add("clamp.samp", new Sampler);
  }

  // Returned so that tests can compare a material's fresnel_lookup texture with the very object
  // stored here.
  Texture2D *store_stand_in_lookup() {
    auto *texture = new Texture2D;
    resources.add(lookup_name, texture);
    return texture;
  }

  // Names run m0.mat, m1.mat and so on, from the number of texts so far. Each string sits in its
  // own unique_ptr, so the pointer handed to add_file stays put when texts grows.
  const Material &load(const std::string &text) {
    const std::string name = "m" + std::to_string(texts.size()) + ".mat";
    texts.push_back(std::make_unique<std::string>(text));
    files.add_file(name, texts.back()->data(), texts.back()->size());
    return resources.get<Material>(name);
  }

  Qel::DataFile::BuiltinSource files;
  std::vector<std::unique_ptr<std::string>> texts;
  // Declared after files and texts, so it is destroyed before them.
  Resources resources{true};
};

// A plain GLTest with no Resources of its own, for tests that create their own collection or need
// none at all.
class PbrWithoutFixture: public QelTest::GLTest { };

// Level 0 comes back as two bytes per texel, row after row, with the size fixed at 128 x 128. Pack
// alignment 1 means no row padding is assumed.
std::vector<std::uint8_t> read_rg8(const Texture2D &texture) {
  std::vector<std::uint8_t> texels(128 * 128 * 2);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  Qel::GL::glGetTextureImage(texture.get_id(), 0, GL_RG, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()),
                        texels.data());
  return texels;
}

}  // namespace

TEST_F(PbrTest, ANewMaterialHasTheDefaultValuesAndNoFeature) {
  store_stand_in_lookup();
  PbrMaterial material;
  std::string module_name;
  Flags values;
  material.fill_program_info(module_name, values);
  EXPECT_EQ(module_name, "pbr_material.glsl");
  EXPECT_EQ(values, (Flags{{"use_base_color_map", 0},
                           {"use_normal_map", 0},
                           {"use_metalness_map", 0},
                           {"use_roughness_map", 0},
                           {"use_occlusion_map", 0},
                           {"use_emission", 0},
                           {"use_emission_map", 0}}));
  EXPECT_EQ(uniform_values(material, "pbr_material.base_color"), (std::vector<float>{0.8f, 0.8f, 0.8f, 1.0f}));
  EXPECT_EQ(uniform_values(material, "pbr_material.tint"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(uniform_values(material, "pbr_material.emission"), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(uniform_values(material, "pbr_material.metalness"), std::vector<float>{0.0f});
  EXPECT_EQ(uniform_values(material, "pbr_material.roughness"), std::vector<float>{0.5f});
}

TEST_F(PbrTest, EmissionColourAloneSetsEmissionWithoutItsMap) {
  store_stand_in_lookup();
  struct Case {
    Color emission;
    int use_emission;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A tiny blue component is enough to switch emission on, while black with alpha 0.5 is not, so
  // alpha does not count; a NaN red component also switches it on.
  const Case cases[] = {
      {Color(0.0f, 0.0f, 0.001f, 1.0f), 1},
      {Color(0.0f, 0.0f, 0.0f, 0.5f), 0},
      {Color(nan, 0.0f, 0.0f, 1.0f), 1},
  };
  for (const Case &c : cases) {
    PbrMaterial material;
    material.set_emission(c.emission);
    const Flags flags = flags_of(material);
    EXPECT_EQ(flags.at("use_emission"), c.use_emission) << c.emission.b << " " << c.emission.a;
    EXPECT_EQ(flags.at("use_emission_map"), 0);
  }
}

TEST_F(PbrTest, EachTextureSwitchesItsOwnFeature) {
  store_stand_in_lookup();
  struct Case {
    void (PbrMaterial::*setter)(const Texture *);
    const char *tag;
    std::vector<const char *> flags;
  };
  const Case cases[] = {
      {&PbrMaterial::set_base_color_map, "base_color_map", {"use_base_color_map"}},
      {&PbrMaterial::set_normal_map, "normal_map", {"use_normal_map"}},
      {&PbrMaterial::set_metalness_map, "metalness_map", {"use_metalness_map"}},
      {&PbrMaterial::set_roughness_map, "roughness_map", {"use_roughness_map"}},
      {&PbrMaterial::set_occlusion_map, "occlusion_map", {"use_occlusion_map"}},
      {&PbrMaterial::set_emission_map, "emission_map", {"use_emission", "use_emission_map"}},
  };
  const Texture &texture = resources.get<Texture>("white.png");
  for (const Case &c : cases) {
    PbrMaterial material;
    (material.*c.setter)(&texture);
    // Expected flags start from a fresh material's, so only the listed flags may differ; the
    // emission map sets both use_emission and use_emission_map.
    Flags expected = flags_of(PbrMaterial());
    for (const char *flag : c.flags)
      expected[flag] = 1;
    EXPECT_EQ(flags_of(material), expected) << c.tag;
    // Each setter also stores the texture under its tag.
    EXPECT_EQ(material.get_texture(Tag(c.tag)), &texture) << c.tag;
  }
}

TEST_F(PbrTest, TheLookupHasItsClampingSamplerAndTheMapsTheMaterials) {
  Texture2D *lookup = store_stand_in_lookup();
  // The lookup keeps the built-in _linear_clamp.samp even when a data file's sampler statement
  // gives the maps another sampler, as the sampled material shows.
  const Sampler *clamp = &resources.get<Sampler>("_linear_clamp.samp");
  PbrMaterial plain;
  EXPECT_EQ(plain.get_texture(Tag("fresnel_lookup")), lookup);
  EXPECT_EQ(plain.get_sampler(Tag("fresnel_lookup")), clamp);
  EXPECT_EQ(plain.get_sampler(Tag("base_color_map")), nullptr);
  EXPECT_EQ(plain.get_texture(Tag("base_color_map")), nullptr);
  // Empty and unknown tags yield null rather than failing.
  EXPECT_EQ(plain.get_texture(Tag()), nullptr);
  EXPECT_EQ(plain.get_texture(Tag("color_tex")), nullptr);

  const Material &sampled = load("type pbr; sampler \"clamp.samp\";");
  EXPECT_EQ(sampled.get_sampler(Tag("base_color_map")), &resources.get<Sampler>("clamp.samp"));
  EXPECT_EQ(sampled.get_sampler(Tag("fresnel_lookup")), clamp);

  std::vector<Tag> tags;
  // The tag array ends with an empty Tag, and the lookup's tag comes after all six maps.
  for (const Tag *tag = plain.get_texture_tags(); *tag != Tag(); ++tag)
    tags.push_back(*tag);
  EXPECT_EQ(tags, (std::vector<Tag>{"base_color_map", "normal_map", "metalness_map", "roughness_map", "occlusion_map",
                                    "emission_map", "fresnel_lookup"}));
}

TEST_F(PbrTest, StatementsSetTheProperties) {
  store_stand_in_lookup();
  const Material &material = load(
      "type pbr;\n"
      "base_color 0.1 0.2 0.3 0.4;\n"
      "tint 0.5 0.5 0.5 0.5;\n"
      "tint 0.9 0.8 0.7;\n"
      "metalness 1;\n"
      "roughness 0.25;\n"
      "emission 0.2 0.3 0.4;\n"
      "normal_map \"white.png\";\n"
      "occlusion_map \"white.png\";\n");
  EXPECT_EQ(uniform_values(material, "pbr_material.base_color"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // The later of the two tint statements wins, and its three-value form sets alpha to 1.
  EXPECT_EQ(uniform_values(material, "pbr_material.tint"), (std::vector<float>{0.9f, 0.8f, 0.7f, 1.0f}));
  EXPECT_EQ(uniform_values(material, "pbr_material.metalness"), std::vector<float>{1.0f});
  EXPECT_EQ(uniform_values(material, "pbr_material.roughness"), std::vector<float>{0.25f});
  EXPECT_EQ(uniform_values(material, "pbr_material.emission"), (std::vector<float>{0.2f, 0.3f, 0.4f, 1.0f}));
  const Flags flags = flags_of(material);
  EXPECT_EQ(flags.at("use_normal_map"), 1);
  EXPECT_EQ(flags.at("use_occlusion_map"), 1);
  EXPECT_EQ(flags.at("use_emission"), 1);
  // The type pbr statement makes the loaded Material a PbrMaterial.
  EXPECT_NE(dynamic_cast<const PbrMaterial *>(&material), nullptr);
}

TEST_F(PbrTest, FormsThePropertiesLackAreRefused) {
  store_stand_in_lookup();
  for (const char *statement : {"emission 0 0 0 1;", "tint_map \"white.png\";", "normal 0 0 1;", "occlusion 1;"}) {
    const std::string error = QelTest::error_of([&] { load(std::string("type pbr;\n") + statement); });
    EXPECT_NE(error, "no error") << statement;
    EXPECT_NE(error.find(":2"), std::string::npos) << statement << ": " << error;
  }
}

TEST_F(PbrTest, TheLookupIsA128SquareRg8TextureOfOneLevel) {
  Texture2D *lookup = PbrMaterial::get_or_create_fresnel_lookup();
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(resources.find<Texture2D>(lookup_name), lookup);
  auto level_parameter = [&](GLenum name) {
    GLint value = 0;
    Qel::GL::glGetTextureLevelParameteriv(lookup->get_id(), 0, name, &value);
    return value;
  };
  EXPECT_EQ(level_parameter(GL_TEXTURE_WIDTH), 128);
  EXPECT_EQ(level_parameter(GL_TEXTURE_HEIGHT), 128);
  EXPECT_EQ(level_parameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RG8);
  GLint levels = 0;
  // Immutable storage allocated with a single level reports 1 here.
  Qel::GL::glGetTextureParameteriv(lookup->get_id(), GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  EXPECT_EQ(levels, 1);
}

// fresnel_reference.py integrates the same terms in double precision with numpy.
TEST_F(PbrTest, TheLookupTexelsMatchTheIntegral) {
  const std::vector<std::uint8_t> texels = read_rg8(*PbrMaterial::get_or_create_fresnel_lookup());
  QelTest::ProgramRun run;
  run.program = "/usr/bin/python3";
  run.args = {"python3", QelTest::source_dir() + "/tests/gl/materials/fresnel_reference.py"};
  const QelTest::ProgramResult reference = QelTest::run_program(run);
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  std::istringstream lines(reference.out);
  int off = 0;
  double worst = 0.0;
  // Index i is channel i % 2 of texel i / 2, whose x is i / 2 % 128 and whose y is i / 256; for
  // example, i = 517 is channel 1 of texel (2, 2).
  for (std::size_t i = 0; i < texels.size(); ++i) {
    double expected = -1.0;
    // The reference must print one value per byte, 32768 in all.
    ASSERT_TRUE(lines >> expected) << "the reference ends at value " << i;
    // Reference values lie in 0..1 and are scaled to bytes. A texel more than 4 of 255 away counts
    // as off, but only the first five are reported.
    const double error = std::abs(texels[i] - expected * 255.0);
    worst = std::max(worst, error);
    if (error > 4.0 && ++off <= 5)
      ADD_FAILURE() << "texel " << i / 2 % 128 << "," << i / 256 << " channel " << i % 2 << ": "
                    << int(texels[i]) << ", expected " << expected * 255.0;
  }
  EXPECT_EQ(off, 0) << "worst difference " << worst << " of 255";
}

// What a program's own collection holds: the library and nothing added.
TEST_F(PbrWithoutFixture, TheLookupIsRenderedFromTheBuiltInLibraryAlone) {
  // A fresh collection with nothing added; the lookup created next is found in it, so creating the
  // lookup needs none of PbrTest's sources.
  Resources bare(true);
  const Texture2D *lookup = PbrMaterial::get_or_create_fresnel_lookup();
  EXPECT_EQ(bare.find<Texture2D>(lookup_name), lookup);
  EXPECT_NE(lookup, nullptr);
}

TEST_F(PbrTest, MaterialsShareOneLookup) {
  PbrMaterial first;
  PbrMaterial second;
  EXPECT_EQ(first.get_texture(Tag("fresnel_lookup")), second.get_texture(Tag("fresnel_lookup")));
  EXPECT_EQ(first.get_texture(Tag("fresnel_lookup")), resources.find<Texture2D>(lookup_name));
}

TEST_F(PbrTest, AFailedRenderStoresNothingAndFailsAgain) {
  // Putting the unbuildable module under the lookup shader's name makes rendering fail.
  resources.add<Module>("_pbr_fresnel_lookup.glsl", new UnbuildableModule);
  // Two attempts show that a failure stores nothing, so the second attempt tries again and fails
  // the same way.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(QelTest::error_of([] { PbrMaterial::get_or_create_fresnel_lookup(); }), "Program::add_stages")
        << attempt;
    EXPECT_EQ(resources.find<Texture2D>(lookup_name), nullptr) << attempt;
  }
  // Constructing a material goes through the same lookup creation and reports the same error.
  EXPECT_EQ(QelTest::error_of([] { PbrMaterial material; }), "Program::add_stages");
}

TEST_F(PbrWithoutFixture, WithoutGlobalResourcesMaterialsCannotBeMade) {
  EXPECT_EQ(QelTest::error_of([] { PbrMaterial material; }), "no global resources");
}

// Runs only in PbrCalls, under apitrace.
class PbrTraced: public PbrTest {
protected:
  void SetUp() override {
    // The body runs only when trace_tests reruns it, so a normal test pass skips it.
    if (!QelTest::is_rerun())
      GTEST_SKIP() << "runs in PbrCalls under apitrace";
    PbrTest::SetUp();
  }
};

TEST_F(PbrTraced, MakesTwoMaterials) {
  // The marks split the trace so that the calls made by each construction can be counted
  // separately.
  QelTest::mark_trace("first");
  PbrMaterial first;
  QelTest::mark_trace("second");
  PbrMaterial second;
  QelTest::mark_trace("done");
}

TEST(PbrCalls, OnlyTheFirstMaterialRendersTheLookup) {
  const std::vector<std::string> calls = QelTest::trace_tests("PbrTraced.MakesTwoMaterials", QelTest::gl_paths[0]);
  // The whole lookup render is one draw call made by the first material; the second material draws
  // nothing.
  EXPECT_EQ(QelTest::count_calls(QelTest::calls_after(calls, "first"), "glDraw"), 1);
  EXPECT_EQ(QelTest::count_calls(QelTest::calls_after(calls, "second"), "glDraw"), 0);
}

}  // namespace pbr_material_test
}  // namespace
