// Techniques: methods by pass, inheritance and its slot overrides, inline materials.
#include "gl/materials/technique.h"
#include "tests/gl/materials/technique_helpers.h"
#include "tests/gl/support/gl_test.h"

#include "datafile/parser.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace technique_test {

using namespace Qel::GL;
using QelTest::error_of;
using QelTest::floats_of;

namespace {

// Tags of pass names, from technique_reference.py.
const char *const shadow_tag_error = "Qel::key_error (Qel::GL::Tag(Tag(977519969)))";

// The default and shadow passes share textured.mat and glow has plain.mat, which the by-pass
// override tests rely on. Only the default pass names a shader, a material slot and a uniform
// slot. color_tex is in slot diffuse in both the default and shadow passes, each with its own
// sampler, and detail_tex is in no slot. The uniform_slot line maps the program uniform tint to
// the slot name color.
const char *const base_tech =
    "method \"\"\n"
    "{\n"
    "  shader \"tint.glsl.shader\";\n"
    "  material \"textured.mat\";\n"
    "  material_slot \"surface\";\n"
    "  texture \"color_tex\" { sampler \"s.samp\"; slot \"diffuse\"; };\n"
    "  texture \"detail_tex\" { texture \"b.tex\"; };\n"
    "  uniform_slot \"tint\" \"color\";\n"
    "  uniforms { uniform \"tint\" 1.0 1.0 1.0 1.0; uniform \"color\" 0.5 0.5 0.5 1.0; };\n"
    "};\n"
    "method \"shadow\"\n"
    "{\n"
    "  material \"textured.mat\";\n"
    "  texture \"color_tex\" { sampler \"t.samp\"; slot \"diffuse\"; };\n"
    "};\n"
    "method \"glow\"\n"
    "{\n"
    "  material \"plain.mat\";\n"
    "};\n";

class TechniqueTest : public QelTest::GLTest {
protected:
  // The resources make textures and samplers, which need the device first.
  bool device_made = (QelTest::gl_device(), true);
  // Declared after device_made, and members are built in declaration order, so the device exists
  // before these resources create textures and samplers; swapping the two would break that.
  QelTest::TechniqueResources res;

  // Only registers the text; the technique is loaded from it the first time a test asks for
  // base.tech.
  TechniqueTest() { res.add_file("base.tech", base_tech); }

  // The technique a text defines as the file `name`.
  Technique &load(const std::string &name, const char *text) {
    res.add_file(name, text);
    // Asking the collection by name and type loads the text just added and stores the technique
    // under that name.
    return res.technique(name);
  }
  std::string load_error(const std::string &name, const char *text) {
    // error_of gives the caught error as text, or "no error" when nothing was thrown.
    return error_of([&] { load(name, text); });
  }
};

TEST_F(TechniqueTest, MethodsAreFoundByTheTagOfTheirPass) {
  Technique &base = res.technique("base.tech");
  ASSERT_EQ(base.get_methods().size(), 3u);
  // The default tag and the empty pass name are the same key.
  EXPECT_EQ(base.find_method(Tag()), &base.get_method(Tag("")));
  EXPECT_EQ(base.find_method("shadow")->get_material(), res.material("textured.mat"));
  // An absent pass gives null from find_method but a key error from get_method.
  EXPECT_EQ(base.find_method("main"), nullptr);
  EXPECT_FALSE(base.has_method("main"));
  EXPECT_TRUE(base.has_method("glow"));
  EXPECT_EQ(error_of([&] { base.get_method("shadow"); }), "no error");
  EXPECT_EQ(error_of([&] { base.get_method("main"); }), "Qel::GL::Tag(Tag(3935363592))");
}

TEST_F(TechniqueTest, AddMethodRefusesATakenPass) {
  Technique technique;
  RenderMethod &method = technique.add_method("shadow");
  method.set_shader_program(res.program("tint.glsl.shader"));
  // The second add_method with a taken pass throws, and the first method keeps its program.
  EXPECT_EQ(error_of([&] { technique.add_method("shadow"); }), "Qel::GL::Tag(Tag(977519969))");
  EXPECT_EQ(technique.get_method("shadow").get_shader_program(), res.program("tint.glsl.shader"));
}

TEST_F(TechniqueTest, BadMethodsFailAndLeaveTheTechniqueAsItWas) {
  const struct {
    const char *text;
    std::string error;
    std::size_t methods;
    const char *shadow_material;  // null: no shadow method
  } cases[] = {
      {"method \"shadow\" { material \"plain.mat\"; };\nmethod \"shadow\" { shader \"tint.glsl.shader\"; };",
       std::string("x.tech:2: ") + shadow_tag_error, 1, "plain.mat"},
      {"inherit \"base.tech\";\nmethod \"shadow\" { shader \"tint.glsl.shader\"; };",
       std::string("x.tech:2: ") + shadow_tag_error, 3, "textured.mat"},
      {"method \"shadow\" { face_cull CULL_BACK; };", "x.tech:1: std::logic_error (no shader program in method)", 0,
       nullptr},
  };
  // Each case uses a fresh technique, so the method counts show what a failing load left behind:
  // statements before the failing line stay applied, and the failing method is not added.
  for (const auto &c : cases) {
    // Loaded directly, so that the failed technique can be looked at.
    Technique technique;
    Technique::Loader loader(technique, res.resources);
    Qel::IO::Memory io(c.text, std::char_traits<char>::length(c.text));
    // The name given to the parser prefixes every error as "x.tech:line: ".
    Qel::DataFile::Parser parser(io, "x.tech");
    EXPECT_EQ(error_of([&] { loader.load(parser); }), c.error) << c.text;
    EXPECT_EQ(technique.get_methods().size(), c.methods) << c.text;
    const RenderMethod *shadow = technique.find_method("shadow");
    EXPECT_EQ(shadow ? shadow->get_material() : nullptr, c.shadow_material ? res.material(c.shadow_material) : nullptr)
        << c.text;
  }
  EXPECT_EQ(load_error("y.tech", "method \"shadow\" { material \"plain.mat\"; };\n"
                                 "method \"shadow\" { material \"plain.mat\"; };"),
            std::string("y.tech:2: ") + shadow_tag_error);
  // Not stored: asked without a type, the collection loads nothing.
  EXPECT_EQ(res.resources.find_item("y.tech", nullptr), nullptr);
}

TEST_F(TechniqueTest, InheritDiscardsEarlierMethods) {
  // inherit replaces the methods stated before it, so main, stated first, is gone and only the
  // base's three are left.
  Technique &t = load("x.tech", "method \"main\" { material \"plain.mat\"; };\ninherit \"base.tech\";");
  EXPECT_FALSE(t.has_method("main"));
  EXPECT_EQ(t.get_methods().size(), 3u);
}

TEST_F(TechniqueTest, InlineMaterialsAreStoredUnderTheMethodsName) {
  Technique &wall = load("wall.tech",
                         "method \"shadow\" { material { type unlit; color 1.0 0.0 0.0; }; };\n"
                         "method \"\" { material { type unlit; }; };");
  EXPECT_EQ(wall.get_method("shadow").get_material(), res.material("wall.tech: method[shadow].mat"));
  EXPECT_EQ(wall.get_method("").get_material(), res.material("wall.tech: method[\"\"].mat"));
  // A method with a material and no shader statement gets a program from that material.
  EXPECT_NE(wall.get_method("").get_shader_program(), nullptr);

  // The second inline material in one method tries the same name and fails on its own line, 4.
  EXPECT_EQ(load_error("twice.tech", "method \"\"\n{\n  material { type unlit; };\n  material { type unlit; };\n};"),
            "twice.tech:4: Qel::key_error (\"twice.tech: method[\\\"\\\"].mat\")");
  EXPECT_EQ(load_error("untyped.tech", "method \"\"\n{\n  material { };\n};"),
            "untyped.tech:3: std::logic_error (no store function)");

  Technique technique;
  Technique::Loader loader(technique, res.resources);
  // The inline base name takes the place of the parser's source name in the stored material's
  // name.
  loader.set_inline_base_name("lamp.object");
  const std::string text = "method \"glow\" { material { type unlit; }; };";
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "lamp.tech");
  loader.load(parser);
  EXPECT_EQ(technique.get_method("glow").get_material(), res.material("lamp.object: method[glow].mat"));
}

TEST_F(TechniqueTest, StatementsNeedACollection) {
  // Both statements look up resources, so a loader made without a collection fails on each with
  // no_collection.
  for (const char *text : {"method \"\" { shader \"tint.glsl.shader\"; };", "inherit \"base.tech\";"}) {
    Technique technique;
    Technique::Loader loader(technique);
    Qel::IO::Memory io(text, std::char_traits<char>::length(text));
    Qel::DataFile::Parser parser(io, "x.tech");
    EXPECT_EQ(error_of([&] { loader.load(parser); }), "x.tech:1: Qel::DataFile::no_collection (Qel::GL::Technique)")
        << text;
  }
}

TEST_F(TechniqueTest, AnInheritedTextureSlotReplacesEveryTextureAndKeepsTheSamplers) {
  // The override puts c.tex into every method whose texture is in slot diffuse, here the default
  // and shadow passes, while each keeps its own sampler; detail_tex is in no slot and keeps b.tex.
  Technique &t = load("x.tech", "inherit \"base.tech\" { texture \"diffuse\" \"c.tex\"; };");
  EXPECT_EQ(t.get_method("").get_texture("color_tex"), res.texture("c.tex"));
  EXPECT_EQ(t.get_method("").get_sampler("color_tex"), res.sampler("s.samp"));
  EXPECT_EQ(t.get_method("shadow").get_texture("color_tex"), res.texture("c.tex"));
  EXPECT_EQ(t.get_method("shadow").get_sampler("color_tex"), res.sampler("t.samp"));
  EXPECT_EQ(t.get_method("").get_texture("detail_tex"), res.texture("b.tex"));
  // Overriding builds new methods: base.tech itself still holds a.tex.
  EXPECT_EQ(res.technique("base.tech").get_method("").get_texture("color_tex"), res.texture("a.tex"));

  // A slot name that no method declared is a key error on the override's line.
  EXPECT_EQ(load_error("y.tech", "inherit \"base.tech\"\n{\n  texture \"normal\" \"c.tex\";\n};"),
            "y.tech:3: Qel::key_error (\"normal\")");
}

TEST_F(TechniqueTest, AnInheritedMaterialGoesByMaterialSlotOrByPass) {
  res.add_unlit("red.mat");
  // By slot: only the method that declared it.
  Technique &by_slot = load("x.tech", "inherit \"base.tech\" { material \"surface\" \"red.mat\"; };");
  EXPECT_EQ(by_slot.get_method("").get_material(), res.material("red.mat"));
  EXPECT_EQ(by_slot.get_method("shadow").get_material(), res.material("textured.mat"));
  // The material's textures fill the slots again: red.mat has none.
  EXPECT_EQ(by_slot.get_method("").get_texture("color_tex"), nullptr);
  // By pass: every method that shared the shadow pass's material.
  Technique &by_pass = load("y.tech", "inherit \"base.tech\" { material \"shadow\" \"red.mat\"; };");
  EXPECT_EQ(by_pass.get_method("").get_material(), res.material("red.mat"));
  EXPECT_EQ(by_pass.get_method("shadow").get_material(), res.material("red.mat"));
  EXPECT_EQ(by_pass.get_method("glow").get_material(), res.material("plain.mat"));
  // The shadow method names no shader, so its program follows the new material; the default pass
  // keeps the shader it names.
  EXPECT_EQ(by_pass.get_method("shadow").get_shader_program(), res.material("red.mat")->create_compatible_shader({}));
  EXPECT_EQ(by_pass.get_method("").get_shader_program(), res.program("tint.glsl.shader"));

  // A pass the base lacks is a key error.
  EXPECT_EQ(load_error("z.tech", "inherit \"base.tech\"\n{\n  material \"main\" \"red.mat\";\n};"),
            "z.tech:3: Qel::key_error (Qel::GL::Tag(Tag(3935363592)))");
}

TEST_F(TechniqueTest, InheritedUniformsGoToTheSlotsUniforms) {
  // Override uniforms are matched by slot name: color is the slot of program uniform tint, so its
  // value lands in tint, while the uniform color and the unknown name have no slot and are
  // ignored.
  Technique &t = load("x.tech",
                      "inherit \"base.tech\"\n{\n"
                      "  uniforms { uniform \"color\" 0.0 0.0 1.0 1.0; uniform \"tint\" 0.0 1.0 0.0 1.0; "
                      "uniform \"unknown\" 1.0; };\n};");
  const RenderMethod &method = t.get_method("");
  EXPECT_EQ(floats_of(method.get_shader_data(), "tint"), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(floats_of(method.get_shader_data(), "color"), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_TRUE(floats_of(method.get_shader_data(), "unknown").empty());
  const RenderMethod &base = res.technique("base.tech").get_method("");
  EXPECT_EQ(floats_of(base.get_shader_data(), "tint"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  // Methods without uniform slots keep no set.
  EXPECT_EQ(t.get_method("glow").get_shader_data(), nullptr);
}

TEST_F(TechniqueTest, AUniformsOverrideFixesTheProgramAgainstLaterMaterials) {
  // The default pass has no shader statement, so its program comes from plain.mat, and the slot
  // color writes the uniform unlit_material.color.
  res.add_file("slotted.tech",
               "method \"\" { material \"plain.mat\"; material_slot \"surface\"; "
               "uniform_slot \"unlit_material.color\" \"color\"; };");
  // Programs are compared by pointer, so the test expects each call for the same material to
  // return the same program.
  const Program *plain = res.material("plain.mat")->create_compatible_shader({});
  // Although the material override comes after the uniforms, the program stays plain.mat's, while
  // the material and its texture switch to textured.mat.
  Technique &fixed = load("x.tech",
                          "inherit \"slotted.tech\"\n{\n"
                          "  uniforms { uniform \"color\" 1.0 0.0 0.0 1.0; };\n"
                          "  material \"surface\" \"textured.mat\";\n};");
  const RenderMethod &method = fixed.get_method("");
  EXPECT_EQ(method.get_material(), res.material("textured.mat"));
  EXPECT_EQ(method.get_texture("color_tex"), res.texture("a.tex"));
  EXPECT_EQ(method.get_shader_program(), plain);
  EXPECT_FALSE(method.is_program_from_material());
  EXPECT_EQ(floats_of(method.get_shader_data(), "unlit_material.color"), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
  // Without the uniforms, the new material brings its own variant.
  Technique &free = load("y.tech", "inherit \"slotted.tech\" { material \"surface\" \"textured.mat\"; };");
  EXPECT_TRUE(free.get_method("").is_program_from_material());
  EXPECT_EQ(free.get_method("").get_shader_program(), res.material("textured.mat")->create_compatible_shader({}));
  EXPECT_NE(free.get_method("").get_shader_program(), plain);
  // Neither override writes into slotted.tech itself.
  EXPECT_EQ(res.technique("slotted.tech").get_method("").get_shader_data(), nullptr);
}

}  // namespace

}  // namespace technique_test
}  // namespace
