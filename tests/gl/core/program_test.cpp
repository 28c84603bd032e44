// Programs built from modules in the driver: their reflection against GL's own answers,
// the default block's upload and the errors of the GLSL path.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/backends/opengl/extensions.h"
#include "gl/core/device.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/except.h"
#include "tests/gl/support/gl_paths.h"
#include "tests/gl/support/module_program.h"
#include "tests/gl/support/raw_draw.h"

namespace {
namespace program_test {

using namespace Qel::GL;

namespace {

// A named block with a vector, a matrix and an array sits beside loose uniforms of vector, array,
// non-square matrix and sampler type. Every one of them is read by a stage, so the driver keeps
// all of them active.
const char *const reflected_source =
    "#version 330\n"
    "uniform Colors { vec4 tint; mat3 basis; float weights[4]; };\n"
    "uniform vec3 offset_color;\n"
    "uniform float factors[6];\n"
    "uniform mat2x3 shear;\n"
    "uniform sampler2D tex;\n"
    "#pragma QEL stage(vertex)\n"
    "in vec4 position;\n"
    "in vec2 uv;\n"
    "out vec2 v_uv;\n"
    "void main() { v_uv = uv + shear[1].xy; gl_Position = position * factors[gl_VertexID % 6]; }\n"
    "#pragma QEL stage(fragment)\n"
    "in vec2 v_uv;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  color = tint * basis[1].y * weights[gl_PrimitiveID % 4] + vec4(offset_color, 1.0) + texture(tex, v_uv);\n"
    "}\n";

// The module is returned on the heap so callers can pass *make_module(...) inline.
std::unique_ptr<GlslModule> make_module(const std::string &source) {
  auto module = std::make_unique<GlslModule>();
  module->set_source(source);
  return module;
}

// What GL itself says of one uniform, through the program-interface queries.
struct GLUniform {
  // The seven fields follow the order of the properties array in query_gl_uniform, because the
  // query writes its seven answers one after another, starting at type.
  GLint type, location, array_size, offset, array_stride, matrix_stride, block_index;
};

GLUniform query_gl_uniform(GLuint program, const std::string &name) {
  // GL may list an array under its first element's name, so a plain name that finds nothing is
  // tried again with [0] appended.
  GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, name.c_str());
  if (index == GL_INVALID_INDEX)
    index = glGetProgramResourceIndex(program, GL_UNIFORM, (name + "[0]").c_str());
  EXPECT_NE(index, GL_INVALID_INDEX) << name;
  const GLenum properties[] = {GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE, GL_OFFSET, GL_ARRAY_STRIDE, GL_MATRIX_STRIDE,
                               GL_BLOCK_INDEX};
  GLUniform u{};
  glGetProgramResourceiv(program, GL_UNIFORM, index, 7, properties, 7, nullptr, &u.type);
  return u;
}

std::vector<std::string> gl_names(GLuint program, GLenum interface) {
  GLint count = 0;
  glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
  std::vector<std::string> names;
  for (GLint i = 0; i < count; ++i) {
    // A name longer than 127 characters would be cut short by this buffer.
    char name[128] = {};
    glGetProgramResourceName(program, interface, static_cast<GLuint>(i), sizeof(name), nullptr, name);
    names.emplace_back(name);
  }
  return names;
}

// Drawing fixture: the driver keeps allocations the leak checker would blame on us.
class ProgramTest: public QelTest::DrawTest { };

TEST_F(ProgramTest, ReflectionOfALinkedProgramEqualsTheDriversAnswers) {
  Program program(*make_module(reflected_source), {});
  const ProgramReflection &refl = program.get_reflection();
  ASSERT_TRUE(program.is_linked());

  // The types GL names, as the hand-written table of data-type codes gives them.
  const std::map<GLint, DataType> types = {
      {GL_FLOAT_VEC4, FLOAT_VEC4}, {GL_FLOAT_MAT3, FLOAT_MAT3}, {GL_FLOAT, FLOAT}, {GL_FLOAT_VEC3, FLOAT_VEC3},
      {GL_FLOAT_MAT2x3, FLOAT_MAT2x3}, {GL_SAMPLER_2D, static_cast<DataType>(0x120304)},
      {GL_FLOAT_VEC2, FLOAT_VEC2}};

  // GL lists arrays as name[0]. Stripping that suffix gives the base names the reflection uses,
  // and both lists are sorted so that only their contents are compared.
  std::vector<std::string> expected_names;
  for (std::string name : gl_names(program.get_id(), GL_UNIFORM)) {
    if (name.ends_with("[0]"))
      name.resize(name.size() - 3);
    expected_names.push_back(name);
  }
  std::vector<std::string> names;
  for (const ProgramReflection::UniformInfo &u : refl.uniforms)
    names.push_back(u.name);
  std::sort(names.begin(), names.end());
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(names, expected_names);
  EXPECT_EQ(names, (std::vector<std::string>{"basis", "factors", "offset_color", "shear", "tex", "tint", "weights"}));

  for (const ProgramReflection::UniformInfo &u : refl.uniforms) {
    SCOPED_TRACE(u.name);
    // Built-in gl_ names must not appear in the reflection.
    EXPECT_FALSE(u.name.starts_with("gl_"));
    EXPECT_EQ(u.tag, Tag(u.name));
    GLUniform gl = query_gl_uniform(program.get_id(), u.name);
    ASSERT_TRUE(types.contains(gl.type));
    EXPECT_EQ(u.type, types.at(gl.type));
    EXPECT_EQ(u.array_size, static_cast<std::uint32_t>(gl.array_size));
    ASSERT_NE(u.block, nullptr);
    // GL gives block index -1 for a loose uniform, whose location must match GL's. A block
    // member's location holds its byte offset instead.
    if (gl.block_index < 0) {
      EXPECT_EQ(u.block->bind_point, -1);
      EXPECT_EQ(u.location, gl.location);
    } else {
      EXPECT_EQ(u.block->name, "Colors");
      EXPECT_EQ(u.location, gl.offset);
      // GL answers an array stride of 0 for a non-array member, so only arrays are compared.
      if (u.array_size > 1) {
        EXPECT_EQ(u.array_stride, static_cast<std::uint32_t>(gl.array_stride));
      }
      if (u.type & 0xC000) {
        EXPECT_EQ(u.matrix_stride, static_cast<std::uint32_t>(gl.matrix_stride));
      }
    }
  }

  // GL reports no strides for loose uniforms, so these values come from the reflection alone: 4
  // bytes between floats, and 12 bytes, one vec3 column, between shear's columns.
  const ProgramReflection::UniformInfo &factors = program.get_uniform_info(Tag("factors"));
  EXPECT_EQ(factors.array_size, 6u);
  EXPECT_EQ(factors.array_stride, 4u);
  EXPECT_EQ(program.get_uniform_info(Tag("shear")).matrix_stride, 12u);

  // Blocks sorted by tag: the default block (tag 0) first, then "Colors".
  ASSERT_EQ(refl.uniform_blocks.size(), 2u);
  EXPECT_EQ(refl.uniform_blocks[0].name, "");
  EXPECT_EQ(refl.uniform_blocks[0].bind_point, -1);
  const ProgramReflection::UniformBlockInfo &colors = refl.uniform_blocks[1];
  EXPECT_EQ(colors.name, "Colors");
  // The block's size and binding are checked against GL's answers.
  GLuint block_index = glGetProgramResourceIndex(program.get_id(), GL_UNIFORM_BLOCK, "Colors");
  const GLenum block_properties[] = {GL_BUFFER_DATA_SIZE, GL_BUFFER_BINDING};
  GLint block_values[2] = {};
  glGetProgramResourceiv(program.get_id(), GL_UNIFORM_BLOCK, block_index, 2, block_properties, 2, nullptr,
                         block_values);
  EXPECT_EQ(colors.data_size, static_cast<std::uint32_t>(block_values[0]));
  EXPECT_EQ(colors.bind_point, block_values[1]);
  ASSERT_EQ(colors.uniforms.size(), 3u);
  // The members must come in strictly increasing offset.
  for (std::size_t i = 1; i < colors.uniforms.size(); ++i)
    EXPECT_LT(colors.uniforms[i - 1]->location, colors.uniforms[i]->location);
  // A block member has no location of its own.
  EXPECT_EQ(program.get_uniform_location(Tag("tint")), -1);

  // The sampler keeps its unit and gets no upload call.
  const ProgramReflection::UniformInfo &tex = program.get_uniform_info(Tag("tex"));
  GLint unit = -1;
  // GL's value for a sampler uniform is its texture unit.
  glGetUniformiv(program.get_id(), tex.location, &unit);
  EXPECT_EQ(tex.binding, unit);
  // Only offset_color, factors and shear get upload calls; the sampler keeps its unit, and the
  // block members travel with the block.
  for (const OpenGLProgram::UniformCall &call : program.get_uniform_calls())
    EXPECT_NE(static_cast<GLint>(call.location), tex.location);
  EXPECT_EQ(program.get_uniform_calls().size(), 3u);  // offset_color, factors, shear

  std::vector<std::string> attribute_names;
  // Each attribute's location must match GL's program input location, and the names come as
  // position, then uv.
  for (const ProgramReflection::AttributeInfo &a : refl.attributes) {
    attribute_names.push_back(a.name);
    EXPECT_EQ(a.location, glGetProgramResourceLocation(program.get_id(), GL_PROGRAM_INPUT, a.name.c_str()));
  }
  EXPECT_EQ(attribute_names, (std::vector<std::string>{"position", "uv"}));
  EXPECT_EQ(refl.attributes[0].type, FLOAT_VEC4);
  EXPECT_EQ(refl.attributes[1].type, FLOAT_VEC2);
}

TEST_F(ProgramTest, WithoutNamedBlocksOnlyTheDefaultBlockExists) {
  // With one loose uniform and no named block, only the default block exists, and used_bindings
  // holds just its -1.
  Program program(*make_module("#version 330\nuniform vec4 tint;\n#pragma QEL stage(vertex)\nvoid main() { gl_Position = tint; }\n"
                              "#pragma QEL stage(fragment)\nout vec4 color;\nvoid main() { color = tint; }\n"),
                  {});
  const ProgramReflection &refl = program.get_reflection();
  ASSERT_EQ(refl.uniform_blocks.size(), 1u);
  EXPECT_EQ(refl.uniform_blocks[0].name, "");
  EXPECT_EQ(refl.uniform_blocks[0].bind_point, -1);
  EXPECT_EQ(refl.used_bindings, (std::vector<std::int32_t>{-1}));
}

TEST_F(ProgramTest, TheDefaultBlockUploadsAVec3FromItsLocationTimesSixteen) {
  Program program(*make_module(
      "#version 430\n"
      "#pragma QEL stage(vertex)\n"
      "void main() {\n"
      "  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);\n"
      "}\n"
      "#pragma QEL stage(fragment)\n"
      "layout(location = 2) uniform vec3 base;\n"
      "layout(location = 5) uniform vec4 extra[3];\n"
      "out vec4 color;\n"
      "void main() { color = vec4(base, 1.0) + extra[gl_PrimitiveID % 3]; }\n"),
      {});
  const ProgramReflection &refl = program.get_reflection();
  ASSERT_EQ(refl.uniform_blocks.size(), 1u);
  // base, at location 2, starts at byte 2*16 = 32, and extra, at location 5, spans three 16-byte
  // slots, so the block ends at 16*5 + 16*3 = 128 bytes.
  EXPECT_EQ(refl.uniform_blocks[0].data_size, 16u * 5 + 16u * 3);

  // 32 floats fill those 128 bytes exactly. extra stays zero, so the colour is base with an alpha
  // of 1.
  std::array<float, 32> data{};
  data[8] = 0.25f;  // bytes 32 to 43
  data[9] = 0.5f;
  data[10] = 0.75f;
  ASSERT_TRUE(ARB_vertex_array_object);  // the test fills its entry points
  GLuint vertex_array = 0;
  glGenVertexArrays(1, &vertex_array);
  glBindVertexArray(vertex_array);
  glUseProgram(program.get_id());
  program.upload_uniforms(data.data());
  glViewport(0, 0, 64, 64);
  // The three vertices reach 3 in x and y, so the triangle covers the whole 64 by 64 viewport,
  // including the pixel read at 32, 32.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::array<unsigned char, 4> pixel{};
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  glUseProgram(0);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vertex_array);
  // The program was bound and unbound directly through GL, so the device's last_pipeline record is
  // cleared.
  Device::get_current().last_pipeline = nullptr;
  // The values 0.25, 0.5 and 0.75 scale to about 64, 128 and 191 in 8-bit channels, within one
  // step of rounding.
  EXPECT_NEAR(pixel[0], 64, 1);
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_NEAR(pixel[2], 191, 1);
}

TEST_F(ProgramTest, ADriverCompileErrorThrowsWithTheDriversLines) {
  // The language compares vectors with "<"; GLSL wants lessThan.
  std::unique_ptr<GlslModule> module = make_module(
      "#version 330\n#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(1.0); }\n"
      "#pragma QEL stage(fragment)\nuniform vec2 a;\nout vec4 color;\n"
      "void main() { color = vec4(a < vec2(0.5) ? 1.0 : 0.0); }\n");
  // The driver reports the failed compile as a GL error too: not this test's fault.
  glDisable(GL_DEBUG_OUTPUT);
  try {
    Program program(*module, {});
    ADD_FAILURE() << "no compile_error";
  } catch (const compile_error &e) {
    // Mesa's "S:L(C): error:" lines match neither driver form and stay as they are.
    EXPECT_NE(std::string(e.what()).find("0:"), std::string::npos) << e.what();
    // The message must keep a driver-style "0:" line reference and an "error:" marker.
    EXPECT_NE(std::string(e.what()).find("error:"), std::string::npos) << e.what();
  }
  // Debug output is switched back on for the tests that follow.
  glEnable(GL_DEBUG_OUTPUT);
}

TEST_F(ProgramTest, AModuleOfOnlySharedDeclarationsHasNoStage) {
  try {
    Program program(*make_module("uniform float unused;\n"), {});
    ADD_FAILURE() << "no exception";
  } catch (const std::exception &e) {
    EXPECT_STREQ(e.what(), "OpenGLProgram::add_glsl_stages");
  }
}

// With uniform buffers off, the members of named blocks stay in the default block without
// a location: they take no room there and get no upload call.
TEST_F(ProgramTest, UniformsWithoutLocationsLeaveTheDefaultBlockEmpty) {
  // The body runs only inside the rerun that ProgramPaths starts, where uniform buffers are
  // switched off.
  if (!QelTest::is_rerun())
    GTEST_SKIP() << "runs in ProgramPaths";
  // This confirms that the rerun really hid the extension.
  ASSERT_FALSE(ARB_uniform_buffer_object);
  auto program = QelTest::program_from(
      "#version 330\n"
      "uniform Shade { vec4 tint; vec4 scale; };\n"
      "#pragma QEL stage(vertex)\n"
      "void main() { gl_Position = scale; }\n"
      "#pragma QEL stage(fragment)\n"
      "out vec4 color;\n"
      "void main() { color = tint; }\n");
  // Both block members fall back into the default block.
  const ProgramReflection::UniformBlockInfo &defaults = QelTest::default_block_of(*program);
  ASSERT_EQ(defaults.uniforms.size(), 2u);
  for (const ProgramReflection::UniformInfo *u : defaults.uniforms)
    EXPECT_EQ(u->location, -1) << u->name;
  EXPECT_EQ(defaults.data_size, 0u);
  EXPECT_TRUE(program->get_uniform_calls().empty());
}

TEST(ProgramPaths, WithoutUniformBuffers) {
  // Reruns that single test under the path no-uniform-buffers, which hides
  // GL_ARB_uniform_buffer_object.
  QelTest::rerun_tests("ProgramTest.UniformsWithoutLocationsLeaveTheDefaultBlockEmpty",
                       QelTest::GLPath{"no-uniform-buffers", "GL_ARB_uniform_buffer_object"});
}

TEST_F(ProgramTest, AddingStagesTwiceIsRefused) {
  std::unique_ptr<GlslModule> module = make_module("#pragma QEL stage(vertex)\nvoid main() { gl_Position = vec4(1.0); }\n");
  Program program(*module, {});
  // The constructor has already added the module's stages, so a second add_stages throws
  // invalid_operation.
  EXPECT_THROW(program.add_stages(*module, {}), invalid_operation);
}

}  // namespace

namespace {

// GL names integer sampler types (GL_INT_SAMPLER_2D, GL_UNSIGNED_INT_SAMPLER_3D) that
// have no data-type code: the reflection refuses the program.
TEST_F(ProgramTest, AnIntegerSamplerUniformHasNoDataType) {
  // Each declaration is paired with an expression that reads it, so the sampler stays active and
  // reaches the reflection.
  const char *const uniforms[][2] = {
    {"uniform isampler2D counts;\n", "vec4(texelFetch(counts, ivec2(0), 0))"},
    {"uniform usampler3D counts;\n", "vec4(texture(counts, vec3(0.5)))"},
  };
  for (const auto &[uniform, colour] : uniforms) {
    try {
      Program program(*make_module(std::string("#version 330\n") + uniform +
                                   "#pragma QEL stage(vertex)\n"
                                   "void main() { gl_Position = vec4(1.0); }\n"
                                   "#pragma QEL stage(fragment)\n"
                                   "out vec4 color;\n"
                                   "void main() { color = " + colour + "; }\n"),
                      {});
      ADD_FAILURE() << "no exception for " << uniform;
    } catch (const std::invalid_argument &e) {
      // The conversion from GL type rejects these samplers with invalid_argument naming
      // from_gl_type.
      EXPECT_STREQ(e.what(), "from_gl_type") << uniform;
    }
  }
}

}  // namespace

}  // namespace program_test
}  // namespace
