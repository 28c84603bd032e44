// The formulas of the material and lighting modules, drawn: each scene's values, textures
// and expected pixels come from material_module_reference.py, which computes them from
// the formulas in float32; a full-screen triangle renders into an 8 x 8 float target and
// every pixel must match within 1e-3. Blocks are fed by member name with bare GL calls;
// the triangle's texture coordinates are (p + 1) / 2 at the pixel centre p.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gl/backends/opengl/extensions.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/project_paths.h"
#include "tests/support/subprocess.h"

namespace {
namespace material_module_pixels_test {

using namespace Qel::GL;

namespace {

// The side of the square target: 8 x 8 pixels of four floats give the 256 expected values.
constexpr unsigned size = 8;

struct Scene {
  // One line of the reference output: a kind, a name for every kind except expect, and its
  // numbers.
  struct Value {
    std::string kind;
    std::string name;
    std::vector<float> values;
  };
  std::vector<Value> values;
  std::vector<float> expected;
};

// Runs the reference script with args and parses its standard output line by line. Lines of kind
// expect add their numbers to the expected pixels in order; every other line becomes a value,
// applied later in the same order. A nonzero exit is recorded as a failure, but parsing goes on.
Scene reference(const std::vector<std::string> &args) {
  QelTest::ProgramRun run;
  run.program = "/usr/bin/python3";
  run.args = {"python3", QelTest::source_dir() + "/tests/gl/materials/material_module_reference.py"};
  run.args.insert(run.args.end(), args.begin(), args.end());
  const QelTest::ProgramResult result = QelTest::run_program(run);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  Scene scene;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Scene::Value value;
    words >> value.kind;
    if (value.kind != "expect")
      words >> value.name;
    // Numbers are read until the first word that is not a float.
    for (float v; words >> v;)
      value.values.push_back(v);
    if (value.kind == "expect")
      scene.expected.insert(scene.expected.end(), value.values.begin(), value.values.end());
    else
      scene.values.push_back(value);
  }
  EXPECT_EQ(scene.expected.size(), size * size * 4) << result.out;
  return scene;
}

// Specialisation values are fixed at link time, so two sets of values need two programs.
std::unique_ptr<Program> program_of(const std::string &source, const Program::SpecializationValues &values = {}) {
  GlslModule module;
  module.set_source(source);
  return std::make_unique<Program>(module, values);
}

// GL objects of one draw, deleted with it.
class Draw {
public:
  // The viewport and clear colour are saved before run changes them, so the destructor can put
  // them back.
  explicit Draw(const Program &program): program(program.get_id()) {
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
  }
  // Undoes run in reverse: it disables each enabled capability, unbinds each texture from the unit
  // and target it used, and clears each block binding before the deletes. Generic attributes 2,
  // 13, 14 and 15 go back to (0, 0, 0, 1), the default current value, because values set with
  // glVertexAttrib4f outlive the draw.
  ~Draw() {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    for (GLenum capability : capabilities)
      glDisable(capability);
    glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (unsigned unit = 0; unit < textures.size(); ++unit) {
      glActiveTexture(GL_TEXTURE0 + units[unit]);
      glBindTexture(targets[unit], 0);
    }
    glActiveTexture(GL_TEXTURE0);
    for (GLuint binding : bindings)
      glBindBufferBase(GL_UNIFORM_BUFFER, binding, 0);
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteBuffers(1, &vertices);
    glDeleteVertexArrays(1, &vertex_array);
    for (GLuint location : {2, 13, 14, 15})
      glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  Draw(const Draw &) = delete;
  Draw &operator=(const Draw &) = delete;

  // The program is made current first, because set_uniform's glUniform calls act on the current
  // program. Blocks are uploaded only after every line is applied, since one block's members
  // arrive on separate lines. Clearing the target to -1 means a pixel the draw never writes reads
  // -1.
  std::vector<float> run(const Scene &scene) {
    for (const Extension *needed :
         {&ARB_vertex_array_object, &ARB_vertex_buffer_object, &ARB_vertex_shader, &ARB_shader_objects,
          &ARB_uniform_buffer_object, &ARB_program_interface_query, &ARB_texture_storage, &EXT_framebuffer_object})
      needed->require();
    glUseProgram(program);
    for (const Scene::Value &value : scene.values)
      set(value);
    for (auto &[index, data] : blocks)
      bind_block(index, data);

    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, size, size);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, size, size);
    glClearColor(-1, -1, -1, -1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Positions, then texture coordinates (p + 1) / 2.
    const float corners[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1, 0, 0, 0, 1, 2, 0, 0, 1, 0, 2, 0, 1};
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    // Attribute 0 takes the positions from offset 0; attribute 6 takes the second twelve floats.
    // The corner (3, -1) gets (2, 0), which is ((3 + 1) / 2, (-1 + 1) / 2).
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void *>(12 * sizeof(float)));
    glEnableVertexAttribArray(6);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    std::vector<float> pixels(size * size * 4);
    // Rows come back bottom first, so pixel i / 4 is y x 8 + x, counted from the bottom left.
    glReadPixels(0, 0, size, size, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
  }

private:
  // The name of an attrib line is an attribute location number, and that of an enable line is a
  // numeric GL enum. An iblock line writes its numbers as 32-bit integers.
  void set(const Scene::Value &value) {
    const std::vector<float> &v = value.values;
    if (value.kind == "uniform")
      set_uniform(value.name, v);
    else if (value.kind == "block" || value.kind == "iblock")
      set_member(value.name, v, value.kind == "iblock");
    else if (value.kind == "attrib")
      glVertexAttrib4f(static_cast<GLuint>(std::stoi(value.name)), v[0], v[1], v[2], v[3]);
    else if (value.kind == "texture")
      add_texture(value.name, GL_TEXTURE_2D, v);
    else if (value.kind == "cube")
      add_texture(value.name, GL_TEXTURE_CUBE_MAP, v);
    else if (value.kind == "depth")
      add_texture(value.name, GL_TEXTURE_2D, v, true);
    else if (value.kind == "enable") {
      // Recorded so the destructor disables it again.
      capabilities.push_back(static_cast<GLenum>(std::stoul(value.name)));
      glEnable(capabilities.back());
    }
    else
      ADD_FAILURE() << "unknown line " << value.kind;
  }

  // Only int, mat3 and mat4 uniforms are handled. Matrices are uploaded untransposed, so the
  // numbers must be in column order. A uniform the program lacks is skipped.
  void set_uniform(const std::string &name, const std::vector<float> &v) {
    const GLint location = glGetUniformLocation(program, name.c_str());
    if (location < 0)
      return;
    GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, name.c_str());
    const GLenum property = GL_TYPE;
    GLint type = 0;
    glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &type);
    if (type == GL_INT)
      glUniform1i(location, static_cast<GLint>(v[0]));
    else if (type == GL_FLOAT_MAT4)
      glUniformMatrix4fv(location, 1, GL_FALSE, v.data());
    else if (type == GL_FLOAT_MAT3)
      glUniformMatrix3fv(location, 1, GL_FALSE, v.data());
    else
      ADD_FAILURE() << name << " of type " << type;
  }

  // Members the compiler dropped are skipped.
  void set_member(const std::string &name, const std::vector<float> &v, bool integer) {
    // The values go 4 bytes apart from the member's offset, so four floats for a member at offset
    // 16 fill bytes 16 to 31.
    const GLuint member = glGetProgramResourceIndex(program, GL_UNIFORM, name.c_str());
    if (member == GL_INVALID_INDEX)
      return;
    const GLenum properties[] = {GL_BLOCK_INDEX, GL_OFFSET};
    GLint found[2] = {};
    glGetProgramResourceiv(program, GL_UNIFORM, member, 2, properties, 2, nullptr, found);
    // A block index of -1 marks a uniform of the default block, which this path cannot fill.
    if (found[0] < 0) {
      ADD_FAILURE() << name << " is in no block";
      return;
    }
    std::vector<unsigned char> &data = block_data(static_cast<GLuint>(found[0]));
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (integer) {
        const auto n = static_cast<std::int32_t>(v[i]);
        std::memcpy(data.data() + found[1] + 4 * i, &n, 4);
      } else
        std::memcpy(data.data() + found[1] + 4 * i, &v[i], 4);
    }
  }

  // A block's copy is sized on its first member, so blocks holds one zeroed image per block that
  // is actually used.
  std::vector<unsigned char> &block_data(GLuint index) {
    std::vector<unsigned char> &data = blocks[index];
    if (data.empty()) {
      GLint bytes = 0;
      glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &bytes);
      data.assign(static_cast<std::size_t>(bytes), 0);
    }
    return data;
  }

  // Uses the binding the program assigned to the block, and records it and the buffer for the
  // destructor.
  void bind_block(GLuint index, const std::vector<unsigned char> &data) {
    GLint binding = 0;
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_BINDING, &binding);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), buffer);
    buffers.push_back(buffer);
    bindings.push_back(static_cast<GLuint>(binding));
  }

  // On the sampler's unit; skipped when the program does not use it.
  void add_texture(const std::string &name, GLenum type, const std::vector<float> &v, bool depth = false) {
    const GLint location = glGetUniformLocation(program, name.c_str());
    if (location < 0)
      return;
    GLint unit = 0;
    glGetUniformiv(program, location, &unit);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLuint>(unit));
    glBindTexture(type, texture);
    glTexParameteri(type, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(type, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Nearest filtering and a top level of 0 make the single level complete without mipmaps.
    glTexParameteri(type, GL_TEXTURE_MAX_LEVEL, 0);
    if (type == GL_TEXTURE_2D) {
      glTexParameteri(type, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(type, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      const auto width = static_cast<GLsizei>(v[0]), height = static_cast<GLsizei>(v[1]);
      if (depth) {
        glTexParameteri(type, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(type, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexImage2D(type, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, v.data() + 2);
      } else
        glTexImage2D(type, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, v.data() + 2);
    } else
      for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB32F, 1, 1, 0, GL_RGB, GL_FLOAT,
                     v.data() + 3 * face);
    // Unit 0 is made active again, so later texture calls land where the destructor expects.
    glActiveTexture(GL_TEXTURE0);
    textures.push_back(texture);
    targets.push_back(type);
    units.push_back(static_cast<GLuint>(unit));
  }

  GLuint program;
  // What the draw changes of the state its neighbours share.
  GLint viewport[4] = {};
  GLfloat clear_color[4] = {};
  // Block index mapped to its CPU image; filled by set_member, uploaded by bind_block.
  std::map<GLuint, std::vector<unsigned char>> blocks;
  std::vector<GLuint> buffers;
  std::vector<GLuint> bindings;
  // textures, targets and units are parallel: entry n of each describes one texture.
  std::vector<GLuint> textures;
  std::vector<GLenum> targets;
  std::vector<GLuint> units;
  std::vector<GLenum> capabilities;
  GLuint target = 0;
  GLuint framebuffer = 0;
  GLuint vertices = 0;
  GLuint vertex_array = 0;
};

class MaterialModulePixels: public QelTest::GLTest {
protected:
  // The comparison is written as not-less-or-equal, so a NaN pixel counts as wrong. After 8 wrong
  // channels, reporting stops.
  void expect_scene(const Program &program, const std::vector<std::string> &args) {
    SCOPED_TRACE(testing::PrintToString(args));
    ASSERT_TRUE(program.is_linked());
    const Scene scene = reference(args);
    Draw draw(program);
    const std::vector<float> pixels = draw.run(scene);
    ASSERT_EQ(pixels.size(), scene.expected.size());
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size() && wrong < 8; ++i)
      if (!(std::abs(pixels[i] - scene.expected[i]) <= 1e-3f)) {
        ++wrong;
        ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": " << pixels[i] << ", expected "
                      << scene.expected[i];
      }
  }
};

// The light's direction (part 0) or colour (part 1) at world (2 x, 2 y, 0.5).
const char *const incoming_module =
    "import lighting;\n"
    "uniform int light_index;\n"
    "uniform int part;\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location=0) in vec4 vertex;\n"
    "void main()\n"
    "{\n"
    "  gl_Position = vertex;\n"
    "  out vec3 world_pos = vec3(vertex.xy*2.0, 0.5);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location=0) out vec4 frag_color;\n"
    "void main()\n"
    "{\n"
    "  IncomingLight light = get_incoming_light(light_index, world_pos);\n"
    "  frag_color = vec4(part==1 ? light.color : light.direction, 1.0);\n"
    "}\n";

// The shadow factor of a light at world (2 x, 2 y, 0.5).
const char *const shadow_module =
    "import shadow;\n"
    "uniform int shadow_index;\n"
    "#pragma QEL stage(vertex)\n"
    "layout(location=0) in vec4 vertex;\n"
    "void main()\n"
    "{\n"
    "  gl_Position = vertex;\n"
    "  out vec3 world_pos = vec3(vertex.xy*2.0, 0.5);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "layout(location=0) out vec4 frag_color;\n"
    "void main()\n"
    "{\n"
    "  frag_color = vec4(get_shadow_factor(shadow_index, vec4(world_pos, 1.0)), 0.0, 0.0, 1.0);\n"
    "}\n";

// The Cook-Torrance terms at a normal, metalness and roughness that vary over the pixels;
// the light loop of the module reads the common vertex stage's outputs.
std::string cooktorrance_module(const std::string &term) {
  // p is the clip position, so at pixel centres it runs from -0.875 to 0.875. At the bottom-left
  // pixel, metalness is (-0.875 + 1) x 0.5 = 0.0625 and roughness is 0.125 x 0.45 + 0.05 =
  // 0.10625.
  return "import common;\n"
         "import cooktorrance;\n"
         "#pragma QEL stage(vertex)\n"
         "void custom_transform() override\n"
         "{\n"
         "  out vec2 p = vertex.xy;\n"
         "}\n"
         "#pragma QEL stage(fragment)\n"
         "void main()\n"
         "{\n"
         "  vec3 normal = normalize(vec3(0.6*p.x, 0.6*p.y, 1.0));\n"
         "  vec3 look = normalize(vec3(0.3, -0.2, -1.0));\n"
         "  vec3 light = normalize(vec3(-0.4, 0.5, 0.8));\n"
         "  vec3 base = vec3(0.9, 0.5, 0.2);\n"
         "  float metalness = (p.x+1.0)*0.5;\n"
         "  float roughness = (p.y+1.0)*0.45+0.05;\n"
         "  frag_color = vec4(" +
         term + ", 1.0);\n}\n";
}

// A fourth position component of 0 makes the stored vector the direction, whose length
// still enters the attenuation; of 1, the light lies at that point.
TEST_F(MaterialModulePixels, IncomingLightOfADirectionAndOfAPoint) {
  // One program serves four scenes. The arguments only choose which reference scene is computed;
  // the uniforms the shader reads come from the scene's lines.
  const std::unique_ptr<Program> program = program_of(incoming_module);
  for (const char *light : {"0", "2"})
    for (const char *part : {"direction", "color"})
      expect_scene(*program, {"incoming", light, part});
}

// Type 1 through one matrix, type 2 through the view of the largest w, another type not
// at all; a coordinate outside the unit square leaves the light unshadowed.
TEST_F(MaterialModulePixels, ShadowFactorsOfEachType) {
  // The shadow code is specialised in, and all three shadow scenes use the same program.
  const std::unique_ptr<Program> program = program_of(shadow_module, {{"use_shadow_map", 1}});
  for (const char *shadow : {"0", "1", "2"})
    expect_scene(*program, {"shadow", shadow});
}

TEST_F(MaterialModulePixels, AlphaCutoffDiscardsBelowAndSmoothsOverTheFeather) {
  // The temporary program lives until the end of the full expression, so it outlasts the draw
  // inside expect_scene.
  expect_scene(*program_of("import unlit;\n", {{"use_texture", 1}, {"use_alpha_cutoff", 1}}), {"alpha_cutoff"});
}

TEST_F(MaterialModulePixels, InstancesTakeTheirWorldMatrixByRows) {
  expect_scene(*program_of("import unlit;\n", {{"use_fog", 1}, {"use_instancing", 1}}), {"instancing"});
}

// Only the part of the picture inside the face's wedge stays.
TEST_F(MaterialModulePixels, TheTetrahedralOccluderClipsToTheTwoPlanes) {
  expect_scene(*program_of("import occluder_thsm;\n", {{"use_alpha_cutoff", 1}}), {"thsm_clip"});
}

// All constants false: ambient times diffuse plus the diffuse term of every light whose
// type is not 0; specular, emission and reflection stay out.
TEST_F(MaterialModulePixels, PhongWithoutFeaturesIsAmbientAndDiffuse) {
  expect_scene(*program_of("import phong;\n"), {"phong"});
}

TEST_F(MaterialModulePixels, AnOverriddenDiffuseColourChangesPhong) {
  // Overriding get_diffuse_color replaces the colour phong reads, and the reference scene expects
  // that fixed colour.
  expect_scene(*program_of("import phong;\n"
                           "#pragma QEL stage(fragment)\n"
                           "vec4 get_diffuse_color() override\n"
                           "{\n"
                           "  return vec4(0.1, 0.9, 0.5, 0.7);\n"
                           "}\n"),
               {"phong_override"});
}

// The eye's z runs from -1.69 to -4.31 over the pixels: the further, the more fog.
TEST_F(MaterialModulePixels, UnlitFogMixesTowardsTheFogColourWithDistance) {
  expect_scene(*program_of("import unlit;\n", {{"use_fog", 1}}), {"unlit_fog"});
}

TEST_F(MaterialModulePixels, CookTorranceDirectLight) {
  expect_scene(*program_of(cooktorrance_module("cooktorrance_one_light_direct(normal, look, light, base, metalness, "
                                               "roughness)")),
               {"cooktorrance", "direct"});
}

TEST_F(MaterialModulePixels, CookTorranceEnvironmentWithAndWithoutImageBasedLighting) {
  const std::string module =
      cooktorrance_module("cooktorrance_environment(normal, look, base, metalness, roughness)");
  expect_scene(*program_of(module), {"cooktorrance", "ambient"});
  // The same source is linked twice because use_image_based_lighting is fixed at link time.
  expect_scene(*program_of(module, {{"use_image_based_lighting", 1}}), {"cooktorrance", "image_based"});
}

}  // namespace

}  // namespace material_module_pixels_test
}  // namespace
