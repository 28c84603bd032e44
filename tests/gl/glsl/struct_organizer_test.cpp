/*
 * Checks the offsets and matrix majority that the struct organizer writes into a uniform or buffer
 * block. organized compiles a fragment shader that declares the given block and reads two of its
 * members. It does this in SPIRV mode and returns the fragment stage's GLSL. The test then looks
 * for each expected member declaration as an exact substring of that output.
 */
#include "gl/glsl/struct_organizer.h"

#include <gtest/gtest.h>

#include <string>

#include "gl/glsl/compiler.h"

namespace {
namespace struct_organizer_test {

namespace {

using namespace Qel::GL::SL;

// The fragment stage's GLSL after a compile in mode SPIRV, which organizes structs last.
std::string organized(const std::string &declarations) {
  Compiler compiler(Features::latest(Qel::GL::VULKAN));
  // main reads b.first and b.last, so every block under test must have members with those names.
  compiler.set_source("#pragma QEL stage(fragment)\n" + declarations +
                          "layout(location=0) out vec4 color;\n"
                          "void main() { color = vec4(b.first + b.last); }\n",
                      "main");
  compiler.compile(Compiler::SPIRV);
  return compiler.get_stage_glsl(Stage::FRAGMENT);
}

struct OrganizerCase {
  const char *declaration;
  // Each entry must match the output text exactly, qualifier order included. For example,
  // "offset=16, column_major" and "row_major, offset=80" differ in order depending on whether the
  // source gave a majority.
  std::vector<const char *> want;
};

// Offsets by hand: vec3 aligns to 16 and takes 12 bytes; mat4 takes 64.
const OrganizerCase organizer_cases[] = {
    {"layout(std140) uniform B { float first; vec3 middle; float last; } b;\n",
     {"layout(offset=0) float first;", "layout(offset=16) vec3 middle;", "layout(offset=28) float last;"}},
    {"layout(std140) uniform B { float first; layout(offset=64) vec3 middle; float last; } b;\n",
     {"layout(offset=0) float first;", "layout(offset=64) vec3 middle;", "layout(offset=76) float last;"}},
    // An offset behind the running one is raised to it.
    {"layout(std140) uniform B { float first; float second; layout(offset=4) float middle; float last; } b;\n",
     {"layout(offset=4) float second;", "layout(offset=8) float middle;", "layout(offset=12) float last;"}},
    {"layout(std140) uniform B { float first; mat4 m; layout(row_major) mat4 r; float last; } b;\n",
     {"layout(offset=16, column_major) mat4 m;", "layout(row_major, offset=80) mat4 r;",
      "layout(offset=144) float last;"}},
    // The block's majority for the matrices that give none.
    {"layout(std140, row_major) uniform B { float first; mat4 m; layout(column_major) mat4 c; mat4 n[2]; float last; } b;\n",
     {"layout(offset=16, row_major) mat4 m;", "layout(column_major, offset=80) mat4 c;",
      "layout(offset=144, row_major) mat4 n[2];", "layout(offset=272) float last;"}},
    {"layout(std430, column_major) buffer B { float first; mat4 m; float last; } b;\n",
     {"layout(offset=16, column_major) mat4 m;", "layout(offset=80) float last;"}},
};

// In the fourth case, first sits at 0, and m aligns to 16 and ends at 16+64=80. r follows at 80
// and ends at 144, where last goes. In the fifth case, the array n[2] at 144 takes 2×64 bytes,
// which puts last at 272.
TEST(StructOrganizer, GivesMembersOffsetsAndMatricesAMajority) {
  for (const auto &c : organizer_cases) {
    std::string glsl = organized(c.declaration);
    for (const char *want : c.want)
      EXPECT_NE(glsl.find(want), std::string::npos) << want << "\n" << glsl;
  }
}

}  // namespace

}  // namespace struct_organizer_test
}  // namespace
