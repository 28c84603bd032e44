// The GLSL back end's text in Mesa: the attribute locations and sampler units Mesa reads
// from the compiler's qualifiers.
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

using namespace Qel::GL::SL;
using Qel::GL::get_proc_address;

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
  explicit Output(const std::string &source) : compiler(target) {
    compiler.set_source(source, "output.glsl");
    compiler.compile(Compiler::MODULE);
    Module &module = *compiler.get_module();
    DepthRangeConverter().apply(module, target);
    for (Stage &stage : module.stages) {
      resolve(stage, RESOLVE_ALL);
      StructuralFeatureConverter().apply(stage, target);
      resolve(stage, RESOLVE_VARIABLES | RESOLVE_FUNCTIONS);
    }
    LocationAllocator().apply(module, target, true);
    for (Stage &stage : module.stages) {
      QualifierConverter().apply(stage, target);
      PrecisionConverter().apply(stage);
    }
  }

  Stage &stage(Stage::Type type) {
    for (Stage &stage : compiler.get_module()->stages)
      if (stage.type == type)
        return stage;
    throw std::logic_error("no such stage");
  }

  // A linked program of the vertex and fragment stage.
  GLuint link() {
    GLuint program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
    for (Stage::Type type : {Stage::VERTEX, Stage::FRAGMENT}) {
      std::string text = Formatter().apply(stage(type));
      GLuint shader =
          entry<PFNGLCREATESHADERPROC>("glCreateShader")(type == Stage::VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
      const char *pointer = text.c_str();
      entry<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &pointer, nullptr);
      entry<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
      GLint compiled = 0;
      entry<PFNGLGETSHADERIVPROC>("glGetShaderiv")(shader, GL_COMPILE_STATUS, &compiled);
      char log[2048] = {};
      entry<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog")(shader, sizeof(log), nullptr, log);
      EXPECT_EQ(compiled, GL_TRUE) << text << "\n" << log;
      entry<PFNGLATTACHSHADERPROC>("glAttachShader")(program, shader);
      entry<PFNGLDELETESHADERPROC>("glDeleteShader")(shader);
    }
    entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
    GLint linked = 0;
    entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv")(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    return program;
  }

private:
  Features target = Features::from_api_version(Qel::GL::OPENGL, {4, 5});
  Compiler compiler;
};

using GlslOutputTest = QelTest::GLTest;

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

TEST_F(GlslOutputTest, MesaTakesTheCompilersLocationsAndUnits) {
  Output output(resource_source);
  GLuint program = output.link();
  Stage &vertex = output.stage(Stage::VERTEX);
  for (const char *name : {"position", "warp", "texcoord"}) {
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
    entry<PFNGLGETUNIFORMIVPROC>("glGetUniformiv")(program, location, &unit);
    EXPECT_EQ(unit, binding) << name;
  }
  entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(program);
}

}  // namespace
