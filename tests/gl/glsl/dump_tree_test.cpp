/*
 * Checks the text DumpTree writes for a stage: a header with the stage name and version, then a
 * tree drawn with box characters. Each node shows its source location, what it is and its type,
 * with ? for a missing type. Trees are built by hand with helpers rather than parsed, so each test
 * sets fields like labels, links, flags and assignment targets directly. Labels such as %1 follow
 * the order in which declarations are first written. With colours on, each piece is wrapped in its
 * own sequence and reset; with colours off no escape byte appears.
 */
#include "gl/glsl/dump_tree.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/gl/glsl/tree_build_helpers.h"

namespace {
namespace dump_tree_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::RefPtr;

// The colour sequences as the dump defines them.
const std::string D = "\x1b[0m";
// As the expected strings use them: T wraps tree prefixes, L locations, LB labels, TY type names,
// N declared names, E an unresolved ?, and D ends each piece.
const std::string T = "\x1b[38;5;250m";
const std::string L = "\x1b[38;5;244m";
const std::string LB = "\x1b[38;5;146m";
const std::string TY = "\x1b[38;5;194m";
const std::string N = "\x1b[38;5;230m";
const std::string E = "\x1b[38;5;210m";

// The stage of the dump's own example: 2 * 3 + 4, all int.
struct ExampleStage {
  // types owns the int declaration the nodes point to; being declared first, it is destroyed after
  // stage.
  BasicTypes types;
  Stage stage{Stage::VERTEX};

  ExampleStage() {
    stage.required_features.glsl_version = Qel::GL::Version(3, 30);
    stage.content.source = 1;
    stage.content.line = 1;
    stage.content.use_braces = true;
    BasicTypeDeclaration *int_type = &types["int"];
    auto lit = [&](const char *token, int value) {
      return at(1, 2, literal(token, value, int_type));
    };
    // 2 * 3 is built first and becomes the left operand of +, so it is drawn as the sum's first
    // child, above the literal 4.
    auto product = at(1, 2, binary("*", lit("2", 2), lit("3", 3), int_type));
    auto sum = at(1, 2, binary("+", product, lit("4", 4), int_type));
    stage.content.body.push_back(at(1, 2, statement(sum)));
  }
};

TEST(DumpTree, WritesTheExampleByteForByte) {
  ExampleStage example;
  std::string dump = DumpTree(false).apply(example.stage);
  EXPECT_EQ(dump, R"(Stage: vertex
├╴Version: 3.30
└╴<1:1> Block {}
  └╴<1:2> expr;
    └╴<1:2> Binary: + -> int
      ├╴<1:2> Binary: * -> int
      │ ├╴<1:2> Literal: 2 -> int
      │ └╴<1:2> Literal: 3 -> int
      └╴<1:2> Literal: 4 -> int
)");
  // With colours off, no escape byte appears; the check below starts at byte 14, the length of
  // "Stage: vertex\n", where the Version line begins.
  EXPECT_EQ(dump.find('\x1b'), std::string::npos);
  // U+251C and U+2574 in UTF-8, three bytes each.
  EXPECT_EQ(dump.substr(14, 6), "\xE2\x94\x9C\xE2\x95\xB4");
}

TEST(DumpTree, ColoursEveryPieceAndEveryLineAfterTheHeader) {
  ExampleStage example;
  std::string dump = DumpTree(true).apply(example.stage);
  // The header line stays plain, while every later line starts with its prefix in T followed by a
  // reset.
  std::string loc = L + "<1:2>" + D;
  EXPECT_EQ(dump, "Stage: vertex\n" +
                      T + "├╴" + D + "Version: 3.30\n" +
                      T + "└╴" + D + L + "<1:1>" + D + " Block {}\n" +
                      T + "  └╴" + D + loc + " expr;\n" +
                      T + "    └╴" + D + loc + " Binary: + -> " + TY + "int" + D + "\n" +
                      T + "      ├╴" + D + loc + " Binary: * -> " + TY + "int" + D + "\n" +
                      T + "      │ ├╴" + D + loc + " Literal: 2 -> " + TY + "int" + D + "\n" +
                      T + "      │ └╴" + D + loc + " Literal: 3 -> " + TY + "int" + D + "\n" +
                      T + "      └╴" + D + loc + " Literal: 4 -> " + TY + "int" + D + "\n");
}

TEST(DumpTree, ColoursLabelsNamesAndUnresolvedTypes) {
  BasicTypes types;
  Stage stage(Stage::FRAGMENT);
  // Only x has a resolved type, so its declaration gets a Type child labelled %2, while the
  // reference to it ends in ? coloured with E.
  auto x = variable("float", "x", &types["float"]);
  stage.content.body.push_back(x);
  stage.content.body.push_back(statement(reference("x", x.get())));
  // With no location set, nodes print <generated>, still coloured as a location.
  std::string loc = L + "<generated>" + D;
  EXPECT_EQ(DumpTree(true).apply(stage),
            "Stage: fragment\n" +
                T + "├╴" + D + "Version: 0.00\n" +
                T + "└╴" + D + loc + " Block (inline)\n" +
                T + "  ├╴" + D + loc + " " + LB + "%1" + D + " " + TY + "float" + D + " " + N + "x" + D + "\n" +
                T + "  │ └╴" + D + "Type: " + LB + "%2" + D + " " + TY + "float" + D + "\n" +
                T + "  └╴" + D + loc + " expr;\n" +
                T + "    └╴" + D + loc + " " + LB + "%1" + D + " " + N + "x" + D + " -> " + E + "?" + D + "\n");
}

// The lines of a dump after the header and the content block's own line.
std::string below_content(const std::string &dump) {
  std::istringstream lines(dump);
  std::string line, result;
  // The loop has an empty body because getline does the skipping: the header, the Version line and
  // the content block's line.
  for (int skipped = 0; skipped < 3 && std::getline(lines, line); ++skipped) {
  }
  while (std::getline(lines, line))
    result += line + "\n";
  return result;
}

// Puts the statements under a braced vertex content block; below_content drops the lines above
// them, leaving each line indented by two spaces.
std::string dump_statements(const std::vector<RefPtr<Statement>> &statements) {
  Stage stage(Stage::VERTEX);
  stage.content.use_braces = true;
  stage.content.body.assign(statements.begin(), statements.end());
  return below_content(DumpTree(false).apply(stage));
}

TEST(DumpTree, WritesExpressions) {
  auto s = reference("s");
  auto access = RefPtr<MemberAccess>(new MemberAccess);
  access->left = s;
  access->member = "v";
  auto swizzle = RefPtr<Swizzle>(new Swizzle);
  swizzle->left = access;
  swizzle->component_group = "zx";
  swizzle->count = 2;
  // The group "zx" is printed as given; the swizzle with count 0 and no group prints a bare ".".
  swizzle->components[0] = 2;
  swizzle->components[1] = 0;
  auto empty_swizzle = RefPtr<Swizzle>(new Swizzle);
  empty_swizzle->left = reference("t");

  auto a = variable("vec4", "a");
  auto add = assignment("+=", reference("a", a.get()), literal("1", 1));
  add->self_referencing = true;
  add->target.declaration = a.get();
  // The chain prints in order as [2], .1 and .xz: the swizzle mask 0b0101 has bits 0 and 2 set,
  // which print as x and z.
  add->target.add_to_chain(Assignment::Target::ARRAY, 2);
  add->target.add_to_chain(Assignment::Target::MEMBER, 1);
  add->target.add_to_chain(Assignment::Target::SWIZZLE, 0b0101);

  auto f = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  f->return_type = "float";
  f->name = "f";
  f->signature = "(int)";
  f->parameters.push_back(variable("int", "n"));
  auto ternary = RefPtr<TernaryExpression>(new TernaryExpression);
  ternary->oper = &Operator::get_operator("?", Operator::TERNARY);
  ternary->condition = reference("c");
  auto f_call = call("f", {literal("1", 1)});
  // Linking the call to f makes it print f's label %2; f's parameter n takes %3 because it is met
  // after f.
  f_call->declaration = f.get();
  ternary->true_expr = f_call;
  auto constructor = call("vec2", {literal("0", 0)});
  // A constructor call prints "(constructor)" and no label, since it has no declaration.
  constructor->constructor = true;
  ternary->false_expr = constructor;

  EXPECT_EQ(dump_statements({statement(unary("-", Operator::PREFIX, swizzle)),
                             statement(empty_swizzle), a, statement(add), f,
                             statement(ternary)}),
            R"(  ├╴<generated> expr;
  │ └╴<generated> Unary: -, prefix -> ?
  │   └╴<generated> Swizzle: .zx -> ?
  │     └╴<generated> Member access: .v (-1) -> ?
  │       └╴<generated> s -> ?
  ├╴<generated> expr;
  │ └╴<generated> Swizzle: . -> ?
  │   └╴<generated> t -> ?
  ├╴<generated> %1 vec4 a
  ├╴<generated> expr;
  │ └╴<generated> Assignment: += (self-referencing) -> ?
  │   ├╴Target: %1 [2] .1 .xz
  │   ├╴<generated> %1 a -> ?
  │   └╴<generated> Literal: 1 -> ?
  ├╴<generated> %2 float f(int) (undefined)
  │ ├╴<generated> %3 int n
  └╴<generated> expr;
    └╴<generated> Ternary: ?: -> ?
      ├╴<generated> c -> ?
      ├╴<generated> Function call: %2 f -> ?
      │ └╴<generated> Literal: 1 -> ?
      └╴<generated> Function call: vec2 (constructor) -> ?
        └╴<generated> Literal: 0 -> ?
)");
}

// Setting the declaration, index and type turns "(-1) -> ?" into "%1 .count (0) -> int".
TEST(DumpTree, WritesResolvedMemberAccessAndPostfixOperators) {
  BasicTypes types;
  auto member = variable("int", "count", &types["int"]);
  auto access = RefPtr<MemberAccess>(new MemberAccess);
  access->left = reference("s");
  access->member = "count";
  access->declaration = member.get();
  access->index = 0;
  access->type = &types["int"];
  auto increment = unary("++", Operator::POSTFIX, access);
  increment->type = &types["int"];
  EXPECT_EQ(dump_statements({member, statement(increment)}),
            R"(  ├╴<generated> %1 int count
  │ └╴Type: %2 int
  └╴<generated> expr;
    └╴<generated> Unary: ++, postfix -> int
      └╴<generated> Member access: %1 .count (0) -> int
        └╴<generated> s -> ?
)");
}

TEST(DumpTree, WritesFunctions) {
  BasicTypes types;
  auto void_type = RefPtr<BasicTypeDeclaration>(new BasicTypeDeclaration);
  void_type->name = "void";
  void_type->kind = BasicTypeDeclaration::VOID;

  auto builtin = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  // Source -1 prints <builtin> and the "(builtin)" suffix; with no signature set, the name is
  // followed by (?).
  builtin->source = -1;
  builtin->return_type = "float";
  builtin->name = "h";
  auto definition = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  definition->return_type = "void";
  definition->name = "g";
  definition->signature = "()";
  // A function whose definition is itself shows its body and no Definition line, while the
  // prototype shows "Definition: %4". The definition's label is %4 because void takes %3 when the
  // prototype's return type is first written.
  definition->definition = definition.get();
  definition->return_type_declaration = void_type.get();
  definition->body.use_braces = true;
  definition->body.body.push_back(jump("discard"));
  definition->body.body.push_back(RefPtr<Return>(new Return));
  auto prototype = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  prototype->return_type = "void";
  prototype->name = "g";
  prototype->signature = "()";
  prototype->definition = definition.get();
  prototype->return_type_declaration = void_type.get();
  // A return with an expression prints "return" with the expression as its child, while the bare
  // Return prints "return;".
  auto value = RefPtr<Return>(new Return);
  value->expression = literal("1", 1);

  EXPECT_EQ(dump_statements({builtin, prototype, definition, value}),
            R"(  ├╴<builtin> %1 float h(?) (builtin)
  ├╴<generated> %2 void g()
  │ ├╴Return type: %3 void
  │ └╴Definition: %4
  ├╴<generated> %4 void g()
  │ ├╴Return type: %3 void
  │ └╴<generated> Block {}
  │   ├╴<generated> discard;
  │   └╴<generated> return;
  └╴<generated> return
    └╴<generated> Literal: 1 -> ?
)");
}

TEST(DumpTree, WritesConditionalsAndLoops) {
  auto then_only = RefPtr<Conditional>(new Conditional);
  then_only->condition = reference("c");
  then_only->body.use_braces = true;
  then_only->body.body.push_back(jump("break"));
  // then_only has an empty else body and prints no else branch; with_else has no braces, so both
  // its blocks print as "(inline)".
  auto with_else = RefPtr<Conditional>(new Conditional);
  with_else->condition = reference("c");
  with_else->body.body.push_back(jump("continue"));
  with_else->else_body.body.push_back(jump("discard"));
  auto empty_loop = RefPtr<Iteration>(new Iteration);
  empty_loop->body.use_braces = true;
  auto i = variable("int", "i");
  // A loop prints Initialization, Condition and Loop sections only for the parts that are set,
  // which is why empty_loop shows just its block.
  auto loop = RefPtr<Iteration>(new Iteration);
  loop->init_statement = i;
  loop->condition = binary("<", reference("i", i.get()), literal("4", 4));
  loop->loop_expression = unary("++", Operator::POSTFIX, reference("i", i.get()));
  loop->body.use_braces = true;
  loop->body.body.push_back(jump("break"));

  EXPECT_EQ(dump_statements({then_only, with_else, empty_loop, loop}),
            R"(  ├╴<generated> if()
  │ ├╴<generated> c -> ?
  │ └╴then
  │   └╴<generated> Block {}
  │     └╴<generated> break;
  ├╴<generated> if()
  │ ├╴<generated> c -> ?
  │ ├╴then
  │ │ └╴<generated> Block (inline)
  │ │   └╴<generated> continue;
  │ └╴else
  │   └╴<generated> Block (inline)
  │     └╴<generated> discard;
  ├╴<generated> for()
  │ └╴<generated> Block {}
  └╴<generated> for()
    ├╴Initialization
    │ └╴<generated> %1 int i
    ├╴Condition
    │ └╴<generated> Binary: < -> ?
    │   ├╴<generated> %1 i -> ?
    │   └╴<generated> Literal: 4 -> ?
    ├╴Loop
    │ └╴<generated> Unary: ++, postfix -> ?
    │   └╴<generated> %1 i -> ?
    └╴<generated> Block {}
      └╴<generated> break;
)");
}

TEST(DumpTree, WritesDeclarations) {
  BasicTypes types;
  auto import = RefPtr<Import>(new Import);
  import->module = "common";
  auto precision = RefPtr<Precision>(new Precision);
  precision->precision = "highp";
  precision->type = "float";
  auto interface_layout = RefPtr<InterfaceLayout>(new InterfaceLayout);
  interface_layout->interface = "uniform";
  // The false flag prints std140 alone, while binding with true and 2 prints "binding=2", as the
  // expected text shows.
  interface_layout->layout.qualifiers = {{"std140", false, 0}, {"binding", true, 2}};

  auto vec3 = RefPtr<BasicTypeDeclaration>(new BasicTypeDeclaration);
  vec3->name = "vec3";
  vec3->kind = BasicTypeDeclaration::VECTOR;
  vec3->size = 3;
  vec3->base_type = &types["float"];
  vec3->extended_alignment = true;
  auto mat3x2 = RefPtr<BasicTypeDeclaration>(new BasicTypeDeclaration);
  mat3x2->name = "mat3x2";
  mat3x2->kind = BasicTypeDeclaration::MATRIX;
  // Columns go in the low 16 bits and rows above them: 3 | 2 << 16 is 131075, printed as "Matrix:
  // 3x2".
  mat3x2->size = 3 | 2 << 16;
  auto real = RefPtr<BasicTypeDeclaration>(new BasicTypeDeclaration);
  real->name = "real";
  // real has a base type but no kind set, which prints as "Alias of" instead of "Base".
  real->base_type = &types["float"];
  auto image = RefPtr<ImageTypeDeclaration>(new ImageTypeDeclaration);
  image->name = "samplerCubeArray";
  image->dimensions = ImageTypeDeclaration::CUBE;
  image->array = true;
  image->base_type = &types["float"];
  image->format = "rgba8";
  // Each set flag gets its own line, in the order Sampled, Shadow, Multisample.
  image->sampled = image->shadow = image->multisample = true;
  auto plain_image = RefPtr<ImageTypeDeclaration>(new ImageTypeDeclaration);
  plain_image->name = "image1D";
  plain_image->dimensions = ImageTypeDeclaration::ONE;

  auto block = RefPtr<StructDeclaration>(new StructDeclaration);
  block->name = "uniform Lighting";
  block->block_name = "Lighting";
  block->extended_alignment = true;
  block->members.body.push_back(variable("vec3", "direction", vec3.get()));
  auto instance = variable("Lighting", "light", block.get());
  instance->interface = "uniform";
  instance->block_declaration = block.get();
  instance->layout = RefPtr<Layout>(new Layout);
  instance->layout->qualifiers = {{"binding", true, 1}};
  instance->array = true;
  instance->array_size = literal("2", 2);
  // The block and its instance point at each other, and both print "Interface block: Lighting"
  // from block_name.
  block->block_declaration = instance.get();
  auto plain_struct = RefPtr<StructDeclaration>(new StructDeclaration);
  plain_struct->name = "Empty";

  auto k = variable("float", "k");
  k->constant = true;
  k->interpolation = "flat";
  k->sampling = "centroid";
  k->interface = "out";
  k->precision = "highp";
  k->array = true;
  k->init_expression = literal("1.0", 1.0f);
  // A linked declaration adds the "(linked)" suffix. k prints "Array []" without a child because
  // it has no size, and its initialiser follows as a sibling.
  k->linked_declaration = instance.get();
  auto position = variable("vec4", "gl_Position");
  position->source = -1;
  position->interface = "out";
  position->linked_declaration = k.get();

  auto passthrough = RefPtr<Passthrough>(new Passthrough);
  // A subscript prints "passthrough[]" with the subscript as a child; the last, empty Passthrough
  // prints just "passthrough".
  passthrough->subscript = literal("0", 0);

  EXPECT_EQ(dump_statements({import, precision, interface_layout, vec3, mat3x2, real, image,
                             plain_image, block, plain_struct, instance, k, position,
                             passthrough, RefPtr<Passthrough>(new Passthrough)}),
            R"(  ├╴<generated> import common
  ├╴<generated> precision highp float
  ├╴<generated> Layout: uniform
  │ └╴<generated> Layout
  │   ├╴std140
  │   └╴binding=2
  ├╴<generated> %1 typedef vec3
  │ ├╴Base: %2 float
  │ ├╴Vector: 3
  │ └╴Extended alignment
  ├╴<generated> %3 typedef mat3x2
  │ └╴Matrix: 3x2
  ├╴<generated> %4 typedef real
  │ └╴Alias of: %2 float
  ├╴<generated> %5 typedef samplerCubeArray
  │ ├╴Dimensions: Cube array
  │ ├╴Element type: %2 float
  │ ├╴Texel format: rgba8
  │ ├╴Sampled
  │ ├╴Shadow
  │ └╴Multisample
  ├╴<generated> %6 typedef image1D
  │ └╴Dimensions: 1D
  ├╴<generated> %7 struct uniform Lighting
  │ ├╴Interface block: Lighting
  │ ├╴Extended alignment
  │ └╴<generated> Block {}
  │   └╴<generated> %8 vec3 direction
  │     └╴Type: %1 vec3
  ├╴<generated> %9 struct Empty
  │ └╴<generated> Block {}
  ├╴<generated> %10 uniform Lighting light
  │ ├╴Type: %7 uniform Lighting
  │ ├╴Interface block: Lighting
  │ ├╴<generated> Layout
  │ │ └╴binding=1
  │ └╴Array []
  │   └╴<generated> Literal: 2 -> ?
  ├╴<generated> %11 const flat centroid out highp float k (linked)
  │ ├╴Array []
  │ └╴<generated> Literal: 1.0 -> ?
  ├╴<builtin> %12 out vec4 gl_Position (builtin)
  ├╴<generated> passthrough[]
  │ └╴<generated> Literal: 0 -> ?
  └╴<generated> passthrough
)");
}

TEST(DumpTree, ListsTheStageNamesInTheHeaderWithTheirLabels) {
  BasicTypes types;
  Stage stage(Stage::GEOMETRY);
  stage.required_features.glsl_version = Qel::GL::Version(4, 60);
  auto block = RefPtr<StructDeclaration>(new StructDeclaration);
  block->name = "uniform Lighting";
  block->block_name = "Lighting";
  auto instance = variable("Lighting", "light", block.get());
  auto main = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  main->return_type = "void";
  main->name = "main";
  main->signature = "()";
  // The header lists types, interface blocks and functions sorted by key, so float comes before
  // vec3 and light before "uniform Lighting". Both keys name one instance, so both print %3, and
  // the body reuses that label. The block struct first appears in the body, as %5.
  stage.types = {{"vec3", &types["vec3"]}, {"float", &types["float"]}};
  stage.interface_blocks = {{"uniform Lighting", instance.get()}, {"light", instance.get()}};
  stage.functions = {{"main()", main.get()}};
  stage.content.body.push_back(instance);
  stage.content.body.push_back(main);
  EXPECT_EQ(DumpTree(false).apply(stage), R"(Stage: geometry
├╴Version: 4.60
├╴Type: %1 float
├╴Type: %2 vec3
├╴Interface block: %3 light
├╴Interface block: %3 uniform Lighting
├╴Function: %4 main()
└╴<generated> Block (inline)
  ├╴<generated> %3 Lighting light
  │ └╴Type: %5 uniform Lighting
  └╴<generated> %4 void main() (undefined)
)");
}

TEST(DumpTree, DrawsBlockVariablesWithoutALastChild) {
  BasicTypes types;
  Stage stage(Stage::FRAGMENT);
  auto a = variable("float", "a");
  auto b = variable("vec2", "b");
  // Declared b before a, yet printed a then b. Every variable line uses ├╴ and none uses └╴, and
  // since the body is empty nothing follows them.
  stage.content.variables = {{"b", b.get()}, {"a", a.get()}};
  EXPECT_EQ(DumpTree(false).apply(stage), R"(Stage: fragment
├╴Version: 0.00
└╴<generated> Block (inline)
  ├╴Variable: %1 float a
  ├╴Variable: %2 vec2 b
)");
}

TEST(DumpTree, WritesTheStoredStepsOfAnAssignmentTarget) {
  auto x = variable("S", "x");
  auto write = assignment("=", reference("x", x.get()), literal("0", 0));
  Assignment::Target &target = write->target;
  target.declaration = x.get();
  target.add_to_chain(Assignment::Target::MEMBER, 3);
  target.add_to_chain(Assignment::Target::SWIZZLE, 0b1010);
  // The index 100 comes out as [63]. The dump shows seven steps, with indices up to [3] even
  // though seven indices were added.
  target.add_to_chain(Assignment::Target::ARRAY, 100);
  for (unsigned index = 0; index < 7; ++index)
    target.add_to_chain(Assignment::Target::ARRAY, index);
  // chain_len counts all ten additions, though only seven steps appear in the dump below.
  ASSERT_EQ(target.chain_len, 10);
  auto odd = assignment("=", reference("x", x.get()), literal("0", 0));
  odd->target.declaration = x.get();
  odd->target.chain_len = 2;
  // chain[0] is not set here, and this two-step chain dumps as just [1].
  odd->target.chain[1] = Assignment::Target::ARRAY | 1;
  EXPECT_EQ(dump_statements({statement(write), statement(odd)}),
            R"(  ├╴<generated> expr;
  │ └╴<generated> Assignment: = -> ?
  │   ├╴Target: %1 .3 .yw [63] [0] [1] [2] [3]
  │   ├╴<generated> %1 x -> ?
  │   └╴<generated> Literal: 0 -> ?
  └╴<generated> expr;
    └╴<generated> Assignment: = -> ?
      ├╴Target: %1 [1]
      ├╴<generated> %1 x -> ?
      └╴<generated> Literal: 0 -> ?
)");
}

struct LocationCase {
  std::int32_t source;
  std::uint32_t line;
  const char *want;
};
// Source -1 prints <builtin>, -2 <internal>, 0 <generated>, and any positive source prints as
// source:line, with the line written as an unsigned value up to 4000000000.
const LocationCase location_cases[] = {
    {-1, 5, "<builtin> break;"},     {-2, 5, "<internal> break;"},
    {0, 5, "<generated> break;"},    {3, 7, "<3:7> break;"},
    {12, 4000000000u, "<12:4000000000> break;"},
};

TEST(DumpTree, NamesTheSourceOfEachNode) {
  for (const LocationCase &c : location_cases)
    EXPECT_EQ(dump_statements({at(c.source, c.line, jump("break"))}),
              std::string("  └╴") + c.want + "\n");
}

struct VersionCase {
  unsigned major, minor;
  const char *want;
};
const VersionCase version_cases[] = {
    {4, 5, "├╴Version: 4.05\n"},
    {3, 0, "├╴Version: 3.00\n"},
    {1, 10, "├╴Version: 1.10\n"},
};

TEST(DumpTree, PadsTheMinorVersionToTwoDigits) {
  for (const VersionCase &c : version_cases) {
    Stage stage(Stage::COMPUTE);
    stage.required_features.glsl_version = Qel::GL::Version(c.major, c.minor);
    std::string dump = DumpTree(false).apply(stage);
    // Cutting at the first └ keeps just the header and the Version line; the minor number is
    // padded to two digits, so 4.5 prints as 4.05 while 1.10 stays.
    EXPECT_EQ(dump.substr(0, dump.find("└")), std::string("Stage: compute\n") + c.want);
  }
}

}  // namespace

}  // namespace dump_tree_test
}  // namespace
