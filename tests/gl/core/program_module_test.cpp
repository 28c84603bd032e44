// A module with every kind of uniform, through the whole road: the module compile, the
// program compile for the device, the driver's link and the reflection read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/except.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/glsl/compiler.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/glslang_config.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace program_module_test {

using namespace Qel::GL;

namespace {

const char scene_source[] =
    "#version 450\n"
    "struct Light { vec4 position; vec4 color; };\n"
    "layout(binding = 3) uniform Scene { Light lights[4]; mat3 basis; };\n"
    "uniform Surface { vec4 base_color; float roughness; };\n"
    "uniform vec4 tint;\n"
    "uniform sampler2D albedo_map;\n"
    "layout(binding = 4) uniform sampler2D shadow_map;\n"
    "layout(constant_id = auto) const bool use_tint = true;\n"
    "layout(constant_id = auto) const bool use_shadow = true;\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec2 texcoord;\n"
    "layout(location = 2) in vec4 weights[2];\n"
    "out vec2 uv;\n"
    "out vec3 lit;\n"
    "void main() {\n"
    "  lit = vec3(0.0);\n"
    "  for (int i = 0; i < 4; ++i)\n"
    "    lit += lights[i].color.rgb * max(dot(basis * position, lights[i].position.xyz), 0.0);\n"
    "  uv = texcoord;\n"
    "  gl_Position = vec4(position, 1.0) * weights[0] + weights[1];\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "in vec2 uv;\n"
    "in vec3 lit;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  color = texture(albedo_map, uv) * vec4(lit, 1.0) * base_color * roughness;\n"
    "  if (use_tint)\n"
    "    color *= tint;\n"
    "  if (use_shadow)\n"
    "    color.rgb *= texture(shadow_map, uv).r;\n"
    "}\n";

// The table is indexed directly by the stage type's integer value, so its order must follow that
// enum, and the value 0 gives an empty suffix. The suffix names each stage file, and
// glslangValidator tells stages apart by it.
const char *file_suffix(SL::Stage::Type type) {
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

// What GL itself answers for a uniform's offset in its block.
GLint gl_offset(GLuint program, const std::string &name) {
  // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
  // returning void. A missing name still fails the test here, and offset keeps its -1 if the query
  // writes nothing.
  GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, name.c_str());
  EXPECT_NE(index, GL_INVALID_INDEX) << name;
  const GLenum property = GL_OFFSET;
  GLint offset = -1;
  glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &offset);
  return offset;
}

class ProgramModuleTest: public QelTest::GLTest {
protected:
  // This runs once for the whole suite. The device comes up first so a GL context exists before
  // the module and program are built. Every test then shares these two objects, so no test may
  // change them.
  static void SetUpTestSuite() {
    QelTest::gl_device();
    module = new GlslModule;
    module->set_source(scene_source);
    program = new Program(*module, {});
  }
  static void TearDownTestSuite() {
    // They are deleted in reverse order of creation: the program first, then the module it was
    // built from.
    delete program;
    delete module;
  }

  static GlslModule *module;
  static Program *program;
};

GlslModule *ProgramModuleTest::module = nullptr;
Program *ProgramModuleTest::program = nullptr;

TEST_F(ProgramModuleTest, LinksAndEveryStageItCompilesPassesGlslang) {
  EXPECT_TRUE(program->is_linked());
  // The empty map keeps the declared defaults, and the second set switches use_tint off. Both the
  // default and a changed specialization must link and pass the validator.
  const std::map<std::string, int> value_sets[] = {{}, {{"use_tint", 0}, {"use_shadow", 1}}};
  QelTest::ScratchDir scratch;
  for (const std::map<std::string, int> &values : value_sets) {
    // This program is built only to check that the driver links this specialization. The GLSL text
    // comes from the separate compile below.
    Program specialized(*module, values);
    EXPECT_TRUE(specialized.is_linked());
    // The same compile as the program's own: the module's text for the device.
    const SL::Features &device = QelTest::gl_device().get_info().glsl_features;
    SL::Compiler compiler(device);
    compiler.set_source(module->get_prepared_source(), "<module>");
    // The map is converted because specialize takes int32 values; the bool constants are given as
    // 0 and 1.
    compiler.specialize(std::map<std::string, std::int32_t>(values.begin(), values.end()));
    compiler.compile(SL::Compiler::PROGRAM);
    QelTest::ProgramRun validator;
    validator.program = "/usr/bin/glslangValidator";
    // The -l flag makes glslangValidator link all listed stages as one program. The .conf file
    // holds resource limits built from this device's texture binding range, so the check follows
    // the device rather than the tool's defaults.
    validator.args = {"glslangValidator", "-l", scratch / "device.conf"};
    QelTest::write_bytes(validator.args.back(), QelTest::glslang_config(device.texture_binding_range));
    for (SL::Stage::Type type : compiler.get_stages()) {
      validator.args.push_back(scratch / (std::string("stage.") + file_suffix(type)));
      QelTest::write_bytes(validator.args.back(), compiler.get_stage_glsl(type));
    }
    // There are three fixed arguments plus one file per stage, so 5 means the compile gave exactly
    // the vertex and fragment stages.
    EXPECT_EQ(validator.args.size(), 5u);
    QelTest::ProgramResult checked = QelTest::run_program(validator);
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  }
}

TEST_F(ProgramModuleTest, BlocksAreSortedByTag) {
  // FNV-1a by Python: Surface 1984122524, Scene 3365615795; the default block's empty
  // name has tag 0.
  const ProgramReflection &refl = program->get_reflection();
  std::vector<std::pair<std::string, std::uint32_t>> blocks;
  for (const ProgramReflection::UniformBlockInfo &b : refl.uniform_blocks)
    blocks.emplace_back(b.name, b.tag.id);
  EXPECT_EQ(blocks, (std::vector<std::pair<std::string, std::uint32_t>>{
                        {"", 0u}, {"Surface", 1984122524u}, {"Scene", 3365615795u}}));
  // The default block has no bind point. Scene is third in tag order and keeps the binding of 3
  // from its layout.
  EXPECT_EQ(refl.uniform_blocks[0].bind_point, -1);
  EXPECT_EQ(refl.uniform_blocks[2].bind_point, 3);
  // Every uniform, loose ones included, points to a block, and that block's list points back to
  // the same record. ASSERT stops the test at the first null pointer.
  for (const ProgramReflection::UniformInfo &u : refl.uniforms) {
    ASSERT_NE(u.block, nullptr) << u.name;
    EXPECT_NE(std::find(u.block->uniforms.begin(), u.block->uniforms.end(), &u), u.block->uniforms.end()) << u.name;
  }
}

TEST_F(ProgramModuleTest, AStructureArrayGivesOneUniformPerElementAndMember) {
  // Index 2 is Scene, by the tag order checked in BlocksAreSortedByTag.
  const ProgramReflection::UniformBlockInfo &scene = program->get_reflection().uniform_blocks[2];
  std::vector<std::string> names;
  for (const ProgramReflection::UniformInfo *u : scene.uniforms)
    names.push_back(u->name);
  // Each array element and struct member is its own uniform, listed in offset order, with basis
  // last.
  EXPECT_EQ(names, (std::vector<std::string>{"lights[0].position", "lights[0].color", "lights[1].position",
                                             "lights[1].color", "lights[2].position", "lights[2].color",
                                             "lights[3].position", "lights[3].color", "basis"}));
  // The stride is read from GL rather than assumed, because Scene declares no layout and its
  // packing is left to the driver.
  const GLint stride = gl_offset(program->get_id(), "lights[1].position") - gl_offset(program->get_id(), "lights[0].position");
  EXPECT_GT(stride, 0);
  for (const char *member : {"position", "color"}) {
    const std::string first = std::string("lights[0].") + member;
    for (int i = 0; i < 4; ++i) {
      const std::string name = "lights[" + std::to_string(i) + "]." + member;
      const ProgramReflection::UniformInfo &u = program->get_uniform_info(Tag(name));
      EXPECT_EQ(u.location, gl_offset(program->get_id(), name)) << name;
      // For a block member, location holds the byte offset. With a stride of 32, for example,
      // lights[2].color would sit 64 bytes past lights[0].color.
      EXPECT_EQ(u.location, program->get_uniform_info(Tag(first)).location + i * stride) << name;
      EXPECT_EQ(u.type, FLOAT_VEC4) << name;
    }
  }
  const ProgramReflection::UniformInfo &basis = program->get_uniform_info(Tag("basis"));
  EXPECT_EQ(basis.location, gl_offset(program->get_id(), "basis"));
  // The test expects each of the mat3's three columns to take 16 bytes.
  EXPECT_EQ(basis.matrix_stride, 16u);
}

TEST_F(ProgramModuleTest, UsedBindingsStartWithTheDefaultBlockAndMarkTextureUnits) {
  const std::vector<std::int32_t> &used = program->get_reflection().used_bindings;
  ASSERT_FALSE(used.empty());
  EXPECT_EQ(used.front(), -1);
  EXPECT_TRUE(std::is_sorted(used.begin(), used.end()));
  EXPECT_EQ(std::count(used.begin(), used.end(), 3), 1);
  // shadow_map's unit 4 appears as 0x1000004, kept apart from any block bind point 4.
  EXPECT_EQ(std::count(used.begin(), used.end(), 0x1000004), 1);
  EXPECT_EQ(program->get_uniform_binding(Tag("shadow_map")), 4);
  EXPECT_EQ(program->get_uniform_block_binding(Tag("Scene")), 3);
  EXPECT_TRUE(program->uses_binding(3));
  EXPECT_TRUE(program->uses_binding(0x1000004));
  // No sampler uses unit 3, so the marked value is absent even though Scene binds 3.
  EXPECT_FALSE(program->uses_binding(0x1000003));
  // Five entries: the three blocks and the two samplers.
  EXPECT_EQ(used.size(), 5u);
}

TEST_F(ProgramModuleTest, LookupsByNameRefuseElementNames) {
  // operation is both the expected exception text and, through its suffix, the choice of which
  // lookup to call.
  struct Case { const char *name; const char *operation; };
  const Case cases[] = {
    {"weights[0]", "Program::get_attribute_location"},
    {"a[0]", "Program::get_uniform_location"},
  };
  // "a[0]" names no uniform in the source, so it is refused for the bracketed form of the name,
  // not for a failed lookup.
  for (const Case &c : cases) {
    try {
      if (std::string(c.operation).ends_with("attribute_location"))
        program->get_attribute_location(c.name);
      else
        program->get_uniform_location(std::string(c.name));
      ADD_FAILURE() << c.name;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), c.operation);
    }
  }
  // The bare array name is accepted, and its one record covers both elements.
  EXPECT_GE(program->get_attribute_location("weights"), 0);
  EXPECT_EQ(program->get_attribute_info("weights").array_size, 2u);
}

TEST_F(ProgramModuleTest, LookupsByTagAndName) {
  // A block member has an offset, not a location, yet its record is there.
  EXPECT_EQ(program->get_uniform_location(Tag("roughness")), -1);
  EXPECT_EQ(program->get_uniform_location(std::string("roughness")), -1);
  EXPECT_EQ(program->get_uniform_info(Tag("roughness")).block->name, "Surface");
  // tint is a loose uniform, so its location must equal GL's own answer.
  const GLint tint = glGetUniformLocation(program->get_id(), "tint");
  EXPECT_EQ(program->get_uniform_location(Tag("tint")), tint);
  EXPECT_EQ(program->get_uniform_location(std::string("tint")), tint);
  // An empty name gives -1 rather than an exception.
  EXPECT_EQ(program->get_uniform_location(std::string("")), -1);
  EXPECT_EQ(program->get_uniform_location(Tag("absent_uniform")), -1);
  EXPECT_EQ(program->get_uniform_block_binding(Tag("absent_uniform")), -1);
  // tint is not a sampler, so it has no binding.
  EXPECT_EQ(program->get_uniform_binding(Tag("tint")), -1);
  EXPECT_EQ(program->get_attribute_location("absent_uniform"), -1);
  // FNV-1a of "absent_uniform" by Python: 2127826771.
  try {
    // Unlike the location lookups, the info lookups throw key_error for an absent name. The
    // message prints the tag for a Tag lookup and the quoted name for a string lookup.
    program->get_uniform_info(Tag("absent_uniform"));
    ADD_FAILURE() << "no key_error";
  } catch (const Qel::key_error &e) {
    EXPECT_STREQ(e.what(), "Qel::GL::Tag(Tag(2127826771))");
  }
  try {
    program->get_attribute_info("absent_uniform");
    ADD_FAILURE() << "no key_error";
  } catch (const Qel::key_error &e) {
    EXPECT_STREQ(e.what(), "\"absent_uniform\"");
  }
}

TEST_F(ProgramModuleTest, TheDefaultBlockExistsWithoutLooseUniforms) {
  // There is one named block and no loose uniform, yet the default block is still created at index
  // 0, empty, and its -1 still leads used_bindings.
  GlslModule only_blocks;
  only_blocks.set_source(
      "#version 330\n"
      "uniform Surface { vec4 base_color; };\n"
      "#pragma QEL stage(vertex)\n"
      "void main() { gl_Position = base_color; }\n"
      "#pragma QEL stage(fragment)\n"
      "out vec4 color;\n"
      "void main() { color = base_color; }\n");
  Program built(only_blocks, {});
  const ProgramReflection &refl = built.get_reflection();
  ASSERT_EQ(refl.uniform_blocks.size(), 2u);
  EXPECT_EQ(refl.uniform_blocks[0].name, "");
  EXPECT_EQ(refl.uniform_blocks[0].bind_point, -1);
  EXPECT_TRUE(refl.uniform_blocks[0].uniforms.empty());
  EXPECT_EQ(refl.uniform_blocks[1].name, "Surface");
  EXPECT_EQ(refl.used_bindings.front(), -1);
}

}  // namespace

}  // namespace program_module_test
}  // namespace
