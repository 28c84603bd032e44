// The built-in functions whose overloads take a scalar beside vectors, each overload
// called in a Vulkan module that spirv-val must accept, with the instruction SPIR-V
// defines for it; the table holds every such overload of the built-in module.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gl/glsl/spirv_helpers.h"
#include "tests/support/project_paths.h"

namespace {
namespace spirv_scalar_overloads_test {

namespace {

using namespace QelTest;

// V stands for vec2, vec3 and vec4 in turn, and for the ivec or uvec of the same size
// when the row's vector is one of those.
struct OverloadRow {
  const char *vector;  // "vec", "ivec" or "uvec"
  const char *name;
  const char *parameters;
  // The instruction that must compute it, core or GLSL.std.450.
  const char *instruction;
};

const OverloadRow overload_rows[] = {
    {"vec", "mod", "V, float", "OpFMod"},
    {"vec", "min", "V, float", "FMin"},
    {"ivec", "min", "V, int", "SMin"},
    {"uvec", "min", "V, uint", "UMin"},
    {"vec", "max", "V, float", "FMax"},
    {"ivec", "max", "V, int", "SMax"},
    {"uvec", "max", "V, uint", "UMax"},
    {"vec", "clamp", "V, float, float", "FClamp"},
    {"ivec", "clamp", "V, int, int", "SClamp"},
    {"uvec", "clamp", "V, uint, uint", "UClamp"},
    {"vec", "mix", "V, V, float", "FMix"},
    {"vec", "step", "float, V", "Step"},
    {"vec", "smoothstep", "float, float, V", "SmoothStep"},
    // The ratio, the offset and the bit count stay scalars in SPIR-V too.
    {"vec", "refract", "V, V, float", "Refract"},
    {"ivec", "bitfieldExtract", "V, int, int", "OpBitFieldSExtract"},
    {"uvec", "bitfieldExtract", "V, int, int", "OpBitFieldUExtract"},
    {"ivec", "bitfieldInsert", "V, V, int, int", "OpBitFieldInsert"},
    {"uvec", "bitfieldInsert", "V, V, int, int", "OpBitFieldInsert"},
    {"vec", "interpolateAtSample", "V, int", "InterpolateAtSample"},
};

struct Overload {
  std::string result;
  std::string name;
  std::vector<std::string> parameters;
  const char *instruction;

  std::string signature() const {
    std::string text = result + " " + name + "(";
    for (std::size_t i = 0; i < parameters.size(); ++i)
      text += (i ? ", " : "") + parameters[i];
    return text + ")";
  }
};

std::vector<std::string> split_types(const std::string &list) {
  std::vector<std::string> types;
  std::istringstream in(list);
  for (std::string type; std::getline(in >> std::ws, type, ',');)
    types.push_back(type.substr(0, type.find_first_of(" )")));
  return types;
}

std::vector<Overload> table_overloads() {
  std::vector<Overload> overloads;
  for (const OverloadRow &row : overload_rows)
    for (int size = 2; size <= 4; ++size) {
      const std::string vector = row.vector + std::to_string(size);
      Overload overload{vector, row.name, split_types(row.parameters), row.instruction};
      for (std::string &parameter : overload.parameters)
        if (parameter == "V")
          parameter = vector;
      overloads.push_back(overload);
    }
  // The one overload whose result is a scalar.
  overloads.push_back({"float", "interpolateAtOffset", {"float", "vec2"}, "InterpolateAtOffset"});
  return overloads;
}

bool is_vector(const std::string &type) {
  return type.size() == 4 ? type.starts_with("vec") : type.size() == 5 && type.find("vec") == 1;
}

bool is_scalar(const std::string &type) {
  return type == "float" || type == "int" || type == "uint" || type == "bool";
}

// The parameter's type, after any direction qualifier.
std::string parameter_type(const std::string &parameter) {
  std::istringstream words(parameter);
  std::string word;
  while (words >> word && (word == "in" || word == "out" || word == "inout"))
    continue;
  return word;
}

// The signatures of the built-in module's functions that mix scalars and vectors and take
// no sampler or image: "<result> <name>(<type>, <type>)".
std::set<std::string> builtin_module_mixed_signatures() {
  std::ifstream in(source_dir() + "/gl/builtin/_builtin.glsl");
  std::set<std::string> signatures;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('(')));
    std::string result, name, extra;
    std::string::size_type open = line.find('('), close = line.find(')');
    if (open == std::string::npos || close == std::string::npos || !(words >> result >> name) || words >> extra)
      continue;
    Overload overload{result, name, {}, nullptr};
    bool scalar = false, vector = is_vector(result), opaque = false;
    std::istringstream parameters(line.substr(open + 1, close - open - 1));
    for (std::string parameter; std::getline(parameters >> std::ws, parameter, ',');) {
      const std::string type = parameter_type(parameter);
      overload.parameters.push_back(type);
      scalar = scalar || is_scalar(type);
      vector = vector || is_vector(type);
      opaque = opaque || type.find("sampler") != std::string::npos || type.starts_with("image");
    }
    if (scalar && vector && !opaque)
      signatures.insert(overload.signature());
  }
  return signatures;
}

// An argument of the type: a member of the uniform block, or for the interpolation
// functions' first argument a fragment input.
std::string argument(const Overload &overload, std::size_t index) {
  const std::string &type = overload.parameters[index];
  const std::string size = type == "float" ? "1" : type.substr(type.size() - 1);
  if (index == 0 && overload.name.starts_with("interpolateAt"))
    return "v" + size;
  if (is_scalar(type))
    return type.substr(0, 1);
  static const char *const swizzles[] = {"", "", ".xy", ".xyz", ""};
  return std::string(1, type == "vec" + size ? 'f' : type[0]) + "4" + swizzles[std::stoi(size)];
}

std::string module_calling(const Overload &overload) {
  std::string call = overload.name + "(";
  for (std::size_t i = 0; i < overload.parameters.size(); ++i)
    call += (i ? ", " : "") + argument(overload, i);
  call += ")";
  // Used within an expression, where no inlining takes the call apart first.
  const std::string first = overload.result == "float" ? call : call + ".x";
  return "layout(binding=0) uniform Inputs { vec4 f4; ivec4 i4; uvec4 u4; float f; int i; uint u; };\n"
         "#pragma QEL stage(vertex)\n"
         "layout(location=0) in vec4 position;\n"
         "layout(location=0) out vec4 v4;\n"
         "layout(location=1) out vec3 v3;\n"
         "layout(location=2) out vec2 v2;\n"
         "layout(location=3) out float v1;\n"
         "void main() { v4 = position; v3 = position.xyz; v2 = position.xy; v1 = position.x; gl_Position = position; }\n"
         "#pragma QEL stage(fragment)\n"
         "layout(location=0) in vec4 v4;\n"
         "layout(location=1) in vec3 v3;\n"
         "layout(location=2) in vec2 v2;\n"
         "layout(location=3) in float v1;\n"
         "layout(location=0) out vec4 color;\n"
         "void main() {\n"
         "  color = vec4(float(" + first + "));\n"
         "}\n";
}

// Whether a disassembled line computes a value of the type with the instruction; the
// generator names types as GLSL does.
bool computes(const std::string &text, const std::string &type, const std::string &instruction) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> parts{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    // "%r = OpFMod %vec2 %a %b" or "%r = OpExtInst %vec2 %set FMin %a %b".
    if (parts.size() > 3 && parts[1] == "=" && parts[3] == "%" + type &&
        (parts[2] == instruction || (parts[2] == "OpExtInst" && parts.size() > 5 && parts[5] == instruction)))
      return true;
  }
  return false;
}

TEST(SpirVScalarOverloads, EveryOverloadValidatesWithItsInstruction) {
  for (const Overload &overload : table_overloads()) {
    SCOPED_TRACE(overload.signature());
    const std::string module = module_calling(overload);
    Qel::GL::SL::SpirVWords words = spirv_of(module);
    EXPECT_EQ(validate_spirv(words).text, "") << module;
    const std::string text = disassemble_spirv(words, false);
    EXPECT_TRUE(computes(text, overload.result, overload.instruction)) << module << text;
  }
}

TEST(SpirVScalarOverloads, TheTableHoldsEveryMixedOverloadOfTheBuiltInModule) {
  std::set<std::string> table;
  for (const Overload &overload : table_overloads())
    table.insert(overload.signature());
  EXPECT_EQ(table, builtin_module_mixed_signatures());
}

}  // namespace

}  // namespace spirv_scalar_overloads_test
}  // namespace
