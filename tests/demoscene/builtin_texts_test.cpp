// The framework's built-in texts: the data files byte for byte, the quad they describe,
// and the shader modules compiled from the built-in instance alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafile/builtin_source.h"
#include "demoscene/resources.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/frame_format.h"
#include "gl/core/mesh.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/sampler.h"
#include "gl/core/texture_2d.h"
#include "gl/core/vertex_format.h"
#include "gl/glsl/compiler.h"
#include "gl/materials/program_data.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "io/base.h"
#include "tests/gl/support/gl_test.h"
#include "tests/support/glslang_config.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace builtin_texts_test {

namespace GL = Qel::GL;
using Qel::DemoScene::Resources;

namespace {

// Reads in 4096-byte chunks until do_read returns zero, appending only the bytes each read
// delivered.
std::string read_all(Qel::IO::Seekable &io) {
  std::string text;
  char buffer[4096];
  while (std::size_t n = io.do_read(buffer, sizeof(buffer)))
    text.append(buffer, n);
  return text;
}

// Opens through the demoscene's built-in source; a null result becomes the marker "(missing)" so
// tests can compare it as text.
std::string builtin_text(const std::string &name) {
  std::unique_ptr<Qel::IO::Seekable> io(Resources::get_builtins().open(name));
  return io ? read_all(*io) : "(missing)";
}

struct TextCase {
  const char *name;
  const char *text;
};

// As the framework defines them, written out here by hand.
const TextCase data_texts[] = {
  {"linear_clamp.samp", "filter LINEAR;\nwrap CLAMP_TO_EDGE;\n"},
  {"nearest_clamp.samp", "filter NEAREST;\nwrap CLAMP_TO_EDGE;\n"},
  {"linear.samp", "filter LINEAR;\nwrap REPEAT;\n"},
  {"ui_quad.mesh",
   "vertices VERTEX2 TEXCOORD2_USHORT\n{\n\ttexcoord 0.0 1.0;\n\tvertex 0.0 1.0;\n\ttexcoord 0.0 0.0;\n"
   "\tvertex 0.0 0.0;\n\ttexcoord 1.0 1.0;\n\tvertex 1.0 1.0;\n\ttexcoord 1.0 0.0;\n\tvertex 1.0 0.0;\n};\n"
   "batch TRIANGLES\n{\n\tindices 0 1 2;\n\tindices 2 1 3;\n};\n"},
};

// The five shader modules; each one is also loaded as a program by appending .shader to its name.
const char *const module_names[] = {"fade.glsl", "ui.glsl", "filmgrain.glsl", "vignette.glsl", "postprocess.glsl"};

// Compares whole texts, so whitespace, tabs and final newlines all count.
TEST(BuiltinTexts, DataFilesAreByteExact) {
  for (const TextCase &c : data_texts)
    EXPECT_EQ(builtin_text(c.name), c.text) << c.name;
}

// Four data files and five modules make the nine texts. GL::Resources' own built-ins open none of
// them, and common.glsl is absent from the demoscene set. The last check shows that get_builtins
// returns one and the same object on every call.
TEST(BuiltinTexts, TheFrameworkSourceHoldsItsNineTextsAndTheRenderersNone) {
  for (const TextCase &c : data_texts)
    EXPECT_EQ(std::unique_ptr<Qel::IO::Seekable>(GL::Resources::get_builtins().open(c.name)), nullptr) << c.name;
  for (const char *name : module_names) {
    EXPECT_NE(builtin_text(name), "(missing)") << name;
    EXPECT_EQ(std::unique_ptr<Qel::IO::Seekable>(GL::Resources::get_builtins().open(name)), nullptr) << name;
  }
  EXPECT_EQ(builtin_text("common.glsl"), "(missing)");
  EXPECT_EQ(&Resources::get_builtins(), &Resources::get_builtins());
}

// Releases the demoscene instance before GLTest tears down, so its GL objects are deleted while
// the context still exists, which the last test relies on.
class BuiltinInstance : public QelTest::GLTest {
protected:
  void TearDown() override {
    Resources::release_instance();
    GLTest::TearDown();
  }
};

// Position as two floats followed by texture coordinates as two unsigned 16-bit values, matching
// the byte counts copied below.
struct QuadVertex {
  float x, y;
  std::uint16_t s, t;
};

TEST_F(BuiltinInstance, TheUiQuadIsTheUnitSquareInTwoTriangles) {
  const GL::Mesh &quad = Resources::get_instance().get<GL::Mesh>("ui_quad.mesh");
  const GL::VertexArray &vertices = quad.get_vertices();
  const GL::VertexFormat &format = vertices.get_format();
  ASSERT_EQ(format, (GL::VertexFormat(GL::VERTEX2), GL::TEXCOORD2, GL::UNSIGNED_SHORT));
  ASSERT_EQ(vertices.size(), 4u);
  // Texture coordinates 0 and 1 as unsigned normalised 16-bit values: 0 and 65535.
  const QuadVertex want[] = {{0, 1, 0, 65535}, {0, 0, 0, 0}, {1, 1, 65535, 65535}, {1, 0, 65535, 0}};
  const int position = format.offset(GL::VERTEX2);
  const int texcoord = format.offset(GL::make_typed_attribute(GL::TEXCOORD2, GL::UNSIGNED_SHORT));
  ASSERT_GE(position, 0);
  ASSERT_GE(texcoord, 0);
  const auto *bytes = static_cast<const std::uint8_t *>(vertices.get_data_pointer());
  for (unsigned i = 0; i < 4; ++i) {
    QuadVertex got;
    // Each vertex starts at i times the stride. The 8 bytes fill x and y at once, relying on the
    // two floats lying next to each other in QuadVertex, and the 4 bytes fill s and t.
    std::memcpy(&got.x, bytes + i * vertices.get_stride() + position, 8);
    std::memcpy(&got.s, bytes + i * vertices.get_stride() + texcoord, 4);
    EXPECT_EQ(got.x, want[i].x) << i;
    EXPECT_EQ(got.y, want[i].y) << i;
    EXPECT_EQ(got.s, want[i].s) << i;
    EXPECT_EQ(got.t, want[i].t) << i;
  }
  ASSERT_EQ(quad.get_batches().size(), 1u);
  const GL::Batch &batch = quad.get_batches()[0];
  EXPECT_EQ(batch.get_type(), GL::TRIANGLES);
  std::vector<unsigned> indices;
  for (unsigned i = 0; i < batch.size(); ++i)
    indices.push_back(batch.get_index(i));
  // Two triangles sharing the edge between vertices 1 and 2, which together cover the unit square.
  EXPECT_EQ(indices, (std::vector<unsigned>{0, 1, 2, 2, 1, 3}));
}

// Fetching <module>.shader builds and links a program from the module, with its imports served by
// the built-in instance.
TEST_F(BuiltinInstance, EveryModuleBuildsAProgramFromTheBuiltinsAlone) {
  Resources &resources = Resources::get_instance();
  for (const char *name : module_names) {
    SCOPED_TRACE(name);
    const GL::Program &program = resources.get<GL::Program>(std::string(name) + ".shader");
    EXPECT_TRUE(program.is_linked());
  }
}

// glslangValidator picks the stage from the file extension. The array is indexed by the
// Stage::Type value, so its order must follow that enum, with index 0 left empty.
const char *stage_suffix(GL::SL::Stage::Type type) {
  static const char *const suffixes[] = {"", "vert", "tesc", "tese", "geom", "frag", "comp"};
  return suffixes[type];
}

// The module's source as the built-in instance serves it, with its imports from there.
void load_module(GL::SL::Compiler &compiler, const std::string &name) {
  // The instance is also passed as the place where imports are resolved, so a module's imports
  // come from the built-ins too.
  std::unique_ptr<Qel::IO::Seekable> io(Resources::get_instance().open_raw(name));
  ASSERT_NE(io, nullptr);
  compiler.load_source(*io, &Resources::get_instance(), name);
}

// The stages' GLSL for the device through glslangValidator.
TEST_F(BuiltinInstance, EveryModulesStagesPassGlslang) {
  const GL::SL::Features &device = QelTest::gl_device().get_info().glsl_features;
  QelTest::ScratchDir scratch;
  const std::string config = scratch / "device.conf";
  // The config passes the device's texture binding range to the validator. Each compiled stage
  // then goes to its own file, stage.<suffix>, so one run checks every stage of the module.
  QelTest::write_bytes(config, QelTest::glslang_config(device.texture_binding_range));
  for (const char *name : module_names) {
    SCOPED_TRACE(name);
    GL::SL::Compiler compiler(device);
    load_module(compiler, name);
    compiler.compile(GL::SL::Compiler::PROGRAM);
    QelTest::ProgramRun validator;
    validator.program = "/usr/bin/glslangValidator";
    validator.args = {"glslangValidator", "-l", config};
    for (GL::SL::Stage::Type type : compiler.get_stages()) {
      validator.args.push_back(scratch / (std::string("stage.") + stage_suffix(type)));
      QelTest::write_bytes(validator.args.back(), compiler.get_stage_glsl(type));
    }
    // The three fixed arguments come first, so at least four means at least one stage was written.
    EXPECT_GE(validator.args.size(), 4u);
    const QelTest::ProgramResult checked = QelTest::run_program(validator);
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  }
}

// For OpenGL's SPIR-V, which keeps the plain uniforms of "fade.glsl" and "filmgrain.glsl".
TEST_F(BuiltinInstance, EveryModuleCompilesToValidSpirV) {
  QelTest::ScratchDir scratch;
  for (const char *name : module_names) {
    SCOPED_TRACE(name);
    GL::SL::Compiler compiler(GL::SL::Features::latest(GL::OPENGL));
    load_module(compiler, name);
    compiler.compile(GL::SL::Compiler::SPIRV);
    const std::vector<std::uint32_t> words = compiler.get_combined_spirv();
    const std::string path = scratch / "module.spv";
    // The SPIR-V words are written out as 4 bytes each, in memory order, and then validated
    // against the SPIR-V 1.5 environment.
    QelTest::write_bytes(path, std::string(reinterpret_cast<const char *>(words.data()), words.size() * 4));
    QelTest::ProgramRun validator;
    validator.program = "/usr/bin/spirv-val";
    validator.args = {"spirv-val", "--target-env", "spv1.5", path};
    const QelTest::ProgramResult checked = QelTest::run_program(validator);
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  }
}

using Pixel = std::array<std::uint8_t, 4>;

// Draws "fade.glsl" over a picture of two pixels, as the fade overlay does, and reads the
// result back.
std::vector<Pixel> fade(const std::vector<Pixel> &picture, const GL::Color &color) {
  // The 2×1 source is sampled with nearest filtering so each output pixel takes exactly one source
  // texel. The target is cleared first, the fade program gets color as a uniform, and the
  // full-screen quad covers both pixels.
  Resources &resources = Resources::get_instance();
  GL::Texture2D source;
  source.storage(GL::RGBA8, 2, 1, 1);
  source.image(0, picture.data());
  GL::RenderTarget target(2, 1, GL::FrameFormat(GL::COLOR_ATTACHMENT));
  GL::ProgramData data;
  data.uniform("color", color);
  GL::Renderer renderer;
  renderer.begin();
  renderer.set_framebuffer(&target.get_framebuffer());
  renderer.clear(nullptr);
  renderer.set_texture("source", &source, &resources.get<GL::Sampler>("nearest_clamp.samp"));
  renderer.set_shader_program(&resources.get<GL::Program>("fade.glsl.shader"), &data);
  resources.get<GL::Mesh>("_fullscreen_quad.mesh").draw(renderer);
  renderer.end();
  std::vector<Pixel> pixels(2);
  // A pack alignment of 1 lets the 8-byte buffer handed to glGetTextureImage hold exactly the two
  // 4-byte pixels, with no row padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GL::glGetTextureImage(target.get_target_texture(0).get_id(), 0, GL_RGBA, GL_UNSIGNED_BYTE, 8, pixels.data());
  return pixels;
}

struct FadeCase {
  GL::Color color;
  std::vector<Pixel> want;
};

// The picture (0.2, 0.6, 0, 1) and (1, 0, 0.4, 0.2) in bytes; expected values are
// incoming + (color - incoming) * color.a, worked by hand and scaled by 255.
const std::vector<Pixel> fade_picture = {Pixel{51, 153, 0, 255}, Pixel{255, 0, 102, 51}};
// Alpha 0 leaves the picture as it is, and alpha 1 replaces it with the colour, alpha 255
// included. For the second pixel at alpha 0.5, green is 0 + (0.2 - 0) × 0.5 = 0.1, or 25.5 in
// bytes, which is why each channel may differ by 1.
const FadeCase fade_cases[] = {
  {GL::Color(0.6f, 0.2f, 0.8f, 0.0f), fade_picture},
  {GL::Color(0.6f, 0.2f, 0.8f, 1.0f), {Pixel{153, 51, 204, 255}, Pixel{153, 51, 204, 255}}},
  // (0.4, 0.4, 0.4, 0.75) and (0.8, 0.1, 0.6, 0.35).
  {GL::Color(0.6f, 0.2f, 0.8f, 0.5f), {Pixel{102, 102, 102, 191}, Pixel{204, 26, 153, 89}}},
};

TEST_F(BuiltinInstance, FadeMixesThePictureTowardsTheColourByItsAlpha) {
  // The renderer takes its fallbacks from the global collection.
  GL::Resources global(true);
  for (const FadeCase &c : fade_cases) {
    const std::vector<Pixel> got = fade(fade_picture, c.color);
    for (std::size_t i = 0; i < got.size(); ++i)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[i][k], c.want[i][k], 1) << "alpha " << c.color.a << ", pixel " << i << ", channel " << k;
  }
}

// A name of each kind that was free, freed again. The driver hands out new names in
// increasing order, so those of the objects made in between lie between two such sets.
struct Names {
  GLuint buffer = 0;
  GLuint vertex_array = 0;
  GLuint sampler = 0;
  GLuint program = 0;
};

// Each name is created and deleted at once, so it is free again and marks how far the driver has
// counted.
Names next_names() {
  // Entry points are loaded with their extension's first use.
  GL::ARB_vertex_buffer_object.require();
  GL::ARB_vertex_array_object.require();
  GL::ARB_sampler_objects.require();
  GL::ARB_shader_objects.require();
  Names n;
  GL::glGenBuffers(1, &n.buffer);
  GL::glDeleteBuffers(1, &n.buffer);
  GL::glGenVertexArrays(1, &n.vertex_array);
  GL::glDeleteVertexArrays(1, &n.vertex_array);
  GL::glGenSamplers(1, &n.sampler);
  GL::glDeleteSamplers(1, &n.sampler);
  n.program = GL::glCreateProgram();
  GL::glDeleteProgram(n.program);
  return n;
}

// Programs and shaders share their names.
bool is_program_or_shader(GLuint name) {
  // The functions are looked up once, on the first call.
  static const auto is_program = reinterpret_cast<PFNGLISPROGRAMPROC>(GL::get_proc_address("glIsProgram"));
  static const auto is_shader = reinterpret_cast<PFNGLISSHADERPROC>(GL::get_proc_address("glIsShader"));
  return is_program(name) || is_shader(name);
}

template <typename F>
void expect_none_left(const char *kind, GLuint first, GLuint last, F exists) {
  // A gap of more than one shows that objects of this kind were made between the two marks; every
  // name from first to last, both included, must then be unused.
  EXPECT_GT(last, first + 1) << kind << ": none made";
  for (GLuint name = first; name <= last; ++name)
    EXPECT_FALSE(exists(name)) << kind << " " << name;
}

// The first marks are taken before the instance exists. Loading every program, the samplers and
// the quad mesh creates GL objects after them, and once release_instance has run, the second marks
// bound them. The checks run inside the test, while the context is still alive.
TEST_F(BuiltinInstance, ReleasingItFreesItsGLObjectsWhileTheContextLives) {
  const Names first = next_names();
  Resources &resources = Resources::get_instance();
  for (const char *name : module_names)
    resources.get<GL::Program>(std::string(name) + ".shader");
  // Among the data texts, only the .samp names are samplers.
  for (const TextCase &c : data_texts)
    if (std::string(c.name).ends_with(".samp"))
      resources.get<GL::Sampler>(c.name).refresh();
  resources.get<GL::Mesh>("ui_quad.mesh");
  Resources::release_instance();
  const Names last = next_names();
  expect_none_left("buffer", first.buffer, last.buffer, [](GLuint n) { return GL::glIsBuffer(n); });
  expect_none_left("vertex array", first.vertex_array, last.vertex_array,
                   [](GLuint n) { return GL::glIsVertexArray(n); });
  expect_none_left("sampler", first.sampler, last.sampler, [](GLuint n) { return GL::glIsSampler(n); });
  expect_none_left("program", first.program, last.program, is_program_or_shader);
  // A new instance comes in its place.
  EXPECT_TRUE(Resources::get_instance().get<GL::Program>("fade.glsl.shader").is_linked());
}

}  // namespace

}  // namespace builtin_texts_test
}  // namespace
