/*
 * Tests for the GLSL analysis helpers: implicit-conversion and element-type queries, structural
 * type comparison, interface location counting, memory size and alignment, dependency collection
 * for a function, and the set of variables an expression writes. Each test builds small syntax
 * trees by hand with the tree helpers against a BasicTypes table. It then runs one visitor or
 * query over a node and checks either a result field or the returned node set. The compare,
 * locations and memory wrappers each create a fresh visitor, run it and read its result, so no
 * state carries from one check to the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gl/glsl/assignment_collector.h"
#include "gl/glsl/dependency_collector.h"
#include "gl/glsl/location_counter.h"
#include "gl/glsl/memory_requirements_calculator.h"
#include "gl/glsl/type_comparer.h"
#include "gl/glsl/type_queries.h"
#include "tests/gl/glsl/tree_build_helpers.h"

namespace {
namespace analysis_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::RefPtr;

// One row: two type names looked up in BasicTypes and whether can_convert should accept the pair.
struct ConvertCase {
  const char *from, *to;
  bool want;
};
// A type to itself counts as no conversion (int to int is false). ivec2 to uvec2 shows the
// signed-to-unsigned rule applying per component, and ivec3 to vec2 shows that a size mismatch
// blocks a vector conversion.
const ConvertCase convert_cases[] = {
    {"int", "uint", true},    {"int", "float", true},    {"uint", "float", true},
    {"ivec3", "vec3", true},  {"uint", "int", false},    {"float", "int", false},
    {"ivec3", "vec2", false}, {"int", "int", false},     {"bool", "int", false},
    {"ivec2", "uvec2", true}, {"mat2", "mat2x3", false},
};

TEST(TypeQueries, ConvertsSignedToUnsignedAndIntegersToFloats) {
  BasicTypes types;
  // The streamed names tell which row failed, since every row shares one assertion.
  for (const ConvertCase &c : convert_cases)
    EXPECT_EQ(can_convert(types[c.from], types[c.to]), c.want) << c.from << " to " << c.to;
}

TEST(TypeQueries, FindElementTypesAndKinds) {
  BasicTypes types;
  EXPECT_EQ(get_element_type(types["mat3x4"]), &types["float"]);
  EXPECT_EQ(get_element_type(types["ivec2"]), &types["int"]);
  // A scalar is its own element type.
  EXPECT_EQ(get_element_type(types["bool"]), &types["bool"]);
  // A VECTOR declaration left without any other fields has no element to report, so the query
  // returns null.
  BasicTypeDeclaration broken;
  broken.kind = BasicTypeDeclaration::VECTOR;
  EXPECT_EQ(get_element_type(broken), nullptr);
  EXPECT_TRUE(is_numeric_scalar(types["uint"]));
  EXPECT_FALSE(is_numeric_scalar(types["bool"]));
  EXPECT_TRUE(is_vector_or_matrix(types["mat2"]));
  EXPECT_FALSE(is_vector_or_matrix(types["float"]));
}

// A new TypeComparer per call, so one comparison's result never leaks into the next.
bool compare(Node &a, Node &b) {
  TypeComparer comparer;
  comparer.apply(a, b);
  return comparer.result;
}

TEST(TypeComparer, ComparesShapesNotNames) {
  BasicTypes types;
  // A second table gives distinct nodes for the same names, so the vec4 match below cannot rest on
  // pointer identity.
  BasicTypes other;
  EXPECT_TRUE(compare(types["vec4"], other["vec4"]));
  EXPECT_FALSE(compare(types["vec3"], other["vec4"]));
  EXPECT_TRUE(compare(types["vec3"], types["vec3"]));
  // A and B differ only in their names and in which table their float comes from, yet compare
  // equal. A struct against a scalar does not.
  StructDeclaration a, b;
  a.name = "A";
  b.name = "B";
  a.members.body.push_back(variable("float", "x", &types["float"]));
  b.members.body.push_back(variable("float", "x", &other["float"]));
  EXPECT_TRUE(compare(a, b));
  EXPECT_FALSE(compare(a, types["float"]));
}

TEST(TypeComparer, NeedsInt32LiteralSizes) {
  BasicTypes types;
  // Every array built here has the token "4". Only the C++ type held in the Variant differs, so a
  // mismatch comes from the value's type alone.
  auto sized = [&](const Qel::Variant &length) {
    auto array = variable("float", "values", &types["float"]);
    array->array = true;
    array->array_size = literal("4", length, &types["int"]);
    return array;
  };
  auto a = sized(std::int32_t(4)), b = sized(std::int32_t(4)), c = sized(4u);
  EXPECT_TRUE(compare(*a, *b));
  EXPECT_FALSE(compare(*a, *c));
}

std::uint32_t locations(Node &node) {
  LocationCounter counter;
  node.visit(counter);
  return counter.count;
}

// A scalar takes 1 location and a mat4 takes 4, one per column. Arrays multiply: vec2[3] gives 3
// and mat4x3[2] gives 4 columns × 2 = 8. A struct without members takes 0.
TEST(LocationCounter, CountsColumnsAndArrayElements) {
  BasicTypes types;
  auto f = variable("float", "f", &types["float"]);
  auto m = variable("mat4", "m", &types["mat4"]);
  auto v = variable("vec2", "v", &types["vec2"]);
  v->array = true;
  v->array_size = literal("3", std::int32_t(3));
  StructDeclaration empty;
  auto e = variable("E", "e", &empty);
  auto wide = variable("mat4x3", "w", &types["mat4x3"]);
  wide->array = true;
  wide->array_size = literal("2", std::int32_t(2));
  EXPECT_EQ(locations(*f), 1u);
  EXPECT_EQ(locations(*m), 4u);
  EXPECT_EQ(locations(*v), 3u);
  EXPECT_EQ(locations(*e), 0u);
  EXPECT_EQ(locations(*wide), 8u);
}

struct Requirements {
  std::uint32_t size, alignment;
};

// Runs a fresh calculator over the node and returns the size and alignment it ends with.
Requirements memory(Node &node) {
  MemoryRequirementsCalculator calculator;
  node.visit(calculator);
  return {calculator.size, calculator.alignment};
}

TEST(MemoryRequirementsCalculator, LaysOutVectorsMatricesAndStructs) {
  BasicTypes types;
  EXPECT_EQ(memory(types["vec2"]).size, 8u);
  EXPECT_EQ(memory(types["vec2"]).alignment, 8u);
  EXPECT_EQ(memory(types["mat4"]).size, 64u);
  EXPECT_EQ(memory(types["mat4"]).alignment, 16u);
  // mat3 is 3 vec3 columns, each taking 16 bytes, so 48. mat4x3 is 4 such columns, so 64.
  EXPECT_EQ(memory(types["mat3"]).size, 48u);
  EXPECT_EQ(memory(types["mat4x3"]).size, 64u);
  StructDeclaration s;
  auto x = variable("float", "x", &types["float"]);
  x->layout = RefPtr<Layout>(new Layout);
  // The offset qualifier puts x at 8, so x ends at 12 and i runs from 12 to 16. That gives a size
  // of 16, aligned to 4 by the float and int members.
  x->layout->qualifiers = {{"offset", true, 8}};
  s.members.body = {x, variable("int", "i", &types["int"])};
  EXPECT_EQ(memory(s).size, 16u);
  EXPECT_EQ(memory(s).alignment, 4u);
}

// Inner's offset-12 float gives Inner a size of 12 + 4 = 16. That offset must stay inside Inner
// and not move the member that holds an Inner.
TEST(MemoryRequirementsCalculator, KeepsTheOffsetsOfANestedStructToItself) {
  BasicTypes types;
  StructDeclaration inner;
  auto x = variable("float", "x", &types["float"]);
  x->layout = RefPtr<Layout>(new Layout);
  x->layout->qualifiers = {{"offset", true, 12}};
  inner.members.body = {x};
  StructDeclaration outer;
  auto b = variable("Inner", "b", &inner);
  outer.members.body = {variable("float", "a", &types["float"]), b};
  EXPECT_EQ(memory(inner).size, 16u);
  // b follows a at 4: the offset inside Inner is not b's own.
  EXPECT_EQ(memory(outer).size, 20u);
  // Visiting b alone shows it has no offset of its own: -1 even though Inner holds one.
  MemoryRequirementsCalculator calculator;
  b->visit(calculator);
  EXPECT_EQ(calculator.offset, -1);
}

// The body declares l, calls the function itself with l, and reads the global g. The collector
// must stop at the self call.
TEST(DependencyCollector, EndsAtARecursiveCall) {
  BasicTypes types;
  auto global = variable("float", "g", &types["float"]);
  auto function = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  // The function is its own definition, so the call's declaration leads straight back to the node
  // being collected.
  function->definition = function.get();
  auto local = variable("float", "l", &types["float"]);
  auto self_call = call("f", {reference("l", local.get())});
  self_call->declaration = function.get();
  function->body.body = {local, statement(self_call), statement(reference("g", global.get()))};
  std::set<Node *> found = DependencyCollector().apply(*function);
  // The local l is absent because it is declared inside the body. float is reached through the
  // types of the variables.
  EXPECT_EQ(found, (std::set<Node *>{function.get(), global.get(), &types["float"]}));
}

// An element write a[i] = y reports only the array a, not the index i or the value y. Postfix ++
// reports x. A call that only reads y reports nothing.
TEST(AssignmentCollector, FindsTheWrittenVariables) {
  auto a = variable("float", "a"), i = variable("int", "i"), x = variable("int", "x"),
       y = variable("int", "y");
  auto element = assignment("=", binary("[", reference("a", a.get()), reference("i", i.get())),
                            reference("y", y.get()));
  auto increment = unary("++", Qel::GL::SL::Operator::POSTFIX, reference("x", x.get()));
  auto f = call("f", {reference("y", y.get())});
  EXPECT_EQ(AssignmentCollector().apply(*element), (std::set<Node *>{a.get()}));
  EXPECT_EQ(AssignmentCollector().apply(*increment), (std::set<Node *>{x.get()}));
  EXPECT_TRUE(AssignmentCollector().apply(*f).empty());
}

}  // namespace

}  // namespace analysis_test
}  // namespace
