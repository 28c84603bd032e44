// Programs built from SPIR-V modules: specialized through GL_ARB_gl_spirv, drawn, and
// reflected from the module alike the program the driver reflects from GLSL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gl/backends/opengl/extensions.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/spirv_module.h"
#include "gl/except.h"
#include "gl/glsl/compiler.h"
#include "tests/gl/core/spirv_helpers.h"
#include "tests/gl/support/raw_draw.h"

namespace {
namespace spirv_program_test {

using namespace Qel::GL;

namespace {

// Red when use_red holds, else blue, over the whole viewport.
const char choice_source[] =
    "layout(constant_id = auto) const bool use_red = true;\n"
    "#pragma QEL stage(vertex)\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location = 0) out vec4 colour;\n"
    "void main() {\n"
    "  if (use_red)\n"
    "    colour = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "  else\n"
    "    colour = vec4(0.0, 0.0, 1.0, 1.0);\n"
    "}\n";

const char blocks_source[] =
    "struct Light { vec4 position; vec4 color; };\n"
    "layout(binding = 3) uniform Scene { Light lights[2]; mat3 basis; };\n"
    "layout(binding = 1) uniform Surface { vec4 base_color; float roughness; };\n"
    "layout(binding = 4) uniform sampler2D shadow_map;\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 0) out vec3 lit;\n"
    "void main() {\n"
    "  lit = lights[1].color.rgb * dot(basis * position, lights[0].position.xyz);\n"
    "  gl_Position = vec4(position, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location = 0) in vec3 lit;\n"
    "layout(location = 0) out vec4 colour;\n"
    "void main() {\n"
    "  colour = vec4(lit, 1.0) * base_color * roughness * texture(shadow_map, lit.xy).r;\n"
    "}\n";

// At the pixel drawn x starts at 0, so acc is 0 + 2 + 4 and red is full when each round
// reads what bump wrote through its inout parameter.
const char inout_loop_source[] =
    "#pragma QEL stage(vertex)\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location = 0) out vec4 colour;\n"
    "void bump(inout float v) {\n"
    "  for (int j = 0; j < 2; j++)\n"
    "    v += 1.0;\n"
    "}\n"
    "void main() {\n"
    "  float x = gl_FragCoord.x - 4.5;\n"
    "  float acc = 0.0;\n"
    "  for (int i = 0; i < 3; i++) {\n"
    "    acc += x;\n"
    "    bump(x);\n"
    "  }\n"
    "  colour = vec4(acc / 6.0, 0.0, 0.0, 1.0);\n"
    "}\n";

// Red for the first instance of the draw, blue for any other.
const char instance_source[] =
    "#pragma QEL stage(vertex)\n"
    "layout(location = 0) out vec4 tint;\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
    "  tint = gl_InstanceID == 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location = 0) in vec4 tint;\n"
    "layout(location = 0) out vec4 colour;\n"
    "void main() {\n"
    "  colour = tint;\n"
    "}\n";

// Each test needs GL_ARB_gl_spirv, ES2 compatibility and vertex array objects, checked through
// require() after the base fixture's own SetUp.
class SpirVProgramTest: public QelTest::DrawTest {
protected:
  void SetUp() override {
    QelTest::DrawTest::SetUp();
    ARB_gl_spirv.require();
    ARB_ES2_compatibility.require();
    ARB_vertex_array_object.require();
  }

  // One instance numbered first_instance, when it is not 0.
  static std::uint32_t draw_pixel(const Program &program, GLuint first_instance = 0) {
    // A vertex array must be bound to draw, though the shaders read no attributes. Positions come
    // from gl_VertexID: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle that covers
    // the 8 × 8 viewport.
    GLuint vertex_array = 0;
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glUseProgram(program.get_id());
    // Earlier tests of the same process may leave a framebuffer, viewport or test on.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ::glViewport(0, 0, 8, 8);
    for (GLenum test : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_BLEND})
      ::glDisable(test);
    ::glClearColor(0, 0, 0, 0);
    ::glClear(GL_COLOR_BUFFER_BIT);
    // glDrawArraysInstancedBaseInstance is fetched at run time and used only for a non-zero first
    // instance. It draws 3 vertices as 1 instance numbered from first_instance.
    if (first_instance) {
      auto draw = reinterpret_cast<PFNGLDRAWARRAYSINSTANCEDBASEINSTANCEPROC>(
          get_proc_address("glDrawArraysInstancedBaseInstance"));
      draw(GL_TRIANGLES, 0, 3, 1, first_instance);
    } else
      ::glDrawArrays(GL_TRIANGLES, 0, 3);
    // Pixel (4, 4) is read as four unsigned bytes; its centre lies at gl_FragCoord (4.5, 4.5).
    std::uint8_t rgba[4] = {};
    ::glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertex_array);
    // The program and vertex array were bound here with direct GL calls. The device's record of
    // its last pipeline is therefore cleared rather than left naming state these calls replaced.
    Device::get_current().last_pipeline = nullptr;
    // Packs the pixel as 0xRRGGBBAA, so opaque red is 0xFF0000FF and opaque blue is 0x0000FFFF.
    return std::uint32_t(rgba[0]) << 24 | std::uint32_t(rgba[1]) << 16 | std::uint32_t(rgba[2]) << 8 | rgba[3];
  }
};

TEST_F(SpirVProgramTest, SpecializedModuleDrawsTheChosenColour) {
  SpirVModule module;
  module.set_source(choice_source);
  ASSERT_TRUE(module.is_specializable());
  struct Case {
    int use_red;
    std::uint32_t rgba;
  };
  // use_red 1 must draw red and 0 must draw blue.
  for (Case c : {Case{1, 0xFF0000FF}, Case{0, 0x0000FFFF}}) {
    Program program(module, {{"use_red", c.use_red}});
    EXPECT_TRUE(program.is_linked());
    // The module is specializable, so each program is built from a specialized copy that it
    // exposes.
    ASSERT_NE(program.get_specialized_module(), nullptr);
    EXPECT_EQ(draw_pixel(program), c.rgba) << c.use_red;
  }
  // Without values the constant's own value, true, holds.
  Program program(module, {});
  EXPECT_EQ(draw_pixel(program), 0xFF0000FFU);
}

// glslangValidator and spirv-link made the module (tests/fixtures/spirv/shaded.link): its
// integer constant guards no block, so the value reaches the driver's specialisation.
TEST_F(SpirVProgramTest, ValueSpecializedByTheDriverDecidesTheColour) {
  // The module's constant guards no block, so is_specializable is false and the values go to the
  // driver.
  auto module = QelTest::load_fixture("shaded");
  ASSERT_EQ(module->get_entry_points().size(), 2U);
  ASSERT_FALSE(module->is_specializable());
  struct Case {
    std::map<std::string, int> values;
    std::uint32_t rgba;
  };
  // No values keep red and red = 0 gives blue. A name the module does not declare leaves red, so
  // it is ignored rather than refused.
  for (const Case &c : {Case{{}, 0xFF0000FF}, Case{{{"red", 0}}, 0x0000FFFF}, Case{{{"unknown", 0}}, 0xFF0000FF}}) {
    Program program(*module, c.values);
    EXPECT_TRUE(program.is_linked());
    EXPECT_EQ(draw_pixel(program), c.rgba) << c.values.size();
  }
}

// If each round read x before bump's write-back, acc would be 0 + 0 + 0 and red would be 0. Both
// the SPIR-V and the GLSL programs must give full red.
TEST_F(SpirVProgramTest, LoopReadsWhatACallWroteThroughAnInoutParameter) {
  SpirVModule spirv;
  spirv.set_source(inout_loop_source);
  GlslModule glsl;
  glsl.set_source(inout_loop_source);
  Program from_spirv(spirv, {});
  Program from_glsl(glsl, {});
  EXPECT_EQ(draw_pixel(from_spirv), 0xFF0000FFU);
  EXPECT_EQ(draw_pixel(from_glsl), 0xFF0000FFU);
}

// gl_InstanceID counts the draw's instances from zero, whatever the first one: for OpenGL
// the module reads InstanceId, for Vulkan InstanceIndex less BaseInstance, which the driver
// takes too.
TEST_F(SpirVProgramTest, InstanceNumberCountsFromTheDrawsFirstInstance) {
  // Base-instance draws need OpenGL 4.2, and the Vulkan-built module reads BaseInstance, which
  // needs GL_ARB_shader_draw_parameters.
  ASSERT_TRUE(is_version_at_least(Version(4, 2)));
  ASSERT_TRUE(is_supported("GL_ARB_shader_draw_parameters"));
  SpirVModule spirv;
  spirv.set_source(instance_source);
  SL::Compiler compiler(SL::Features::latest(VULKAN));
  compiler.set_source(instance_source, "instance.glsl");
  compiler.compile(SL::Compiler::SPIRV);
  // A second SPIR-V module, compiled with Vulkan features, where gl_InstanceID becomes
  // InstanceIndex less BaseInstance.
  SpirVModule vulkan(compiler.get_combined_spirv());
  GlslModule glsl;
  glsl.set_source(instance_source);
  for (const Module *module : std::initializer_list<const Module *>{&spirv, &vulkan, &glsl}) {
    Program program(*module, {});
    EXPECT_TRUE(program.is_linked());
    // Drawing with first instance 5 must still give red in all three programs, since their only
    // instance counts as 0.
    EXPECT_EQ(draw_pixel(program, 5), 0xFF0000FFU);
  }
}

TEST_F(SpirVProgramTest, TwoEntryPointsOfOneStageAreRefused) {
  auto module = QelTest::load_fixture("two_fragments");
  ASSERT_EQ(module->get_entry_points().size(), 2U);
  // Two fragment entry points in one program must throw invalid_operation naming
  // OpenGLProgram::add_stage.
  try {
    Program program(*module, {});
    ADD_FAILURE() << "no exception";
  } catch (const invalid_operation &e) {
    EXPECT_STREQ(e.what(), "OpenGLProgram::add_stage");
  }
}

TEST_F(SpirVProgramTest, ModuleWithoutGuardedBlocksIsUsedAsItIs) {
  SpirVModule module;
  module.set_source(blocks_source);
  ASSERT_FALSE(module.is_specializable());
  Program program(module, {});
  EXPECT_TRUE(program.is_linked());
  // With nothing to specialize, the program uses the module itself and holds no specialized copy.
  EXPECT_EQ(program.get_specialized_module(), nullptr);
}

// A named uniform block as either program reflects it. The defaulted == lets the two programs'
// lists be compared whole.
struct BlockView {
  std::string name;
  std::int32_t bind_point;
  std::vector<std::pair<std::string, std::int32_t>> uniforms;  // name, offset
  bool operator==(const BlockView &) const = default;
};

std::vector<BlockView> named_blocks(const Program &program) {
  std::vector<BlockView> views;
  for (const ProgramReflection::UniformBlockInfo &block : program.get_reflection().uniform_blocks) {
    // Blocks with a negative bind point are skipped; the default block has bind point -1, so only
    // named blocks remain.
    if (block.bind_point < 0)
      continue;
    BlockView &view = views.emplace_back(BlockView{block.name, block.bind_point, {}});
    for (const ProgramReflection::UniformInfo *u : block.uniforms)
      view.uniforms.emplace_back(u->name, u->location);
  }
  return views;
}

TEST_F(SpirVProgramTest, ReflectionMatchesTheGlslProgram) {
  SpirVModule spirv;
  spirv.set_source(blocks_source);
  GlslModule glsl;
  glsl.set_source(blocks_source);
  Program from_spirv(spirv, {});
  Program from_glsl(glsl, {});
  std::vector<BlockView> blocks = named_blocks(from_spirv);
  EXPECT_EQ(blocks, named_blocks(from_glsl));
  // Scene and Surface are the two named blocks. shadow_map sits in the default block, so it is
  // checked through its binding instead.
  EXPECT_EQ(blocks.size(), 2U);
  for (const char *name : {"Scene", "Surface"})
    EXPECT_EQ(from_spirv.get_uniform_block_binding(Tag(name)), from_glsl.get_uniform_block_binding(Tag(name))) << name;
  EXPECT_EQ(from_spirv.get_uniform_binding(Tag("shadow_map")), 4);
  EXPECT_EQ(from_glsl.get_uniform_binding(Tag("shadow_map")), 4);
  // The attribute's location must agree with the driver's reflection of the GLSL build.
  EXPECT_EQ(from_spirv.get_attribute_location("position"), from_glsl.get_attribute_location("position"));
  EXPECT_EQ(from_spirv.get_attribute_info("position").type, FLOAT_VEC3);
}

TEST_F(SpirVProgramTest, DefaultBlockWhoseSamplerHasNoLocationHasNoData) {
  auto module = QelTest::load_fixture("normal_map");
  // use_normal_map is set to 1, so the sampling block, and with it the sampler, stays.
  Program program(*module, {{"use_normal_map", 1}});
  EXPECT_TRUE(program.is_linked());
  const auto &blocks = program.get_reflection().uniform_blocks;
  // The default block is the one with bind point -1.
  auto found = std::find_if(blocks.begin(), blocks.end(), [](const auto &b) { return b.bind_point == -1; });
  ASSERT_NE(found, blocks.end());
  ASSERT_EQ(found->uniforms.size(), 1U);
  EXPECT_EQ(found->uniforms[0]->name, "normal_map");
  EXPECT_EQ(found->uniforms[0]->location, -1);
  EXPECT_EQ(found->uniforms[0]->binding, 0);
  // A uniform without a location takes no room and gets no upload.
  EXPECT_EQ(found->data_size, 0U);
  // No uniform upload is queued; the sampler's binding, 0, comes from the module.
  EXPECT_TRUE(program.get_uniform_calls().empty());
  EXPECT_TRUE(program.uses_binding(0x1000000));
}

}  // namespace

}  // namespace spirv_program_test
}  // namespace
