// The GLSL back end's text in Mesa: the attribute locations and sampler units Mesa reads
// from the compiler's qualifiers, and the depth its clip-space conversion gives.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "gl/glsl/compiler.h"
#include "gl/glsl/depth_range_converter.h"
#include "gl/glsl/formatter.h"
#include "gl/glsl/location_allocator.h"
#include "gl/glsl/precision_converter.h"
#include "gl/glsl/qualifier_converter.h"
#include "gl/glsl/resolve.h"
#include "gl/glsl/structural_feature_converter.h"
#include "gl/glsl/tree_utils.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace glsl_output_test {

namespace {

using namespace Qel::GL::SL;
using Qel::GL::get_proc_address;

// Looks up an entry point at run time and throws with its name if the lookup returns null, so the
// test fails instead of calling through a null pointer.
template <typename Function>
Function entry(const char *name) {
  auto function = reinterpret_cast<Function>(get_proc_address(name));
  if (!function)
    throw std::runtime_error(std::string("no entry point ") + name);
  return function;
}

// The module through the front end and the GLSL passes for desktop 4.5.
class Output {
public:
  // Depth conversion runs on the whole module before any per-stage pass. Passing false keeps GL's
  // own clip depth, and the depth test compares the two settings.
  explicit Output(const std::string &source, bool convert_depth = true) : compiler(target) {
    compiler.set_source(source, "output.glsl");
    compiler.compile(Compiler::MODULE);
    Module &module = *compiler.get_module();
    if (convert_depth)
      DepthRangeConverter().apply(module, target);
    for (Stage &stage : module.stages) {
      resolve(stage, RESOLVE_ALL);
      StructuralFeatureConverter().apply(stage, target);
      // Resolution runs a second time after the structural conversion, limited to variables and
      // functions.
      resolve(stage, RESOLVE_VARIABLES | RESOLVE_FUNCTIONS);
    }
    // Locations and bindings are allocated once for the whole module, after every stage is
    // converted. The resource test reads them back from each declaration's layout.
    LocationAllocator().apply(module, target, true);
    for (Stage &stage : module.stages) {
      QualifierConverter().apply(stage, target);
      PrecisionConverter().apply(stage);
    }
  }

  // Searches the stages in order and throws logic_error if the source lacks the requested stage.
  Stage &stage(Stage::Type type) {
    for (Stage &stage : compiler.get_module()->stages)
      if (stage.type == type)
        return stage;
    throw std::logic_error("no such stage");
  }

  // A linked program of the vertex and fragment stage.
  GLuint link() {
    // Needs a current context, since every call goes through the GL function lookup.
    GLuint program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
    for (Stage::Type type : {Stage::VERTEX, Stage::FRAGMENT}) {
      // The Formatter produces each stage's GLSL text, which is what Mesa compiles.
      std::string text = Formatter().apply(stage(type));
      GLuint shader =
          entry<PFNGLCREATESHADERPROC>("glCreateShader")(type == Stage::VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
      const char *pointer = text.c_str();
      entry<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &pointer, nullptr);
      entry<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
      GLint compiled = 0;
      entry<PFNGLGETSHADERIVPROC>("glGetShaderiv")(shader, GL_COMPILE_STATUS, &compiled);
      // Zeroed so that an empty log prints nothing; longer logs are cut off at the buffer size.
      char log[2048] = {};
      entry<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog")(shader, sizeof(log), nullptr, log);
      // A failed compile is reported with the full text and log but does not stop the loop, so
      // linking still runs.
      EXPECT_EQ(compiled, GL_TRUE) << text << "\n" << log;
      entry<PFNGLATTACHSHADERPROC>("glAttachShader")(program, shader);
      // GL allows deleting a shader once it is attached: it stays alive until the program no
      // longer uses it.
      entry<PFNGLDELETESHADERPROC>("glDeleteShader")(shader);
    }
    entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
    GLint linked = 0;
    entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv")(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Returned even if linking failed. The caller deletes it.
    return program;
  }

private:
  // Declared before compiler so it is constructed first, because the constructor passes it to
  // compiler.
  Features target = Features::from_api_version(Qel::GL::OPENGL, {4, 5});
  Compiler compiler;
};

using GlslOutputTest = QelTest::GLTest;

// A mat2 attribute takes two locations, so the locations for position, warp and texcoord must
// leave room for it.
const std::string resource_source = R"(uniform sampler2D diffuse;
uniform sampler2D normals;
#pragma QEL stage(vertex)
in vec4 position;
in mat2 warp;
in vec2 texcoord;
out vec2 uv;
void main()
{
  uv = warp*texcoord;
  gl_Position = position;
}
#pragma QEL stage(fragment)
in vec2 uv;
out vec4 color;
void main()
{
  color = texture(diffuse, uv)+texture(normals, uv);
}
)";

// Each compiler-assigned value must be non-negative and must equal what Mesa reports after
// linking.
TEST_F(GlslOutputTest, MesaTakesTheCompilersLocationsAndUnits) {
  Output output(resource_source);
  GLuint program = output.link();
  Stage &vertex = output.stage(Stage::VERTEX);
  for (const char *name : {"position", "warp", "texcoord"}) {
    // Stays -1 if the declaration is not found, which fails the check below.
    std::int32_t location = -1;
    for (const Qel::RefPtr<Statement> &statement : vertex.content.body)
      if (auto variable = dynamic_cast<VariableDeclaration *>(statement.get()); variable && variable->name == name)
        location = get_layout_value(variable->layout.get(), "location", -1);
    EXPECT_GE(location, 0) << name;
    EXPECT_EQ(entry<PFNGLGETATTRIBLOCATIONPROC>("glGetAttribLocation")(program, name), location) << name;
  }
  Stage &fragment = output.stage(Stage::FRAGMENT);
  for (const char *name : {"diffuse", "normals"}) {
    std::int32_t binding = -1;
    for (const Qel::RefPtr<Statement> &statement : fragment.content.body)
      if (auto variable = dynamic_cast<VariableDeclaration *>(statement.get()); variable && variable->name == name)
        binding = get_layout_value(variable->layout.get(), "binding", -1);
    EXPECT_GE(binding, 0) << name;
    GLint unit = -1;
    GLint location = entry<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation")(program, name);
    // A sampler uniform's value is its texture unit, and it is compared with the compiler's
    // binding.
    entry<PFNGLGETUNIFORMIVPROC>("glGetUniformiv")(program, location, &unit);
    EXPECT_EQ(unit, binding) << name;
  }
  entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(program);
}

// Vertices 0, 1 and 2 give corners (-1,-1), (3,-1) and (-1,3), a triangle that covers the whole
// viewport, every vertex at clip z 0.5 with w 1.
const std::string depth_source = R"(#pragma QEL stage(vertex)
void main()
{
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
  gl_Position = vec4(corner, 0.5, 1.0);
}
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  color = vec4(1.0);
}
)";

// The window depth of a triangle covering a 4x4 depth-only target.
float drawn_depth(GLuint program) {
  // Viewport, depth test, depth function and framebuffer binding are changed here and restored
  // after the read.
  GLuint texture = 0, framebuffer = 0, vertex_array = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  entry<PFNGLTEXSTORAGE2DPROC>("glTexStorage2D")(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, 4, 4);
  entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
  entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer);
  entry<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D")(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                                                  texture, 0);
  // The framebuffer has no colour attachment, so no colour buffer is named for drawing or reading.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, 4, 4);
  glEnable(GL_DEPTH_TEST);
  // GL_ALWAYS makes the triangle write its depth regardless of the cleared value.
  glDepthFunc(GL_ALWAYS);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  entry<PFNGLUSEPROGRAMPROC>("glUseProgram")(program);
  // A core context only draws with a vertex array bound, even though the shader takes no
  // attributes.
  entry<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays")(1, &vertex_array);
  entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray")(vertex_array);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  float depth = -1.0f;
  // Pixel (1,1) lies inside the covered 4x4 area.
  glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);

  entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray")(0);
  entry<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays")(1, &vertex_array);
  entry<PFNGLUSEPROGRAMPROC>("glUseProgram")(0);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, 0);
  entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &framebuffer);
  glDeleteTextures(1, &texture);
  return depth;
}

// The language's clip depth runs from 0 to w; GL's from -w to w.
TEST_F(GlslOutputTest, ClipDepthConversionGivesTheLanguagesDepth) {
  struct Case {
    bool convert_depth;
    float depth;
  };
  // With the default depth range, window depth is (z + 1) / 2. Unconverted, z 0.5 gives 0.75.
  // Converted, the language's 0.5 becomes GL clip z 0, which gives 0.5.
  for (const Case &c : {Case{true, 0.5f}, Case{false, 0.75f}}) {
    Output output(depth_source, c.convert_depth);
    GLuint program = output.link();
    EXPECT_FLOAT_EQ(drawn_depth(program), c.depth) << "conversion " << c.convert_depth;
    entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(program);
  }
}

}  // namespace

}  // namespace glsl_output_test
}  // namespace
