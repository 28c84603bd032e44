// Programs read from data files, with specialization values that reach the driver, and
// the states a program passes through.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "datafile/collection.h"
#include "datafile/except.h"
#include "datafile/parser.h"
#include "gl/backends/opengl/extensions.h"
#include "gl/core/device.h"
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/except.h"
#include "io/memory.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace program_loader_test {

using namespace Qel::GL;
using Qel::DataFile::Collection;

namespace {

// Covers the viewport with one triangle from the vertex number alone; red with use_red.
const char switched_source[] =
    "#version 330\n"
    "layout(constant_id = auto) const bool use_red = false;\n"
    "layout(constant_id = auto) const int green_level = 255;\n"
    "#pragma QEL stage(vertex)\n"
    "void main() {\n"
    "  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);\n"
    "}\n"
    "#pragma QEL stage(fragment)\n"
    "out vec4 color;\n"
    "void main() { color = use_red ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, float(green_level) / 255.0, 0.0, 1.0); }\n";

// Wraps the text in a memory stream and parses it under the name "program.txt", so any error the
// loader raises is prefixed "program.txt:<line>:". Extra arguments, such as the collection that
// module statements look names up in, go to the loader's constructor after the object it fills.
template <typename Loader, typename Object, typename... Extra>
void load_text(Object &object, const std::string &text, Extra &&...extra) {
  Qel::IO::Memory io(text.data(), text.size());
  Qel::DataFile::Parser parser(io, "program.txt");
  Loader loader(object, std::forward<Extra>(extra)...);
  loader.load(parser);
}

// Returns the what() of the first std::exception that loading throws, or "no error" when loading
// succeeds. The collection may be null, so the loader's refusal without one can be checked too.
std::string failure_of(Program &program, const std::string &text, Collection *collection) {
  try {
    load_text<Program::Loader>(program, text, collection);
  } catch (const std::exception &e) {
    return e.what();
  }
  return "no error";
}

// The colour at the centre after drawing the whole viewport with the program.
std::array<unsigned char, 4> draw_centre(const Program &program) {
  // Drawing needs a bound vertex array even with no attributes. The vertex stage takes its
  // positions from gl_VertexID alone.
  GLuint vertex_array = 0;
  glGenVertexArrays(1, &vertex_array);
  glBindVertexArray(vertex_array);
  glUseProgram(program.get_id());
  // With a 64 by 64 viewport, pixel (32, 32) read below is the centre. The triangle's corners
  // (-1,-1), (3,-1) and (-1,3) cover the whole viewport.
  glViewport(0, 0, 64, 64);
  // Whatever the last pipeline state left (a depth test, say) would hide the triangle.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // A colour mask left by an earlier test could keep channels from being written, and the expected
  // bytes assume all four are.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::array<unsigned char, 4> pixel{};
  // Reads the bound framebuffer as four unsigned bytes, so a shader value of 1.0 comes back as 255
  // and 0.2 as 51.
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  glUseProgram(0);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vertex_array);
  // The pipeline state's record of what is bound is stale now.
  Device::get_current().last_pipeline = nullptr;
  return pixel;
}

// A module of a format that programs cannot be built from.
class UnknownFormatModule: public Module {
public:
  // add_stages refuses any format it cannot build from by throwing std::invalid_argument, as the
  // last test checks.
  unsigned get_format() const override { return 2; }

protected:
  // Never reached in these tests, so it compiles nothing.
  void compile(SL::Compiler &) override { }
};

class ProgramLoaderTest: public QelTest::GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    // draw_centre needs vertex arrays, so the test stops here without them instead of failing on
    // the draw.
    ASSERT_TRUE(ARB_vertex_array_object);
    auto *module = new GlslModule;
    module->set_source(switched_source);
    collection.add<Module>("switched.glsl", module);
  }

  Collection collection;
};

// An empty text gives no values. true and false become 1 and 0, as integers do. A second statement
// for the same name replaces the first, so "true" then "0" leaves 0.
TEST(SpecializationLoader, BooleansAreOneAndZeroAndLaterValuesWin) {
  struct Case { const char *text; Program::SpecializationValues want; };
  const Case cases[] = {
    {"", {}},
    {"specialize \"use_x\" true;", {{"use_x", 1}}},
    {"specialize \"use_x\" false;", {{"use_x", 0}}},
    {"specialize \"use_x\" 1;", {{"use_x", 1}}},
    {"specialize \"level\" -3; specialize \"use_x\" true;", {{"level", -3}, {"use_x", 1}}},
    {"specialize \"use_x\" true; specialize \"use_x\" 0;", {{"use_x", 0}}},
  };
  for (const Case &c : cases) {
    Program::SpecializationValues values;
    load_text<Program::SpecializationLoader>(values, c.text);
    EXPECT_EQ(values, c.want) << c.text;
  }
}

// With no specialization the module's defaults give green at full level. Setting green_level to 51
// makes the fragment value 51 / 255.0 = 0.2, which reads back as 51.
TEST_F(ProgramLoaderTest, SpecializationValuesReachTheDriver) {
  struct Case { const char *text; std::array<unsigned char, 4> want; };
  const Case cases[] = {
    {"module \"switched.glsl\";", {0, 255, 0, 255}},
    {"module \"switched.glsl\" { specialize \"use_red\" false; };", {0, 255, 0, 255}},
    {"module \"switched.glsl\" { specialize \"use_red\" 0; };", {0, 255, 0, 255}},
    {"module \"switched.glsl\" { specialize \"use_red\" true; };", {255, 0, 0, 255}},
    {"module \"switched.glsl\" { specialize \"use_red\" 1; };", {255, 0, 0, 255}},
    {"module \"switched.glsl\" { specialize \"green_level\" 51; };", {0, 51, 0, 255}},
  };
  for (const Case &c : cases) {
    Program program;
    load_text<Program::Loader>(program, c.text, collection);
    ASSERT_TRUE(program.is_linked()) << c.text;
    EXPECT_EQ(draw_centre(program), c.want) << c.text;
  }
}

TEST_F(ProgramLoaderTest, FailuresNameTheStatement) {
  struct Case { const char *text; bool with_collection; const char *want; };
  const Case cases[] = {
    {"module \"switched.glsl\";\nmodule \"switched.glsl\";", true,
     "program.txt:2: Qel::GL::invalid_operation (Program::add_stages)"},
    {"module \"switched.glsl\";", false, "program.txt:1: Qel::DataFile::no_collection (Qel::GL::Program)"},
    {"module \"absent.glsl\";", true, "program.txt:1: Qel::key_error (\"absent.glsl\")"},
  };
  for (const Case &c : cases) {
    Program program;
    EXPECT_EQ(failure_of(program, c.text, c.with_collection ? &collection : nullptr), c.want) << c.text;
  }
}

// A move hands over the GL id and the reflection tables, and the moved-from program is left with
// id 0, no stages, empty tables and a zero layout_hash. The taken program must still draw, which
// shows the id moved rather than being deleted.
TEST_F(ProgramLoaderTest, AMovedFromProgramHasNoStagesAndEmptyTables) {
  Program built(collection.get<Module>("switched.glsl"), {});
  ASSERT_TRUE(built.has_stages());
  ASSERT_FALSE(built.get_reflection().uniform_blocks.empty());
  const std::uint32_t id = built.get_id();
  Program taken(std::move(built));
  EXPECT_EQ(taken.get_id(), id);
  EXPECT_TRUE(taken.is_linked());
  EXPECT_EQ(taken.get_reflection().used_bindings, (std::vector<std::int32_t>{-1}));
  EXPECT_FALSE(built.has_stages());
  EXPECT_EQ(built.get_id(), 0u);
  const ProgramReflection &left = built.get_reflection();
  EXPECT_TRUE(left.uniform_blocks.empty());
  EXPECT_TRUE(left.uniforms.empty());
  EXPECT_TRUE(left.attributes.empty());
  EXPECT_TRUE(left.used_bindings.empty());
  EXPECT_EQ(left.layout_hash, 0u);
  EXPECT_EQ(draw_centre(taken), (std::array<unsigned char, 4>{0, 255, 0, 255}));
}

TEST_F(ProgramLoaderTest, AFailureAfterTheStagesExistedEndsTheProgram) {
  // Valid for the compiler, but more uniform components than the driver's vertex stage holds.
  GlslModule oversized;
  oversized.set_source(
      "#version 330\n"
      "#pragma QEL stage(vertex)\n"
      "uniform vec4 levels[8192];\n"
      "void main() { gl_Position = levels[gl_VertexID]; }\n"
      "#pragma QEL stage(fragment)\n"
      "out vec4 color;\n"
      "void main() { color = vec4(1.0); }\n");
  Program program;
  // The driver reports the failed link as a GL error too: not this test's fault.
  glDisable(GL_DEBUG_OUTPUT);
  // The driver's failed link is reported as compile_error.
  EXPECT_THROW(program.add_stages(oversized, {}), compile_error);
  glEnable(GL_DEBUG_OUTPUT);
  // The stages made before the link failed are kept, so the program counts as having stages. A
  // second add_stages then throws invalid_operation, as for any program that already has stages.
  EXPECT_TRUE(program.has_stages());
  try {
    program.add_stages(collection.get<Module>("switched.glsl"), {});
    ADD_FAILURE() << "no invalid_operation";
  } catch (const invalid_operation &e) {
    EXPECT_STREQ(e.what(), "Program::add_stages");
  }
}

// The format is checked before anything is created, so after the refusal the program has no stages
// and its reflection tables stay empty.
TEST_F(ProgramLoaderTest, AModuleOfUnknownFormatIsRefusedAndLeavesNoTables) {
  UnknownFormatModule module;
  Program program;
  try {
    program.add_stages(module, {});
    ADD_FAILURE() << "no invalid_argument";
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "Program::add_stages");
  }
  EXPECT_FALSE(program.has_stages());
  EXPECT_TRUE(program.get_reflection().uniform_blocks.empty());
  EXPECT_TRUE(program.get_reflection().used_bindings.empty());
}

}  // namespace

}  // namespace program_loader_test
}  // namespace
