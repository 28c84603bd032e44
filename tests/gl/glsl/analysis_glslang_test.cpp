// The analysis visitors against glslangValidator: implicit conversions, and a std140
// block's layout from its reflection.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gl/glsl/memory_requirements_calculator.h"
#include "gl/glsl/type_queries.h"
#include "tests/gl/glsl/tree_build_helpers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace analysis_glslang_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::RefPtr;

// What glslangValidator prints for its arguments.
std::string glslang(std::vector<std::string> args) {
  args.insert(args.begin(), "glslangValidator");
  ProgramRun run;
  run.program = "/usr/bin/glslangValidator";
  run.args = std::move(args);
  ProgramResult result = run_program(run);
  // Standard output and then standard error in one string, so the parsers below search both.
  return result.out + result.err;
}

TEST(CanConvert, AgreesWithGlslangOnEveryScalarAndVectorPair) {
  BasicTypes types;
  std::vector<std::string> names = {"bool", "int", "uint", "float"};
  // Four scalars and twelve vectors make 16 types, and so 240 ordered pairs of distinct types.
  for (const char *prefix : {"b", "i", "u", ""})
    for (int n = 2; n <= 4; ++n)
      names.push_back(std::string(prefix) + "vec" + std::to_string(n));
  // One shader per pair, all compiled by one run; glslang names each file before its errors.
  ScratchDir dir;
  std::vector<std::string> files;
  for (const std::string &from : names)
    for (const std::string &to : names)
      if (from != to) {
        std::string path = dir / (from + "-" + to + ".frag");
        // Initialising b from a compiles only where GLSL converts from into to implicitly.
        write_bytes(path, "#version 460\nvoid main() { " + from + " a; " + to + " b = a; }\n");
        files.push_back(path);
      }
  std::istringstream output(glslang(files));
  std::set<std::string> refused;
  std::string line, current;
  while (std::getline(output, line)) {
    // A line ending in .frag names the next file, and ERROR lines are charged to the last file
    // named, by its base name.
    if (line.size() > 5 && line.compare(line.size() - 5, 5, ".frag") == 0)
      current = line.substr(line.rfind('/') + 1);
    else if (line.rfind("ERROR:", 0) == 0)
      refused.insert(current);
  }
  // If glslang reported no errors at all, for example because it failed to run, every pair would
  // read as accepted.
  ASSERT_FALSE(refused.empty());
  for (const std::string &from : names)
    for (const std::string &to : names) {
      if (from == to)
        continue;
      bool accepted = !refused.count(from + "-" + to + ".frag");
      EXPECT_EQ(can_convert(types[from], types[to]), accepted) << from << " to " << to;
    }
}

TEST(MemoryRequirementsCalculator, LaysOutAStd140BlockAsGlslangDoes) {
  BasicTypes types;
  // An array member's type as the type resolver makes it inside a uniform block.
  BasicTypeDeclaration vec3_array;
  // Built by hand with extended alignment, as the type resolver marks array types inside a std140
  // block.
  vec3_array.name = "vec3[]";
  vec3_array.kind = BasicTypeDeclaration::ARRAY;
  vec3_array.base_type = &types["vec3"];
  vec3_array.extended_alignment = true;
  StructDeclaration block;
  block.extended_alignment = true;
  block.members.body = {
      variable("float", "a", &types["float"]), variable("vec3", "b", &types["vec3"]),
      variable("mat3", "c", &types["mat3"]), variable("mat2x4", "d", &types["mat2x4"])};
  auto e = variable("vec3", "e", &vec3_array);
  e->array = true;
  e->array_size = literal("4", std::int32_t(4));
  block.members.body.push_back(e);

  // Member offsets as the layout code takes them: each member at the running offset
  // rounded up to its alignment.
  std::string ours;
  std::uint32_t running = 0;
  for (RefPtr<Statement> &member : block.members.body) {
    // Each member gets a fresh calculator, so the size and alignment are that member's alone.
    MemoryRequirementsCalculator calculator(true);
    member->visit(calculator);
    // Rounds up to the member's alignment. After a (4 bytes) running is 4, and vec3's alignment of
    // 16 gives (4 + 15) / 16 * 16 = 16. After b's 12 bytes, 28 rounds up to 32 for c.
    running = (running + calculator.alignment - 1) / calculator.alignment * calculator.alignment;
    ours += static_cast<VariableDeclaration &>(*member).name + ": offset " +
            std::to_string(running) + "\n";
    running += calculator.size;
  }
  MemoryRequirementsCalculator calculator(true);
  // The whole block's size, to be compared with the size glslang reports.
  block.visit(calculator);
  ours += "Block: size " + std::to_string(calculator.size) + "\n";

  ScratchDir dir;
  std::string path = dir / "block.frag";
  write_bytes(path, "#version 460\n"
                    "layout(std140, binding = 0) uniform Block "
                    "{ float a; vec3 b; mat3 c; mat2x4 d; vec3 e[4]; };\n"
                    "layout(location = 0) out vec4 o;\n"
                    "void main() { o = vec4(a) + vec4(b, 1) + vec4(c[0], 1) + d[0] + "
                    "vec4(e[1], 1); }\n");
  // -l links the stage and -q prints its reflection, which supplies the offsets and the block
  // size.
  std::istringstream output(glslang({"-l", "-q", path}));
  std::string theirs, line;
  // The uniforms and the uniform block come first; the stage outputs follow later.
  while (std::getline(output, line) && line.rfind("Buffer variable reflection", 0) != 0) {
    std::size_t comma = line.find(',');
    // Member lines read like "a: offset 0, type ...", and only the text before the first comma is
    // kept. The test for ':' at index 1 fits these one-letter member names.
    if (line.size() > 3 && line[1] == ':' && line.find(": offset ") == 1)
      theirs += line.substr(0, comma) + "\n";
    else if (line.rfind("Block: ", 0) == 0)
      theirs += "Block: size " +
                line.substr(line.find("size ") + 5,
                            line.find(',', line.find("size ")) - line.find("size ") - 5) +
                "\n";
  }
  EXPECT_EQ(ours, theirs);
  // mat3 takes three 16-byte columns (48 bytes, 32 to 80) and mat2x4 takes two (32 bytes, to 112).
  // vec3[4] takes four 16-byte elements (64 bytes, to 176).
  EXPECT_EQ(ours, "a: offset 0\nb: offset 16\nc: offset 32\nd: offset 80\ne: offset 112\n"
                  "Block: size 176\n");
}

}  // namespace

}  // namespace analysis_glslang_test
}  // namespace
