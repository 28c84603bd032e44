/*
 * Loads material text through a resource collection and checks what the loaders store: colour
 * uniforms in linear and sRGB form, program flags, textures, samplers and the messages of failed
 * loads. The MaterialFiles fixture turns each text into a new numbered file in an in-memory source
 * attached to its Resources. Next to those files it registers a texture and a sampler that
 * statements can name, so a load is a lookup by file name. Two more tests run loaders directly,
 * with no collection, and expect the exception to name a material class.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datafile/builtin_source.h"
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/basic_material.h"
#include "gl/materials/unlit_material.h"
#include "gl/resources/resources.h"
#include "io/memory.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace material_loader_test {

using namespace Qel::GL;

namespace {

using Flags = std::map<std::string, int>;

// Returns data_size / sizeof(float) values: a 16-byte vec4 colour gives 4 and a float gives 1. An
// unknown name gives an empty vector, so the size assertion in ColourForms fails instead of
// reading data.
std::vector<float> uniform_values(const Material &material, const char *name) {
  const ProgramData &data = material.get_shader_data();
  const ProgramData::TaggedUniform *record = data.find_uniform(Tag(name));
  if (!record)
    return {};
  const auto *values = static_cast<const float *>(data.get_data(*record));
  return std::vector<float>(values, values + record->data_size / sizeof(float));
}

// Only the specialisation flags are kept; the module name collect_program_info also fills is
// thrown away.
Flags flags_of(const Material &material) {
  std::string module_name;
  Flags values;
  material.collect_program_info({}, module_name, values);
  return values;
}

// Material files served by name to a collection of their own.
class MaterialFiles: public QelTest::GLTest {
protected:
  // The source is added before any load. The two items are registered under the names that the
  // material texts refer to.
  void SetUp() override {
    GLTest::SetUp();
    resources.add_source(files);
    resources.add("white.png", new Texture2D);
    resources.add("clamp.samp", new Sampler);
  }

  // Each text lives in its own heap string, so the pointer given to add_file stays put when the
  // vector grows.
  void add_file(const std::string &name, const std::string &text) {
    texts.push_back(std::make_unique<std::string>(text));
    files.add_file(name, texts.back()->data(), texts.back()->size());
  }
  const Material &load(const std::string &text) {
    // The name counts the texts added so far, so the first load reads m0.mat and the next m1.mat.
    // No two loads share a name, so each one parses its own text.
    const std::string name = "m" + std::to_string(texts.size()) + ".mat";
    add_file(name, text);
    return resources.get<Material>(name);
  }
  // The message of the failed load.
  std::string load_error(const std::string &text) {
    // After a throw, the item list must not hold the name of the failed load.
    const std::string name = "m" + std::to_string(texts.size()) + ".mat";
    add_file(name, text);
    try {
      resources.get<Material>(name);
    } catch (const std::exception &e) {
      std::vector<std::string> names;
      resources.list_items(nullptr, &names, nullptr, false);
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << "a failed load left an item";
      return e.what();
    }
    // A load that succeeds returns this text, which then fails every expect_contains.
    return "no error";
  }

  // Members are destroyed in reverse order, so resources goes before the source and the texts it
  // was given.
  Qel::DataFile::BuiltinSource files;
  std::vector<std::unique_ptr<std::string>> texts;
  Resources resources;
};

void expect_contains(const std::string &text, const std::string &part) {
  EXPECT_NE(text.find(part), std::string::npos) << text << "\nlacks: " << part;
}

}  // namespace

// The cases show that a later colour statement replaces an earlier one, that three components give
// alpha 1, and that alpha_cutoff with one argument gives a feather of 1.
TEST_F(MaterialFiles, ColourForms) {
  struct Case {
    const char *text;
    const char *uniform;
    std::vector<float> expected;
  };
  // sRGB values from material_reference.py.
  const Case cases[] = {
      {"type unlit; color_srgb 0.5 0.5 0.5;", "unlit_material.color", {0.2140411f, 0.2140411f, 0.2140411f, 1}},
      {"type unlit; color 0.1 0.2 0.3 0.4; color 0.5 0.6 0.7;", "unlit_material.color", {0.5f, 0.6f, 0.7f, 1}},
      {"type unlit; color_srgb 1 1 1 0.25;", "unlit_material.color", {1, 1, 1, 0.25f}},
      {"type basic; diffuse_srgb 0.04 0.04 0.04 0.5;", "basic_material.diffuse", {0.0030960f, 0.0030960f, 0.0030960f, 0.5f}},
      {"type basic; diffuse_srgb 0.5 0.5 0.5;", "basic_material.diffuse", {0.2140411f, 0.2140411f, 0.2140411f, 1}},
      {"type basic; specular 0.5 0.25 1;", "basic_material.specular", {0.5f, 0.25f, 1, 1}},
      {"type basic; emission_srgb 1.0 0 0;", "basic_material.emission", {1, 0, 0, 1}},
      {"type basic; shininess 8;", "basic_material.shininess", {8}},
      {"type basic; reflectivity 0.5;", "basic_material.reflectivity", {0.5f}},
      {"type unlit; alpha_cutoff 0.5;", "alpha_cutoff.feather", {1}},
      {"type unlit; alpha_cutoff 0.5 2;", "alpha_cutoff.feather", {2}},
      {"type unlit; alpha_cutoff 1;", "alpha_cutoff.cutoff", {1}},
  };
  // Every text gets a file of its own; 5e-7 is the tolerance against the reference values.
  for (const Case &c : cases) {
    const std::vector<float> values = uniform_values(load(c.text), c.uniform);
    ASSERT_EQ(values.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(values[i], c.expected[i], 5e-7f) << c.text << " [" << i << "]";
  }
}

TEST_F(MaterialFiles, TexturesFlagsAndSampler) {
  // One sampler statement answers for every tag, including color_tex and the unrelated tag
  // "other".
  const Material &unlit = load("type unlit; texture \"white.png\"; vertex_color true; sampler \"clamp.samp\";");
  EXPECT_EQ(flags_of(unlit), (Flags{{"use_texture", 1}, {"use_vertex_color", 1}}));
  EXPECT_EQ(unlit.get_texture(Tag("color_tex")), &resources.get<Texture>("white.png"));
  EXPECT_EQ(unlit.get_sampler(Tag("color_tex")), &resources.get<Sampler>("clamp.samp"));
  EXPECT_EQ(unlit.get_sampler(Tag("other")), &resources.get<Sampler>("clamp.samp"));

  const Material &basic = load("type basic; normal_map \"white.png\"; reflectivity_map \"white.png\";");
  EXPECT_EQ(basic.get_texture(Tag("normal_map")), &resources.get<Texture>("white.png"));
  EXPECT_EQ(flags_of(basic).at("use_reflectivity_map"), 1);
  // The tag list ends with an empty Tag. A basic material with no sampler statement gives null for
  // each of its tags and for the empty tag.
  for (const Tag *tag = basic.get_texture_tags(); *tag != Tag(); ++tag)
    EXPECT_EQ(basic.get_sampler(*tag), nullptr);
  EXPECT_EQ(basic.get_sampler(Tag()), nullptr);
}

TEST_F(MaterialFiles, Failures) {
  struct Case {
    const char *text;
    std::vector<const char *> parts;
  };
  // Each message must carry the line of the failing statement as :n:. The cases are a statement
  // before type, a second type, an unknown type, too many components, an unknown statement, a
  // missing texture and an empty text.
  const Case cases[] = {
      {"type unlit;\ntype basic;", {":2:", "duplicate type statement"}},
      {"type velvet;", {"\"velvet\""}},
      {"color 1 1 1;\ntype unlit;", {":1:", "color"}},
      {"type basic;\nspecular 1 1 1 1;", {":2:", "specular"}},
      {"type basic;\nemission 1 1 1 1;", {":2:", "emission"}},
      {"type unlit;\ncolor_map \"white.png\";", {":2:", "color_map"}},
      {"type unlit;\nvertex_color 1 2 3 4;", {":2:", "vertex_color"}},
      {"type unlit;\ntexture \"none.png\";", {":2:", "none.png"}},
      {"", {"no store function"}},
  };
  for (const Case &c : cases) {
    const std::string message = load_error(c.text);
    for (const char *part : c.parts)
      expect_contains(message, part);
  }
}

// With no collection, the unlit loader must refuse both a sampler and a texture statement, and the
// message names Qel::GL::Material.
TEST(MaterialLoader, TextureAndSamplerNeedACollection) {
  for (const char *text : {"sampler \"clamp.samp\";", "texture \"white.png\";"}) {
    UnlitMaterial material;
    UnlitMaterial::Loader loader(material);
    Qel::IO::Memory input(text, std::char_traits<char>::length(text));
    Qel::DataFile::Parser parser(input, "inline");
    try {
      loader.load(parser);
      // Reached only when load returns without throwing.
      ADD_FAILURE() << text;
    } catch (const std::exception &e) {
      expect_contains(e.what(), "Qel::GL::Material");
    }
  }
}

// The generic loader reads the type and builds the concrete material, so its error without a
// collection names Qel::GL::BasicMaterial.
TEST(MaterialLoader, GenericWithoutCollectionNamesTheClass) {
  Material::GenericLoader loader;
  const char text[] = "type basic;";
  Qel::IO::Memory input(text, sizeof(text) - 1);
  Qel::DataFile::Parser parser(input, "inline");
  try {
    loader.load(parser);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception &e) {
    expect_contains(e.what(), "Qel::GL::BasicMaterial");
  }
}

}  // namespace material_loader_test
}  // namespace
