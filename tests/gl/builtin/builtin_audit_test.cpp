// The built-in module text against glslangValidator's GLSL 4.60: every function of the
// text, called with variables of exactly its parameter types and assigned to its result
// type, must compile without an implicit conversion, and every built-in variable must
// exist in its stage with the type the text gives it.
#include "tests/gl/builtin/builtin_text_helpers.h"
#include "tests/support/project_paths.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
namespace builtin_audit_test {

namespace {

using QelTest::BuiltinVariable;
using QelTest::Prototype;

struct Shader {
  std::ostringstream globals;
  std::ostringstream body;
};

// Samplers of float, int ("isampler...") and uint ("usampler...") texels, and images.
bool is_opaque(const std::string &type) {
  return type.find("sampler") <= 1 || type.compare(0, 5, "image") == 0;
}

// A call of the prototype in a block of its own, its arguments declared beside it; the
// interpolants of the interpolation functions must be shader inputs.
void add_call(Shader &shader, const Prototype &p, int index, bool interpolant) {
  std::ostringstream call;
  call << "  { ";
  std::string arguments;
  for (std::size_t i = 0; i < p.parameter_types.size(); ++i) {
    const std::string &type = p.parameter_types[i];
    std::string name = "a" + std::to_string(index) + "_" + std::to_string(i);
    if (type.compare(0, 5, "image") == 0)
      shader.globals << "layout(rgba32f) uniform " << type << " " << name << ";\n";
    else if (is_opaque(type))
      shader.globals << "uniform " << type << " " << name << ";\n";
    else if (interpolant && i == 0)
      shader.globals << "in " << type << " " << name << ";\n";
    else
      call << type << " " << name << "; ";
    arguments += (i ? ", " : "") + name;
  }
  if (p.result != "void")
    call << p.result << " r = ";
  call << p.name << "(" << arguments << "); }\n";
  shader.body << call.str();
}

std::string access(const BuiltinVariable &v) {
  std::string base;
  if (!v.block_instance.empty())
    base = v.block_instance.substr(0, v.block_instance.find('[')) + "[0].";
  return base + v.name + (v.array == "[]" ? "[0]" : "");
}

// Reads the variable into one of its own type (an array of the same size when sized).
std::string variable_check(const BuiltinVariable &v) {
  std::string declared = v.type + " v" + (v.array == "[]" ? "" : v.array);
  return "  { " + declared + " = " + access(v) + "; }\n";
}

struct StageSetUp {
  const char *stage;
  const char *suffix;
  const char *layout;
};

const StageSetUp stage_set_ups[] = {
  {"vertex", "vert", ""},
  {"tess_control", "tesc", "layout(vertices = 3) out;\n"},
  {"tess_eval", "tese", "layout(triangles) in;\n"},
  {"geometry", "geom", "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"},
  {"fragment", "frag", ""},
  {"compute", "comp", "layout(local_size_x = 1) in;\n"},
};

struct Result {
  bool compiled;
  std::string log;
};

// Compiles the shader and returns the validator's log with its intermediate tree.
Result validate(const std::string &suffix, const std::string &text) {
  QelTest::ScratchDir dir;
  std::string path = dir / ("audit." + suffix);
  QelTest::write_bytes(path, text);
  std::string out;
  int status = QelTest::run_command("glslangValidator -i " + path, out);
  bool converted = out.find("Convert ") != std::string::npos;
  return {status == 0 && !converted, text + "\n" + out};
}

std::string shader_text(const StageSetUp &set_up, const std::string &globals, const std::string &body) {
  return std::string("#version 460\n") + set_up.layout + globals + "void main()\n{\n" + body + "}\n";
}

std::string builtin_text() {
  return QelTest::read_bytes(QelTest::source_dir() + "/gl/builtin/_builtin.glsl");
}

const StageSetUp &set_up_of(const std::string &stage) {
  for (const auto &s : stage_set_ups)
    if (stage == s.stage)
      return s;
  throw std::logic_error("no stage " + stage);
}

// Every function of the shared section is called from a fragment shader, where all of
// them exist (textureQueryLod and implicit derivatives only there).
std::string functions_shader(const std::vector<Prototype> &functions, const std::string &stage, bool interpolants) {
  Shader shader;
  int index = 0;
  for (const auto &p : functions) {
    bool interpolant = interpolants && p.name.compare(0, 11, "interpolate") == 0;
    add_call(shader, p, index++, interpolant);
  }
  return shader_text(set_up_of(stage), shader.globals.str(), shader.body.str());
}

TEST(BuiltinAudit, EverySharedFunctionCompilesWithExactTypes) {
  auto sections = QelTest::read_builtin_text(builtin_text());
  const auto &functions = sections["shared"].functions;
  ASSERT_GT(functions.size(), 400u);
  // One shader for all at once; on failure each function alone tells which one is wrong
  // (so in the stage tests below).
  Result all = validate("frag", functions_shader(functions, "fragment", false));
  if (all.compiled)
    return;
  for (const auto &p : functions) {
    Result one = validate("frag", functions_shader({p}, "fragment", false));
    EXPECT_TRUE(one.compiled) << p.line << "\n" << one.log;
  }
}

TEST(BuiltinAudit, EveryStageFunctionCompilesInItsStage) {
  auto sections = QelTest::read_builtin_text(builtin_text());
  for (const char *stage : {"geometry", "fragment"}) {
    const auto &functions = sections[stage].functions;
    ASSERT_FALSE(functions.empty()) << stage;
    if (validate(set_up_of(stage).suffix, functions_shader(functions, stage, true)).compiled)
      continue;
    for (const auto &p : functions) {
      Result one = validate(set_up_of(stage).suffix, functions_shader({p}, stage, true));
      EXPECT_TRUE(one.compiled) << stage << ": " << p.line << "\n" << one.log;
    }
  }
}

TEST(BuiltinAudit, EveryStageVariableExistsWithItsType) {
  auto sections = QelTest::read_builtin_text(builtin_text());
  for (const auto &set_up : stage_set_ups) {
    const auto &variables = sections[set_up.stage].variables;
    ASSERT_FALSE(variables.empty()) << set_up.stage;
    std::string all;
    for (const auto &v : variables)
      all += variable_check(v);
    if (validate(set_up.suffix, shader_text(set_up, "", all)).compiled)
      continue;
    for (const auto &v : variables) {
      Result one = validate(set_up.suffix, shader_text(set_up, "", variable_check(v)));
      EXPECT_TRUE(one.compiled) << set_up.stage << ": " << v.type << " " << v.name << v.array << "\n" << one.log;
    }
  }
}

// The audit must be able to fail: wrong result, parameter and variable types, and a
// function of another stage, are each caught.
struct WrongCase {
  const char *stage;
  const char *declaration;
};

const WrongCase wrong_cases[] = {
  {"fragment", "uint bitCount(uint value);"},       // the result is int
  {"fragment", "vec2 atan(vec2 y, float x);"},      // no such overload
  {"fragment", "float textureSize(sampler1D sampler, int lod);"},
  {"vertex", "void EmitVertex();"},                 // geometry only
};

TEST(BuiltinAudit, CatchesWrongDeclarations) {
  for (const auto &c : wrong_cases) {
    auto sections = QelTest::read_builtin_text(std::string("#pragma QEL stage(") + c.stage + ")\n" + c.declaration + "\n");
    const auto &functions = sections[c.stage].functions;
    ASSERT_EQ(functions.size(), 1u) << c.declaration;
    EXPECT_FALSE(validate(set_up_of(c.stage).suffix, functions_shader(functions, c.stage, true)).compiled)
      << c.declaration;
  }
  const BuiltinVariable wrong_variables[] = {
    {"in", "uint", "gl_VertexID", "", ""},
    {"out", "float", "gl_Position", "", ""},
    {"out", "float", "gl_TessLevelOuter", "[2]", ""},
  };
  for (const auto &v : wrong_variables) {
    const auto &set_up = set_up_of(v.name == "gl_TessLevelOuter" ? "tess_control" : "vertex");
    EXPECT_FALSE(validate(set_up.suffix, shader_text(set_up, "", variable_check(v))).compiled) << v.name;
  }
}

}  // namespace

}  // namespace builtin_audit_test
}  // namespace
