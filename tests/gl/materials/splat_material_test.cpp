#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "datafile/builtin_source.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/mesh.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/except.h"
#include "gl/materials/render_method.h"
#include "gl/materials/splat_material.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/expect_exception.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"
#include "build_paths.h"

using namespace Qel::GL;

namespace {

using Flags = std::map<std::string, int>;

Flags flags_of(const Material &material) {
  std::string module_name;
  Flags values;
  material.collect_program_info({}, module_name, values);
  return values;
}

const void *uniform_data(const Material &material, const std::string &name) {
  const ProgramData &data = material.get_shader_data();
  const ProgramData::TaggedUniform *record = data.find_uniform(Tag(name));
  return record ? data.get_data(*record) : nullptr;
}

// A raw-data container: "QDR", 1, the payload size as big-endian 64 bits, flags 0.
std::string raw_container(const std::string &payload) {
  std::string bytes = "QDR\x01";
  for (int shift = 56; shift >= 0; shift -= 8)
    bytes += static_cast<char>((payload.size() >> shift) & 0xFF);
  bytes += std::string(2, '\0');
  return bytes + payload;
}

std::int32_t layer_of(const Material &material, const std::string &name) {
  const void *value = uniform_data(material, name);
  return value ? *static_cast<const std::int32_t *>(value) : -1;
}

// Level 0 of an RGBA8 array, one string of hex digits per layer.
std::vector<std::string> read_layers(const Texture &array, unsigned size, unsigned layers) {
  std::vector<unsigned char> texels(std::size_t{size} * size * 4 * layers);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  Qel::GL::glGetTextureImage(array.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()),
                             texels.data());
  std::vector<std::string> hex(layers);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    std::ostringstream digits;
    digits << std::hex << std::setw(2) << std::setfill('0') << int(texels[i]);
    hex[i / (texels.size() / layers)] += digits.str();
  }
  return hex;
}

const char *const array_tags[] = {"base_color_array", "normal_array",   "metalness_array",
                                  "roughness_array",  "occlusion_array", "emission_array"};

class SplatTest: public QelTest::GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    resources.add_source(files);
    resources.add("_pbr_fresnel_lookup.tex", new Texture2D);
    // One 2x2 RGBA8 layer each.
    add_file("red.raw", raw_container(std::string("\xFF\x00\x00\xFF", 4) + std::string("\xFF\x00\x00\xFF", 4) +
                                      std::string("\xFF\x00\x00\xFF", 4) + std::string("\xFF\x00\x00\xFF", 4)));
    add_file("short.raw", raw_container(std::string(12, '\x10')));
    add_file("long.raw", raw_container(std::string(20, '\x10')));
  }
  void add_file(const std::string &name, const std::string &bytes) {
    texts.push_back(std::make_unique<std::string>(bytes));
    files.add_file(name, texts.back()->data(), texts.back()->size());
  }
  const SplatMaterial &load(const std::string &text) {
    const std::string name = "m" + std::to_string(texts.size()) + ".mat";
    add_file(name, "type splat;\n" + text);
    return dynamic_cast<const SplatMaterial &>(resources.get<Material>(name));
  }
  std::string load_error(const std::string &text) {
    return QelTest::error_of([&] { load(text); });
  }

  Qel::DataFile::BuiltinSource files;
  std::vector<std::unique_ptr<std::string>> texts;
  Resources resources{true};
};

const std::string plain_sub = "sub { };\n";
const std::string red_layer = "ff0000ffff0000ffff0000ffff0000ff";

}  // namespace

TEST_F(SplatTest, SubMaterialsWithoutStorageBuildNothingAndWriteFiveValuesEach) {
  const SplatMaterial &material = load("sub { base_color 0.1 0.2 0.3; tint 1 1 1 0.5; };\nsub { emission 0 0 0; };\n");
  Flags flags = flags_of(material);
  for (const char *flag : {"use_base_color_map", "use_normal_map", "use_metalness_map", "use_roughness_map",
                           "use_occlusion_map", "use_emission", "use_emission_map"})
    EXPECT_EQ(flags.at(flag), 0) << flag;
  for (const char *tag : array_tags)
    EXPECT_EQ(material.get_texture(Tag(tag)), nullptr) << tag;
  EXPECT_EQ(material.get_texture(Tag("fresnel_lookup")), resources.find<Texture2D>("_pbr_fresnel_lookup.tex"));
  EXPECT_EQ(material.get_sampler(Tag("fresnel_lookup")), &resources.get<Sampler>("_linear_clamp.samp"));
  for (int i = 0; i < 2; ++i)
    for (const char *member : {"base_color", "tint", "metalness", "roughness", "emission"})
      EXPECT_NE(uniform_data(material, "splat_materials[" + std::to_string(i) + "]." + member), nullptr) << member;
  const auto *base = static_cast<const float *>(uniform_data(material, "splat_materials[0].base_color"));
  EXPECT_EQ(std::vector<float>(base, base + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
  const auto *tint = static_cast<const float *>(uniform_data(material, "splat_materials[0].tint"));
  EXPECT_EQ(tint[3], 0.5f);
  EXPECT_EQ(uniform_data(material, "splat_materials[0].base_color_layer"), nullptr);
}

TEST_F(SplatTest, StorageWithoutTexturesSetsTheEntryButBuildsNoArray) {
  const SplatMaterial &material = load("normal_storage RGBA8 2 2;\n" + plain_sub);
  EXPECT_EQ(flags_of(material).at("use_normal_map"), 1);
  EXPECT_EQ(material.get_texture(Tag("normal_array")), nullptr);
}

TEST_F(SplatTest, LayersGoToTheSubMaterialsThatNameTexturesInOrder) {
  for (bool storage_last : {false, true}) {
    const std::string storage = "base_color_storage RGBA8 2 2;\n";
    const std::string subs = "sub { base_color_map \"red.raw\"; };\nsub { };\nsub { base_color_map \"red.raw\"; };\n";
    const SplatMaterial &material = load(storage_last ? subs + storage : storage + subs);
    const Texture *array = material.get_texture(Tag("base_color_array"));
    ASSERT_NE(array, nullptr) << storage_last;
    EXPECT_EQ(material.get_array(SplatMaterial::BASE_COLOR).layer_count, 2u);
    const void *first = uniform_data(material, "splat_materials[0].base_color_layer");
    const void *third = uniform_data(material, "splat_materials[2].base_color_layer");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(*static_cast<const std::int32_t *>(first), 0);
    EXPECT_EQ(*static_cast<const std::int32_t *>(third), 1);
    EXPECT_EQ(uniform_data(material, "splat_materials[1].base_color_layer"), nullptr);
    EXPECT_EQ(flags_of(material).at("use_base_color_map"), 1);
  }
}

TEST_F(SplatTest, SubMaterialEmissionSetsTheEmissionFeature) {
  const SplatMaterial &material = load("sub { emission 0 0 0.1; };\n");
  EXPECT_EQ(flags_of(material).at("use_emission"), 1);
  EXPECT_EQ(flags_of(material).at("use_emission_map"), 0);
}

TEST_F(SplatTest, TheUniformBudgetAllowsSixPlainSubMaterials) {
  std::string six;
  for (int i = 0; i < 6; ++i)
    six += plain_sub;
  EXPECT_EQ(load_error(six), "no error");
  EXPECT_THROW(load(six + plain_sub), too_many_uniforms);
}

// Two values of the base, five per sub-material and one per texture: 2 + 2 * 11 = 24 fit,
// 2 + 3 * 11 = 35 do not.
TEST_F(SplatTest, EachTextureTakesOneValueOfTheBudget) {
  std::string storage;
  std::string textured = "sub {\n";
  for (const char *property : {"base_color", "normal", "metalness", "roughness", "occlusion", "emission"}) {
    storage += std::string(property) + "_storage RGBA8 2 2;\n";
    textured += std::string("  ") + property + "_map \"red.raw\";\n";
  }
  textured += "};\n";
  const SplatMaterial &two = load(storage + textured + textured);
  EXPECT_EQ(two.get_shader_data().get_uniform_tags().size(), 24u);
  EXPECT_THROW(load(storage + textured + textured + textured), too_many_uniforms);
}

TEST_F(SplatTest, TheSameFileNamedTwiceFillsTwoLayers) {
  const SplatMaterial &material =
      load("base_color_storage RGBA8 2 2;\nsub { base_color_map \"red.raw\"; };\nsub { base_color_map \"red.raw\"; };\n");
  EXPECT_EQ(material.get_array(SplatMaterial::BASE_COLOR).layer_count, 2u);
  EXPECT_EQ(layer_of(material, "splat_materials[0].base_color_layer"), 0);
  EXPECT_EQ(layer_of(material, "splat_materials[1].base_color_layer"), 1);
  const Texture *array = material.get_texture(Tag("base_color_array"));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(read_layers(*array, 2, 2), (std::vector<std::string>{red_layer, red_layer}));
}

// splat_layers.py writes a compressed raw-data container and a PNG and prints what each
// layer must hold.
TEST_F(SplatTest, AContainerAndAnImageShareOneArray) {
  QelTest::ScratchDir scratch;
  QelTest::ProgramRun run;
  run.program = "/usr/bin/python3";
  run.args = {"python3", QEL_SOURCE_DIR "/tests/gl/materials/splat_layers.py", scratch.str()};
  const QelTest::ProgramResult written = QelTest::run_program(run);
  ASSERT_EQ(written.exit_code, 0) << written.err;
  std::istringstream lines(written.out);
  std::vector<std::string> expected(2);
  ASSERT_TRUE(lines >> expected[0] >> expected[1]) << written.out;
  add_file("layer.raw", QelTest::read_bytes(scratch / "layer.raw"));
  add_file("layer.png", QelTest::read_bytes(scratch / "layer.png"));

  const SplatMaterial &material = load(
      "base_color_storage RGBA8 4 4;\nsub { base_color_map \"layer.raw\"; };\nsub { base_color_map \"layer.png\"; };\n");
  const Texture *array = material.get_texture(Tag("base_color_array"));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(read_layers(*array, 4, 2), expected);
}

// The material feeds only the members of its own sub-materials, and a bound block is never
// fed in part.
TEST_F(SplatTest, DrawingRaisesIncompleteUniformBlockNamingTheBlock) {
  const SplatMaterial &material = load("sub { base_color 1 0 0; };\n");
  RenderMethod method;
  method.set_material(&material);
  Mesh &quad = resources.get<Mesh>("_fullscreen_quad.mesh");
  Renderer renderer;
  renderer.begin();
  method.apply(renderer);
  QelTest::expect_exception<incomplete_uniform_block>([&] { quad.draw(renderer); }, "SplatMaterial");
  renderer.end();
}

TEST_F(SplatTest, RefusedDefinitions) {
  struct Case {
    std::string text;
    std::string error_part;
  };
  const Case cases[] = {
      {"sub { tint 1 1 1; };\n", ":2"},
      {"sub { metalness 1; };\nsub { roughness_map \"red.raw\"; };\n", "m"},
      {"base_color_storage RGBA8 2 2;\nsub { base_color_map \"short.raw\"; };\n", "Texture2DArray::layer_image"},
      {"base_color_storage RGBA8 2 2;\nsub { base_color_map \"long.raw\"; };\n", "Texture2DArray::layer_image"},
      {"base_color_storage RGBA8 2 2;\nsub { base_color_map \"missing.raw\"; };\n", "missing.raw"},
  };
  for (const Case &c : cases) {
    const std::string error = load_error(c.text);
    EXPECT_NE(error, "no error") << c.text;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << ": " << error;
  }
  const std::string located = load_error("sub { metalness 1; };\nsub {\n  roughness_map \"red.raw\";\n};\n");
  EXPECT_NE(located.find(":4: roughness_map without roughness_storage"), std::string::npos) << located;
}
