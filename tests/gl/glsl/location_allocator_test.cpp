// Location and binding allocation over the stages of a module. Hashes of the names were
// worked out in Python (FNV-1a 64, halves XORed): "abc" 0xE25EF552, "tex1" and "tex13" land
// on 2 modulo 16, "Block4" on 3 modulo 24.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/glsl/location_allocator.h"
#include "gl/glsl/tree_utils.h"
#include "tests/gl/glsl/pass_helpers.h"
#include "tests/gl/glsl/resolve_helpers.h"

namespace {
namespace location_allocator_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;

// Pins the folded hash for two inputs, so the binding expectations below rest on known values.
TEST(FoldedNameHash, FoldsTheHalvesOfFnv1a64) {
  EXPECT_EQ(folded_name_hash(""), 0x4FD0BFC1u);
  EXPECT_EQ(folded_name_hash("abc"), 0xE25EF552u);
}

// A qualifier's value on a stage's variable, -1 when it has none.
int value(Stage &stage, const std::string &name, const std::string &qualifier) {
  // A missing variable gives -2, so a misspelt name cannot pass as a variable that has no such
  // qualifier (-1).
  VariableDeclaration *variable = find_variable(stage, name);
  if (!variable)
    return -2;
  return get_layout_value(variable->layout.get(), qualifier, -1);
}

// Parses the source for the target's API and runs the allocator once during construction, so the
// stage accessors already show the allocated layouts. The allocate flag is passed straight to
// apply.
struct Allocation {
  explicit Allocation(const std::string &source, Features target = {}, bool allocate = true)
      : prepared(source, target.target_api) {
    LocationAllocator().apply(prepared.module(), target, allocate);
  }
  Stage &vertex() { return prepared.stage(Stage::VERTEX); }
  Stage &fragment() { return prepared.stage(Stage::FRAGMENT); }

  // Built in the initializer list, so the module exists before the constructor body hands it to
  // the allocator.
  PreparedModule prepared;
};

struct LocationCase {
  const char *declarations;
  std::vector<std::pair<const char *, int>> want;
};

// Worked cases: a mat4 at 1 covers 1 to 4, so c lands on 5. With 0 and 2 taken, c fills 1 and d
// skips 2 to reach 3. A mat2 at 1 holds 1 and 2, so b gets 3 to 4 and c gets 5. vec4 a[3] covers 0
// to 2, so b gets 3.
const LocationCase vertex_input_cases[] = {
    {"in vec4 a;\nin vec4 b;", {{"a", 0}, {"b", 1}}},
    // A matrix takes one location per column.
    {"in vec4 a;\nin mat4 b;\nin vec2 c;", {{"a", 0}, {"b", 1}, {"c", 5}}},
    {"layout(location=0) in vec4 a;\nlayout(location=2) in vec4 b;\nin float c;\nin float d;",
     {{"a", 0}, {"b", 2}, {"c", 1}, {"d", 3}}},
    // The search never goes back below its cursor: 0 stays free.
    {"layout(location=1) in mat2 a;\nin mat2 b;\nin vec4 c;", {{"a", 1}, {"b", 3}, {"c", 5}}},
    {"in vec4 a[3];\nin vec4 b;", {{"a", 0}, {"b", 3}}},
};

TEST(LocationAllocator, GivesVertexInputsTheFirstFreeLocations) {
  for (const LocationCase &c : vertex_input_cases) {
    // Each case is its own vertex-only module. A failure message shows the declarations and the
    // variable name.
    Allocation allocation(std::string("#pragma QEL stage(vertex)\n") + c.declarations + "\n");
    for (const auto &[name, location] : c.want)
      EXPECT_EQ(value(allocation.vertex(), name, "location"), location) << c.declarations << ": " << name;
  }
}

// The vertex outputs uv (explicitly 5), normal and flat id pair with fragment inputs of the same
// names. The fragment input extra has no partner, and the vertex a and b are inputs only.
const std::string linked_source = R"(#pragma QEL stage(vertex)
in vec4 a;
in vec4 b;
layout(location=5) out vec2 uv;
out vec3 normal;
flat out int id;
#pragma QEL stage(fragment)
in vec2 uv;
in vec3 normal;
flat in int id;
in vec4 extra;
)";

// Links the outputs and inputs of the same name, as the front end does.
void link(Stage &from, Stage &to, const std::vector<std::string> &names) {
  // Points each pair at each other. Every name must be declared in both stages, because the
  // lookups are used without a check.
  for (const std::string &name : names) {
    VariableDeclaration *out = find_variable(from, name);
    VariableDeclaration *in = find_variable(to, name);
    out->linked_declaration = in;
    in->linked_declaration = out;
  }
}

TEST(LocationAllocator, CopiesLinkedLocationsInTheFirstRun) {
  PreparedModule prepared(linked_source);
  link(prepared.stage(Stage::VERTEX), prepared.stage(Stage::FRAGMENT), {"uv", "normal", "id"});
  // With allocate false, only the explicit location 5 reaches the fragment's uv, and nothing gets
  // a new location.
  LocationAllocator().apply(prepared.module(), Features(), false);
  Stage &fragment = prepared.stage(Stage::FRAGMENT);
  EXPECT_EQ(value(fragment, "uv", "location"), 5);
  EXPECT_EQ(value(fragment, "normal", "location"), -1);
  EXPECT_EQ(value(fragment, "extra", "location"), -1);
  EXPECT_EQ(value(prepared.stage(Stage::VERTEX), "a", "location"), -1);
}

TEST(LocationAllocator, MatchesLinkedStagesAndKeepsFlatOutputsOffTheInputs) {
  PreparedModule prepared(linked_source);
  link(prepared.stage(Stage::VERTEX), prepared.stage(Stage::FRAGMENT), {"uv", "normal", "id"});
  LocationAllocator().apply(prepared.module(), Features(), true);
  Stage &vertex = prepared.stage(Stage::VERTEX);
  Stage &fragment = prepared.stage(Stage::FRAGMENT);
  EXPECT_EQ(value(vertex, "a", "location"), 0);
  EXPECT_EQ(value(vertex, "b", "location"), 1);
  EXPECT_EQ(value(vertex, "uv", "location"), 5);
  // Outputs are numbered apart from inputs, so normal takes 0 even though input a also holds 0.
  EXPECT_EQ(value(vertex, "normal", "location"), 0);
  // Flat: neither 1 (free among the outputs) nor any vertex input's location.
  EXPECT_EQ(value(vertex, "id", "location"), 2);
  // Linked fragment inputs take exactly the locations their vertex outputs got.
  for (const char *name : {"uv", "normal", "id"})
    EXPECT_EQ(value(fragment, name, "location"), value(vertex, name, "location")) << name;
  // The first location no vertex output took.
  EXPECT_EQ(value(fragment, "extra", "location"), 1);
}

TEST(LocationAllocator, SharesUniformLocationsAndBindingsBetweenStages) {
  Allocation allocation(R"(#pragma QEL stage(vertex)
uniform float scale;
uniform sampler2D heights;
#pragma QEL stage(fragment)
uniform vec4 tint;
uniform sampler2D heights;
)");
  for (const char *name : {"heights"}) {
    EXPECT_EQ(value(allocation.fragment(), name, "location"), value(allocation.vertex(), name, "location"));
    EXPECT_EQ(value(allocation.fragment(), name, "binding"), value(allocation.vertex(), name, "binding"));
  }
  // Uniform locations run as one sequence through both stages: scale is 0, the shared heights is
  // 1, and tint goes on to 2.
  EXPECT_EQ(value(allocation.vertex(), "scale", "location"), 0);
  EXPECT_EQ(value(allocation.vertex(), "heights", "location"), 1);
  EXPECT_EQ(value(allocation.fragment(), "tint", "location"), 2);
  // A sampler that nothing else claims gets its name hash modulo 16 as its binding.
  EXPECT_EQ(value(allocation.vertex(), "heights", "binding"), static_cast<int>(folded_name_hash("heights") % 16));
}

struct BindingCase {
  const char *declarations;
  std::vector<std::pair<const char *, int>> want;
};

// tex1 and tex13 hash to the same slot 2, so the one declared second moves on to 3. An explicit
// binding=2 pushes abc from 2 to 3 in the same way. An array keeps its hashed slot.
const BindingCase binding_cases[] = {
    {"uniform sampler2D abc;", {{"abc", 2}}},
    {"uniform sampler2D tex1;\nuniform sampler2D tex13;", {{"tex1", 2}, {"tex13", 3}}},
    {"layout(binding=2) uniform sampler2D tex9;\nuniform sampler2D abc;", {{"tex9", 2}, {"abc", 3}}},
    {"uniform sampler2D abc[4];", {{"abc", 2}}},
    // Storage images count modulo their own limit, 8.
    {"layout(rgba8) uniform image2D abc;", {{"abc", static_cast<int>(0xE25EF552u % 8)}}},
};

TEST(LocationAllocator, DerivesBindingsFromTheNameHash) {
  for (const BindingCase &c : binding_cases) {
    Allocation allocation(std::string("#pragma QEL stage(fragment)\n") + c.declarations + "\n");
    for (const auto &[name, binding] : c.want)
      EXPECT_EQ(value(allocation.fragment(), name, "binding"), binding) << c.declarations << ": " << name;
  }
}

// The instance declaration of the block of the name.
VariableDeclaration &block_instance(Stage &stage, const std::string &block_name) {
  // Finds a block by its block name and returns its instance variable, because the layout sits on
  // the instance. A missing block throws rather than returning nothing.
  for (const Qel::RefPtr<Statement> &statement : stage.content.body)
    if (auto variable = dynamic_cast<VariableDeclaration *>(statement.get()))
      if (variable->block_declaration && variable->block_declaration->block_name == block_name)
        return *variable;
  throw std::logic_error("no block " + block_name);
}

// Fixed's explicit binding of 3 takes Block4's hashed slot, so Block4 moves on to 4 on every API.
// Only Vulkan also gives it set 0.
TEST(LocationAllocator, SkipsExplicitBlockBindingsOnEveryApi) {
  for (Qel::GL::GraphicsApi api : {Qel::GL::OPENGL, Qel::GL::OPENGL_ES, Qel::GL::VULKAN}) {
    Features target;
    target.target_api = api;
    Allocation allocation(R"(#pragma QEL stage(fragment)
layout(binding=3) uniform Fixed { vec4 a; } fixed;
uniform Block4 { vec4 b; } block4;
)", target);
    Layout *layout = block_instance(allocation.fragment(), "Block4").layout.get();
    EXPECT_EQ(get_layout_value(layout, "binding", -1), 4) << api;
    EXPECT_EQ(get_layout_value(layout, "set", -1), api == Qel::GL::VULKAN ? 0 : -1) << api;
  }
}

TEST(LocationAllocator, GivesDescriptorSetsForSpirvOnly) {
  const std::string source = R"(#pragma QEL stage(fragment)
layout(binding=1) uniform sampler2D explicit_binding;
layout(set=1) uniform sampler2D abc;
uniform sampler2D tex1;
layout(push_constant) uniform Push { vec4 p; } push;
)";
  Features vulkan;
  vulkan.target_api = Qel::GL::VULKAN;
  Allocation spirv(source, vulkan);
  Stage &s = spirv.fragment();
  // On Vulkan, bindings are counted per set. abc in set 1 keeps its hashed 2, and tex1 in set 0
  // also gets 2, because only explicit_binding's 1 is taken there.
  EXPECT_EQ(value(s, "explicit_binding", "set"), 0);
  EXPECT_EQ(value(s, "explicit_binding", "binding"), 1);
  EXPECT_EQ(value(s, "abc", "set"), 1);
  EXPECT_EQ(value(s, "abc", "binding"), 2);
  EXPECT_EQ(value(s, "tex1", "set"), 0);
  EXPECT_EQ(value(s, "tex1", "binding"), 2);
  // The push_constant block gets no set or binding and keeps its one qualifier.
  EXPECT_EQ(block_instance(s, "Push").layout->qualifiers.size(), 1u);

  Allocation desktop(source);
  Stage &d = desktop.fragment();
  // On the default target the written set=1 is gone.
  EXPECT_EQ(value(d, "abc", "set"), -1);
  EXPECT_EQ(value(d, "abc", "binding"), 2);
  // In set 0 together with abc, so tex1 moves on.
  EXPECT_EQ(value(d, "tex1", "binding"), 3);
  EXPECT_EQ(block_instance(d, "Push").layout->qualifiers.size(), 1u);
}

TEST(LocationAllocator, LeavesBuiltinsAndFunctionLocalsAlone) {
  Allocation allocation(R"(#pragma QEL stage(vertex)
in vec4 gl_custom;
in vec4 a;
void main()
{
  vec4 local = a;
  gl_Position = local;
}
)");
  // A name starting with gl_ gets no location, so a still takes 0.
  EXPECT_EQ(value(allocation.vertex(), "gl_custom", "location"), -1);
  EXPECT_EQ(value(allocation.vertex(), "a", "location"), 0);
}

TEST(LocationAllocator, ReportsAResourceWithoutFreeBinding) {
  Features target;
  target.texture_binding_range = 1;
  Allocation full("#pragma QEL stage(fragment)\nlayout(binding=0) uniform sampler2D a;\nuniform sampler2D abc;\n",
                  target);
  ASSERT_EQ(full.fragment().diagnostics.size(), 1u);
  const Diagnostic &d = full.fragment().diagnostics[0];
  EXPECT_EQ(d.severity, Diagnostic::ERR);
  EXPECT_EQ(d.source, 0);
  EXPECT_EQ(d.line, 0u);
  EXPECT_EQ(d.message, "No free binding for 'abc'");
  EXPECT_EQ(value(full.fragment(), "abc", "binding"), -1);

  // A range of zero fails the same way even when nothing holds a binding.
  target.texture_binding_range = 0;
  Allocation none("#pragma QEL stage(fragment)\nuniform sampler2D abc;\n", target);
  ASSERT_EQ(none.fragment().diagnostics.size(), 1u);
  EXPECT_EQ(none.fragment().diagnostics[0].message, "No free binding for 'abc'");
}

}  // namespace

}  // namespace location_allocator_test
}  // namespace
