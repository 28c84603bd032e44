// Block layouts in the compiler's SPIR-V against glslangValidator's SPIR-V of the same
// GLSL: every member's offset, array stride and matrix stride agree, std140 and std430.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/core/spirv_module.h"
#include "gl/glsl/compiler.h"
#include "tests/gl/core/spirv_helpers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace spirv_layout_test {

using namespace Qel::GL;

namespace {

struct LayoutCase {
  const char *declarations;
  // A float expression that reads every block, so that none is dropped.
  const char *use;
};

const LayoutCase layout_cases[] = {
    {"struct S { float f[2]; vec2 v; };\n"
     "layout(std140, binding=0) uniform B { float a; mat2 m; S s; float z; };\n",
     "a + m[1][1] + s.f[1] + s.v.y + z"},
    {"struct S { float x; };\n"
     "layout(std430, binding=0) buffer Data { float a; S s; float b; };\n",
     "a + s.x + b"},
    // Scalars after matrices, and matrices of every shape.
    {"layout(std140, binding=0) uniform B { mat3 m; float f; vec2 v; mat2x3 n; float g; mat4 q; float h; };\n"
     "layout(std430, binding=1) buffer D { mat3 dm; float df; vec2 dv; mat2x3 dn; float dg; mat2 dq; float dh; };\n",
     "m[2][2] + f + v.y + n[1][2] + g + q[3][3] + h + dm[2][2] + df + dv.y + dn[1][2] + dg + dq[1][1] + dh"},
    // Arrays of matrices.
    {"layout(std140, binding=0) uniform B { mat2 a[2]; mat3 b[2]; float c; vec3 d[3]; float e; };\n"
     "layout(std430, binding=1) buffer D { mat2 da[2]; mat3 db[2]; float dc; vec3 dd[3]; float de; float df[3]; };\n",
     "a[1][1][1] + b[1][2][2] + c + d[2].z + e + da[1][1][1] + db[1][2][2] + dc + dd[2].z + de + df[2]"},
    // Structs with arrays, arrays of structs, nested structs.
    {"struct T { vec3 p[3]; float w; };\n"
     "struct U { T t; vec2 q; float r[2]; };\n"
     "layout(std140, binding=0) uniform B { float a; T t; U u[2]; float b; };\n",
     "a + t.p[2].x + t.w + u[1].t.p[1].y + u[1].q.x + u[1].r[1] + b"},
    {"struct T { vec3 p[3]; float w; };\n"
     "struct U { T t; vec2 q; float r[2]; };\n"
     "layout(std430, binding=0) buffer D { float a; T t; U u[2]; float b; };\n",
     "a + t.p[2].x + t.w + u[1].t.p[1].y + u[1].q.x + u[1].r[1] + b"},
    // Row-major matrices are laid out as arrays of their rows.
    {"layout(std140, binding=0) uniform B { float a; layout(row_major) mat3x2 r; float x; layout(row_major) mat2x3 q; "
     "float y; };\n"
     "layout(std430, binding=1) buffer D { float da; layout(row_major) mat3x2 dr; float dx; layout(row_major) mat2x3 dq; "
     "float dy; };\n",
     "a + r[2][1] + x + q[1][2] + y + da + dr[2][1] + dx + dq[1][2] + dy"},
    // Arrays of row-major matrices step by their rows' size.
    {"layout(std140, binding=0) uniform B { float a; layout(row_major) mat2x3 r[2]; mat2x3 c[2]; float b; };\n"
     "layout(std430, binding=1) buffer D { float da; layout(row_major) mat2x3 dr[2]; mat2x3 dc[2]; float db; };\n",
     "a + r[1][1][2] + c[1][1][2] + b + da + dr[1][1][2] + dc[1][1][2] + db"},
    // A struct's matrices take the majority of the block or member holding it.
    {"struct M { mat2x3 m; float f; };\n"
     "struct N { M inner; mat3x2 n[2]; };\n"
     "layout(std140, row_major, binding=0) uniform B { float a; M s; N t; layout(column_major) M u; };\n"
     "layout(std430, binding=1) buffer D { float da; layout(row_major) N dn; M dm; N dc; };\n",
     "a + s.m[1][2] + s.f + t.inner.m[1][2] + t.n[1][2][1] + u.m[1][2] + da + dn.inner.m[1][2] + dn.n[1][2][1] + "
     "dm.m[1][2] + dc.n[1][2][1]"},
    // One struct in a std140 and in a std430 block.
    {"struct S { float f[2]; vec2 v; mat2 m; };\n"
     "layout(std140, binding=0) uniform B { float a; S s; float b; };\n"
     "layout(std430, binding=1) buffer D { float da; S ds; float db; S dss[2]; };\n",
     "a + s.f[1] + s.v.y + s.m[1][1] + b + da + ds.f[1] + ds.v.y + ds.m[1][1] + db + dss[1].m[0][1]"},
};

// One line per member of every block: its path, offset, and array and matrix strides.
void flatten(const SpirVModule::Structure &structure, const std::string &prefix, std::vector<std::string> &lines) {
  for (const SpirVModule::StructMember &member : structure.members) {
    std::string line = prefix + member.name + " offset " + std::to_string(member.offset);
    if (member.array_size)
      line += " array stride " + std::to_string(member.array_stride);
    if (member.matrix_stride)
      line += " matrix stride " + std::to_string(member.matrix_stride);
    lines.push_back(line);
    if (member.structure)
      flatten(*member.structure, prefix + member.name + ".", lines);
  }
}

std::map<std::string, std::vector<std::string>> block_layouts(const SpirVModule &module) {
  std::map<std::string, std::vector<std::string>> blocks;
  for (const SpirVModule::Variable &variable : module.get_variables())
    if (variable.structure && (variable.storage_class == 2 || variable.storage_class == 12))
      flatten(*variable.structure, "", blocks[variable.structure->name]);
  return blocks;
}

std::vector<std::uint32_t> glslang_spirv(const std::string &glsl) {
  QelTest::ScratchDir dir;
  const std::string source = dir / "stage.frag";
  const std::string output = dir / "stage.spv";
  QelTest::write_bytes(source, glsl);
  QelTest::ProgramRun run;
  run.program = "/usr/bin/glslangValidator";
  run.args = {"glslangValidator", "-V", "--target-env", "vulkan1.2", "-o", output, source};
  QelTest::ProgramResult result = QelTest::run_program(run);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  std::string bytes = QelTest::read_bytes(output);
  std::vector<std::uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

std::string fragment_body(const LayoutCase &c) {
  return std::string(c.declarations) +
         "layout(location=0) out vec4 color;\n"
         "void main() { color = vec4(" +
         c.use + "); }\n";
}

std::unique_ptr<SpirVModule> compiled(const std::string &body) {
  SL::Compiler compiler(SL::Features::latest(VULKAN));
  compiler.set_source("#pragma QEL stage(fragment)\n" + body, "main");
  compiler.compile(SL::Compiler::SPIRV);
  return QelTest::load_words(compiler.get_combined_spirv());
}

// std140 by hand: the matrix's columns and the float array's elements take 16 bytes
// each, and the struct starts and ends on 16.
TEST(SpirVLayout, LaysOutTheFirstBlockAsCountedByHand) {
  const std::vector<std::string> want = {"a offset 0",          "m offset 16 matrix stride 16",
                                         "s offset 48",         "s.f offset 0 array stride 16",
                                         "s.v offset 32",       "z offset 96"};
  EXPECT_EQ(block_layouts(*compiled(fragment_body(layout_cases[0])))["B"], want);
}

TEST(SpirVLayout, BlocksAreLaidOutAsGlslangLaysThemOut) {
  for (const LayoutCase &c : layout_cases) {
    const std::string body = fragment_body(c);
    auto ours = compiled(body);
    auto reference = QelTest::load_words(glslang_spirv("#version 450\n" + body));
    std::map<std::string, std::vector<std::string>> want = block_layouts(*reference);
    EXPECT_FALSE(want.empty()) << c.declarations;
    EXPECT_EQ(block_layouts(*ours), want) << c.declarations;
  }
}

}  // namespace

}  // namespace spirv_layout_test
}  // namespace
