/*
 * Checks splat materials by writing each definition into an in-memory source, prefixed with "type
 * splat;", and loading it through Resources. Each test then inspects the feature flags the
 * material reports, the texture arrays it builds, and the per-sub-material block, which is read
 * back from the material's buffer at offsets taken from program reflection. The fixture registers
 * the source, a fresnel lookup texture and three raw images before any load, and gives each load a
 * fresh file name. Two tests run Python scripts for expected texels and colours, and one draws a
 * quad into a float target to compare with the script's output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "datafile/builtin_source.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/buffer.h"
#include "gl/core/framebuffer.h"
#include "gl/core/mesh.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/materials/lighting.h"
#include "gl/materials/render_method.h"
#include "gl/materials/splat_material.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/data_file_text.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace splat_material_test {

using namespace Qel::GL;

namespace {

using Flags = std::map<std::string, int>;

// Asks for the features with an empty first argument, as create_compatible_shader({}) is called
// below, and discards the module name.
Flags flags_of(const Material &material) {
  std::string module_name;
  Flags values;
  material.collect_program_info({}, module_name, values);
  return values;
}

// The block "SplatMaterial" as the shader reads it: the material binds it through a render
// method, then its buffer is read back at each member's offset in the program's reflection.
class PackedBlock {
public:
  // The render method is applied before the readback so the buffer holds what the material binds.
  // When the material has no block buffer, bytes stays empty and empty() reports true.
  explicit PackedBlock(const SplatMaterial &material) {
    RenderMethod method;
    method.set_material(&material);
    Renderer renderer;
    renderer.begin();
    method.apply(renderer);
    renderer.end();
    program = material.create_compatible_shader({});
    const Buffer *buffer = material.get_block_buffer();
    if (!buffer)
      return;
    bytes.resize(buffer->get_size());
    // Copies the whole buffer, from offset 0 to its size, into bytes.
    Qel::GL::glGetNamedBufferSubData(buffer->get_id(), 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
  }
  bool empty() const { return bytes.empty(); }
  std::vector<float> floats(const std::string &name, unsigned count) const { return values<float>(name, count); }
  std::int32_t layer(const std::string &name) const { return values<std::int32_t>(name, 1)[0]; }

private:
  // Takes the uniform's reflected location as a byte offset into the copy and copies count
  // elements from there. For example, 4 floats copy 16 bytes. The offset plus count * sizeof(T)
  // has to lie within bytes.
  template <typename T>
  std::vector<T> values(const std::string &name, unsigned count) const {
    const ProgramReflection::UniformInfo &info = program->get_uniform_info(Tag(name));
    std::vector<T> result(count);
    std::memcpy(result.data(), bytes.data() + info.location, count * sizeof(T));
    return result;
  }

  const Program *program = nullptr;
  std::vector<char> bytes;
};

// A raw-data container: "QDR", 1, the payload size as big-endian 64 bits, flags 0.
std::string raw_container(const std::string &payload) {
  // The 4 header bytes are followed by the size, most significant byte first, and 2 zero bytes,
  // making 14 bytes before the payload. A 16-byte payload gives seven zero size bytes and then
  // 0x10.
  std::string bytes = "QDR\x01";
  for (int shift = 56; shift >= 0; shift -= 8)
    bytes += static_cast<char>((payload.size() >> shift) & 0xFF);
  bytes += std::string(2, '\0');
  return bytes + payload;
}

// Level 0 of an RGBA8 array, one string of hex digits per layer.
std::vector<std::string> read_layers(const Texture &array, unsigned size, unsigned layers) {
  // A layer takes size * size * 4 bytes, so 2 layers of 2x2 need 32 bytes.
  std::vector<unsigned char> texels(std::size_t{size} * size * 4 * layers);
  // A pack alignment of 1 keeps rows unpadded, so the byte index maps straight to texel and layer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  Qel::GL::glGetTextureImage(array.get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()),
                             texels.data());
  std::vector<std::string> hex(layers);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    std::ostringstream digits;
    digits << std::hex << std::setw(2) << std::setfill('0') << int(texels[i]);
    // Dividing the byte index by the bytes per layer picks the layer: with 16 bytes per layer,
    // byte 20 goes to layer 1. Each byte adds two hex digits, so a 2x2 layer is 32 digits.
    hex[i / (texels.size() / layers)] += digits.str();
  }
  return hex;
}

const char *const array_tags[] = {"base_color_array", "normal_array",   "metalness_array",
                                  "roughness_array",  "occlusion_array", "emission_array"};

class SplatTest: public QelTest::GLTest {
protected:
  // The base SetUp runs first, then the source is registered before any load. The lookup texture
  // is registered under the name the material asks for, so the first test can compare pointers
  // with it.
  void SetUp() override {
    GLTest::SetUp();
    resources.add_source(files);
    resources.add("_pbr_fresnel_lookup.tex", new Texture2D);
    // One 2x2 RGBA8 layer each.
    add_file("red.raw", raw_container(std::string("\xFF\x00\x00\xFF", 4) + std::string("\xFF\x00\x00\xFF", 4) +
                                      std::string("\xFF\x00\x00\xFF", 4) + std::string("\xFF\x00\x00\xFF", 4)));
    // These payloads are 12 and 20 bytes against the 16 that one 2x2 RGBA8 layer holds, one too
    // short and one too long.
    add_file("short.raw", raw_container(std::string(12, '\x10')));
    add_file("long.raw", raw_container(std::string(20, '\x10')));
  }
  // Each string sits in its own heap allocation, so the pointer handed to files stays put as texts
  // grows and lives as long as the fixture.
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

  // Members are destroyed in reverse order, so resources goes before the texts and the source it
  // was given.
  Qel::DataFile::BuiltinSource files;
  std::vector<std::unique_ptr<std::string>> texts;
  Resources resources{true};
};

const std::string plain_sub = "sub { };\n";
// The four red texels of red.raw as hex, 8 digits each.
const std::string red_layer = "ff0000ffff0000ffff0000ffff0000ff";

}  // namespace

// Without storage statements, each of the seven feature flags is 0 and no property array is built.
// The fresnel lookup is still bound with the "_linear_clamp.samp" sampler.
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
  const PackedBlock block(material);
  ASSERT_FALSE(block.empty());
  // A three-value base_color is stored with alpha 1.
  EXPECT_EQ(block.floats("splat_materials[0].base_color", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(block.floats("splat_materials[0].tint", 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.5f}));
  EXPECT_EQ(block.floats("splat_materials[0].metalness", 1), std::vector<float>{0.0f});
  EXPECT_EQ(block.floats("splat_materials[0].roughness", 1), std::vector<float>{0.5f});
  // A sub-material that sets nothing gets base colour 0.8, 0.8, 0.8, 1 and, as sub 0 shows,
  // metalness 0 and roughness 0.5.
  EXPECT_EQ(block.floats("splat_materials[1].base_color", 4), (std::vector<float>{0.8f, 0.8f, 0.8f, 1.0f}));
  EXPECT_EQ(block.floats("splat_materials[1].emission", 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  // With no arrays, each layer index of a listed entry is -1.
  for (const char *member : {"base_color_layer", "normal_layer", "metalness_layer", "roughness_layer",
                             "occlusion_layer", "emission_layer"})
    EXPECT_EQ(block.layer(std::string("splat_materials[0].") + member), -1) << member;
  // Entries past the list stay zero, without layers.
  EXPECT_EQ(block.floats("splat_materials[2].tint", 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  // Index 127 is the block's last entry.
  EXPECT_EQ(block.floats("splat_materials[127].roughness", 1), std::vector<float>{0.0f});
  EXPECT_EQ(block.layer("splat_materials[127].emission_layer"), -1);
  // The store feeds no member of the block: it holds the alpha cutoff's two values alone.
  EXPECT_EQ(material.get_shader_data().get_uniform_tags().size(), 2u);
}

// A storage statement turns the flag on by itself, but the array is only built once a sub-material
// names a texture.
TEST_F(SplatTest, StorageWithoutTexturesSetsTheEntryButBuildsNoArray) {
  const SplatMaterial &material = load("normal_storage RGBA8 2 2;\n" + plain_sub);
  EXPECT_EQ(flags_of(material).at("use_normal_map"), 1);
  EXPECT_EQ(material.get_texture(Tag("normal_array")), nullptr);
}

// Storage before or after the subs gives the same result. Layers are numbered among the subs that
// name a texture, so sub 0 gets 0, sub 2 gets 1 and sub 1 gets -1, and the array holds 2 layers
// rather than 3.
TEST_F(SplatTest, LayersGoToTheSubMaterialsThatNameTexturesInOrder) {
  for (bool storage_last : {false, true}) {
    const std::string storage = "base_color_storage RGBA8 2 2;\n";
    const std::string subs = "sub { base_color_map \"red.raw\"; };\nsub { };\nsub { base_color_map \"red.raw\"; };\n";
    const SplatMaterial &material = load(storage_last ? subs + storage : storage + subs);
    const Texture *array = material.get_texture(Tag("base_color_array"));
    ASSERT_NE(array, nullptr) << storage_last;
    EXPECT_EQ(material.get_array(SplatMaterial::BASE_COLOR).layer_count, 2u);
    const PackedBlock block(material);
    EXPECT_EQ(block.layer("splat_materials[0].base_color_layer"), 0);
    EXPECT_EQ(block.layer("splat_materials[2].base_color_layer"), 1);
    EXPECT_EQ(block.layer("splat_materials[1].base_color_layer"), -1);
    EXPECT_EQ(flags_of(material).at("use_base_color_map"), 1);
  }
}

// A nonzero emission sets use_emission. The first test's emission of 0 0 0 left it at 0.
TEST_F(SplatTest, SubMaterialEmissionSetsTheEmissionFeature) {
  const SplatMaterial &material = load("sub { emission 0 0 0.1; };\n");
  EXPECT_EQ(flags_of(material).at("use_emission"), 1);
  EXPECT_EQ(flags_of(material).at("use_emission_map"), 0);
}

// The block has 128 entries; a store of 32 values no longer limits the list.
TEST_F(SplatTest, TheBlockHoldsUpTo128SubMaterials) {
  std::string subs;
  for (int i = 0; i < 128; ++i)
    subs += plain_sub;
  EXPECT_EQ(load_error(subs), "no error");
  const std::string error = load_error(subs + plain_sub);
  EXPECT_NE(error.find(".mat:130: "), std::string::npos) << error;
  EXPECT_TRUE(error.ends_with("(more than 128 sub-materials)")) << error;
}

// Layers are tracked in a 32-bit mask: a 33rd texture of one property is refused where it
// is named.
TEST_F(SplatTest, AnArrayHoldsUpTo32Layers) {
  std::string subs = "metalness_storage RGBA8 2 2;\n";
  for (int i = 0; i < 32; ++i)
    subs += "sub { metalness_map \"red.raw\"; };\n";
  const SplatMaterial &material = load(subs);
  EXPECT_EQ(material.get_array(SplatMaterial::METALNESS).layer_count, 32u);
  const std::string error = load_error(subs + "sub { metalness_map \"red.raw\"; };\n");
  EXPECT_NE(error.find(".mat:35: "), std::string::npos) << error;
  EXPECT_TRUE(error.ends_with("(more than 32 metalness_map textures)")) << error;
}

// Naming a file twice is not merged: each naming takes its own layer, and both read back as red.
TEST_F(SplatTest, TheSameFileNamedTwiceFillsTwoLayers) {
  const SplatMaterial &material =
      load("base_color_storage RGBA8 2 2;\nsub { base_color_map \"red.raw\"; };\nsub { base_color_map \"red.raw\"; };\n");
  EXPECT_EQ(material.get_array(SplatMaterial::BASE_COLOR).layer_count, 2u);
  const PackedBlock block(material);
  EXPECT_EQ(block.layer("splat_materials[0].base_color_layer"), 0);
  EXPECT_EQ(block.layer("splat_materials[1].base_color_layer"), 1);
  const Texture *array = material.get_texture(Tag("base_color_array"));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(read_layers(*array, 2, 2), (std::vector<std::string>{red_layer, red_layer}));
}

// splat_layers.py writes a compressed raw-data container and a PNG and prints what each
// layer must hold.
TEST_F(SplatTest, AContainerAndAnImageShareOneArray) {
  // The script writes both files into the scratch directory and prints one hex string per layer.
  // read_layers must match these strings in order.
  QelTest::ScratchDir scratch;
  QelTest::ProgramRun run;
  run.program = "/usr/bin/python3";
  run.args = {"python3", QelTest::source_dir() + "/tests/gl/materials/splat_layers.py", scratch.str()};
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

// Sub-materials 0 and 2 have base-colour textures and 1 a constant colour; the store
// feeds no member of the block, which the material binds whole. Every vertex selects
// sub-material 1 with weight 1 through the attributes' current values, no light shines
// and the ambient light is white, so the colour is the environment term of the constant
// colour times tint, as splat_reference.py computes it.
TEST_F(SplatTest, AQuadOfTheConstantSubMaterialShowsItsColourTimesTint) {
  // A lookup of one texel: scale 0.5, bias 0.25.
  auto &lookup = resources.get<Texture2D>("_pbr_fresnel_lookup.tex");
  // A 1x1 lookup returns the same texel at any coordinate.
  lookup.storage(RGBA32F, 1, 1, 1);
  const float scale_bias[4] = {0.5f, 0.25f, 0.0f, 1.0f};
  lookup.image(0, scale_bias);
  const SplatMaterial &material =
      load("base_color_storage RGBA8 2 2;\nsub { base_color_map \"red.raw\"; };\n"
           "sub { base_color 0.2 0.4 0.6; tint 0.5 1 0.75 0.8; metalness 0.25; roughness 0.5; };\n"
           "sub { base_color_map \"red.raw\"; };\n");
  QelTest::ProgramRun run;
  run.program = "/usr/bin/python3";
  // The first ten arguments repeat sub-material 1's base colour with alpha 1, then its tint,
  // metalness and roughness. The script prints the four expected channels.
  run.args = {"python3", QelTest::source_dir() + "/tests/gl/materials/splat_reference.py", "0.2", "0.4", "0.6", "1",
              "0.5", "1", "0.75", "0.8", "0.25", "0.5", "0.25"};
  const QelTest::ProgramResult reference = QelTest::run_program(run);
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  std::istringstream numbers(reference.out);
  float expected[4];
  ASSERT_TRUE(numbers >> expected[0] >> expected[1] >> expected[2] >> expected[3]) << reference.out;

  // A 4x4 RGBA32F target is viewed by a 2x2 orthographic camera at z = 1 looking down -z, within
  // depth clip 0.1 to 10.
  constexpr unsigned size = 4;
  Texture2D target;
  target.storage(RGBA32F, size, size, 1);
  const FrameAttachment attachment = make_typed_attachment(COLOR_ATTACHMENT, RGBA32F);
  Framebuffer framebuffer(attachment);
  framebuffer.attach(attachment, target);
  Camera camera;
  camera.set_position(Camera::Vector3(0.0f, 0.0f, 1.0f));
  camera.set_look_direction(Camera::Vector3(0.0f, 0.0f, -1.0f));
  camera.set_orthographic(2, 2);
  camera.set_depth_clip(0.1f, 10.0f);
  Lighting lighting;
  lighting.set_ambient(Color(1.0f, 1.0f, 1.0f, 1.0f));
  RenderMethod method;
  method.set_material(&material);
  Mesh &quad = resources.get<Mesh>("_fullscreen_quad.mesh");

  // The current attribute values are set before drawing. They are restored afterwards to the GL
  // defaults of 0, 0, 0, 1 so that later draws start clean.
  glVertexAttrib3f(2, 0.0f, 0.0f, 1.0f);
  Qel::GL::glVertexAttribI4ui(4, 1, 0, 0, 0);
  glVertexAttrib4f(5, 1.0f, 0.0f, 0.0f, 0.0f);
  Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&framebuffer);
  renderer.set_camera(&camera);
  // The lighting set is added before the method applies its own.
  renderer.add_shader_data(lighting.get_shader_data());
  method.apply(renderer);
  quad.draw(renderer);
  renderer.end();
  glVertexAttribI4ui(4, 0, 0, 0, 1);
  glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
  glVertexAttrib3f(2, 0.0f, 0.0f, 0.0f);

  std::vector<float> pixels(size * size * 4);
  // The size argument is in bytes: 16 pixels * 4 floats * 4 bytes.
  Qel::GL::glGetTextureImage(target.get_id(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4),
                             pixels.data());
  // Every channel of every pixel must be within 1e-3 of the reference.
  for (unsigned i = 0; i < size * size; ++i)
    for (unsigned c = 0; c < 4; ++c)
      EXPECT_NEAR(pixels[i * 4 + c], expected[c], 1e-3) << "pixel " << i << " channel " << c;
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

}  // namespace splat_material_test
}  // namespace
