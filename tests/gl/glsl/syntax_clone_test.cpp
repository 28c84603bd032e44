/*
 * Checks that cloning a syntax node makes a copy of the same class that owns its own copies of
 * child nodes. The copy keeps the plain values and drops the references that were resolved against
 * the original's place in a tree. clone_cases builds one case per behaviour. Each case is a
 * factory that fills a node with resolved data and a check that compares the original with its
 * clone. Nodes in Elsewhere stand for declarations outside the tree, so a kept reference shows up
 * as pointer equality. A dropped one shows up as nullptr. The main test also compares live heap
 * bytes before and after each case, when the probe is available. This shows that both trees are
 * fully released.
 */
#include "gl/glsl/syntax.h"

#include "gl/glsl/operator.h"

#include "tests/core/heap_probe.h"
#include "tests/gl/glsl/syntax_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace syntax_clone_test {

namespace {

using namespace Qel::GL::SL;
using Qel::RefPtr;
using QelTest::class_name;
using QelTest::make;

// One operator pointer, looked up once. The checks can then compare the copy's oper by identity.
const Operator *const some_operator = &Operator::get_operator("+", Operator::BINARY);

// Nodes that resolved references point at; they live outside the trees under test.
struct Elsewhere {
  // Target for resolved variable references.
  VariableDeclaration variable;
  // A definition other than the function under test, used to show that a foreign definition is
  // dropped.
  FunctionDeclaration function;
  // Type target, which some classes keep and others reset.
  BasicTypeDeclaration type;
  ImageTypeDeclaration image;
  // Block that a variable declaration's block_declaration points at.
  StructDeclaration strct;
  // Parent given to the Block case so the copy can be shown to have none.
  Block block;
};
// The nodes are built on the first call. clone_cases makes that call before any heap count is
// taken. Because they are static, every case points into the same objects, so pointer comparisons
// work across cases.
Elsewhere &elsewhere() {
  static Elsewhere nodes;
  return nodes;
}

// A resolved reference. Cases that embed it as a child show that the child is copied, not shared.
RefPtr<Expression> name(const char *text) {
  auto ref = make<VariableReference>();
  ref->name = text;
  ref->declaration = &elsewhere().variable;
  return ref;
}

RefPtr<Statement> jump(const char *keyword) {
  auto j = make<Jump>();
  j->keyword = keyword;
  return j;
}

// A child of the copy is a new node of the same class, not the original's.
void expect_copied(const Node *original, const Node *copy) {
  ASSERT_NE(original, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  // class_name visits through a non-const Node, hence the casts; the visit only reads the class.
  EXPECT_EQ(class_name(const_cast<Node &>(*copy)), class_name(const_cast<Node &>(*original)));
}

template <typename P>
void expect_copied(const RefPtr<P> &original, const RefPtr<P> &copy) {
  expect_copied(original.get(), copy.get());
}

// Children are compared pairwise in order. The copy's scope data (variables map and parent) must
// start empty, because it described where the original sat.
void expect_copied(const Block &original, const Block &copy) {
  ASSERT_EQ(copy.body.size(), original.body.size());
  for (auto o = original.body.begin(), c = copy.body.begin(); o != original.body.end(); ++o, ++c)
    expect_copied(*o, *c);
  EXPECT_EQ(copy.use_braces, original.use_braces);
  EXPECT_TRUE(copy.variables.empty());
  EXPECT_EQ(copy.parent, nullptr);
}

// label names the case in failure traces. make builds a fresh resolved node on each call, so two
// tests can use the same cases.
struct CloneCase {
  std::string label;
  std::function<RefPtr<Node>()> make;
  std::function<void(Node &original, Node &copy)> check;
};

// A case for class T: make builds a resolved node, check compares it with its clone.
template <typename T>
CloneCase clone_case(std::string label, std::function<void(T &)> fill,
                     std::function<void(T &original, T &copy)> check) {
  return {label,
          [fill] {
            auto node = make<T>();
            node->source = 3;
            node->line = 17;
            fill(*node);
            return RefPtr<Node>(node);
          },
          [check](Node &original, Node &copy) {
            // The clone's class has already been compared by the caller. This cast hands the check
            // the concrete types.
            check(dynamic_cast<T &>(original), dynamic_cast<T &>(copy));
          }};
}

std::vector<CloneCase> clone_cases() {
  Elsewhere &e = elsewhere();
  return {
      clone_case<Block>(
          "Block",
          [&e](Block &b) {
            // Two children, so the pairwise comparison covers more than one position.
            b.body = {jump("break"), jump("continue")};
            b.use_braces = true;
            // A filled variables map and parent, which the Block overload of expect_copied expects
            // to find empty on the copy.
            b.variables["x"] = &e.variable;
            b.parent = &e.block;
          },
          [](Block &o, Block &c) {
            expect_copied(o, c);
            EXPECT_TRUE(c.use_braces);
          }),
      clone_case<Literal>(
          "Literal owns its value",
          [](Literal &l) {
            l.token = "1.5";
            l.value = 1.5f;
          },
          [](Literal &o, Literal &c) {
            // Changing the original after cloning must leave the copy's 1.5, which shows that the
            // copy does not share the value.
            o.value = 2.0f;
            EXPECT_EQ(c.value.value<float>(), 1.5f);
            EXPECT_EQ(c.token, "1.5");
          }),
      clone_case<VariableReference>(
          "VariableReference keeps the expression fields",
          [&e](VariableReference &r) {
            r.name = "x";
            r.declaration = &e.variable;
            r.oper = some_operator;
            r.type = &e.type;
            r.lvalue = true;
          },
          [&e](VariableReference &, VariableReference &c) {
            EXPECT_EQ(c.name, "x");
            // The declaration is reset, while the expression fields oper, type and lvalue survive.
            EXPECT_EQ(c.declaration, nullptr);
            EXPECT_EQ(c.oper, some_operator);
            EXPECT_EQ(c.type, &e.type);
            EXPECT_TRUE(c.lvalue);
          }),
      clone_case<MemberAccess>(
          "MemberAccess resolved",
          [&e](MemberAccess &m) {
            m.left = name("s");
            m.member = "m";
            m.declaration = &e.variable;
            m.index = 2;
            m.oper = some_operator;
          },
          [](MemberAccess &o, MemberAccess &c) {
            expect_copied(o.left, c.left);
            EXPECT_EQ(c.member, "m");
            EXPECT_EQ(c.declaration, nullptr);
            // index goes back to its default of -1 along with the declaration, even though the
            // original had 2.
            EXPECT_EQ(c.index, -1);
            EXPECT_EQ(c.oper, some_operator);
          }),
      clone_case<Swizzle>(
          "Swizzle resolved",
          [](Swizzle &s) {
            s.left = name("v");
            s.component_group = "zx";
            s.count = 2;
            // The resolved component indices for "zx" are kept, since they depend only on the
            // text.
            s.components[0] = 2;
            s.components[1] = 0;
          },
          [](Swizzle &o, Swizzle &c) {
            expect_copied(o.left, c.left);
            EXPECT_EQ(c.component_group, "zx");
            EXPECT_EQ(c.count, 2u);
            EXPECT_EQ(c.components[0], 2);
            EXPECT_EQ(c.components[1], 0);
          }),
      clone_case<UnaryExpression>(
          "UnaryExpression", [](UnaryExpression &u) { u.expression = name("a"); },
          [](UnaryExpression &o, UnaryExpression &c) { expect_copied(o.expression, c.expression); }),
      clone_case<BinaryExpression>(
          "BinaryExpression",
          [](BinaryExpression &b) {
            b.left = name("a");
            b.right = name("b");
          },
          [](BinaryExpression &o, BinaryExpression &c) {
            expect_copied(o.left, c.left);
            expect_copied(o.right, c.right);
          }),
      clone_case<Assignment>(
          "Assignment empties its target",
          [&e](Assignment &a) {
            a.left = name("a");
            a.right = name("b");
            a.self_referencing = true;
            a.target.declaration = &e.variable;
            // This adds one entry, making chain_len 1 on the original. The copy must show length 0
            // and a zero first entry.
            a.target.add_to_chain(Assignment::Target::MEMBER, 1);
          },
          [](Assignment &o, Assignment &c) {
            expect_copied(o.left, c.left);
            expect_copied(o.right, c.right);
            EXPECT_TRUE(c.self_referencing);
            EXPECT_EQ(c.target.declaration, nullptr);
            EXPECT_EQ(c.target.chain_len, 0);
            EXPECT_EQ(c.target.chain[0], 0);
          }),
      clone_case<TernaryExpression>(
          "TernaryExpression",
          [](TernaryExpression &t) {
            t.condition = name("c");
            t.true_expr = name("a");
            t.false_expr = name("b");
          },
          [](TernaryExpression &o, TernaryExpression &c) {
            expect_copied(o.condition, c.condition);
            expect_copied(o.true_expr, c.true_expr);
            expect_copied(o.false_expr, c.false_expr);
          }),
      clone_case<FunctionCall>(
          "FunctionCall",
          [&e](FunctionCall &f) {
            f.name = "vec2";
            f.constructor = true;
            f.arguments = {name("a"), name("b")};
            f.declaration = &e.function;
          },
          [](FunctionCall &o, FunctionCall &c) {
            EXPECT_EQ(c.name, "vec2");
            EXPECT_TRUE(c.constructor);
            ASSERT_EQ(c.arguments.size(), 2u);
            expect_copied(o.arguments[0], c.arguments[0]);
            expect_copied(o.arguments[1], c.arguments[1]);
            EXPECT_EQ(c.declaration, nullptr);
          }),
      clone_case<ExpressionStatement>(
          "ExpressionStatement", [](ExpressionStatement &s) { s.expression = name("a"); },
          [](ExpressionStatement &o, ExpressionStatement &c) {
            expect_copied(o.expression, c.expression);
          }),
      clone_case<Import>(
          "Import", [](Import &i) { i.module = "lighting"; },
          [](Import &, Import &c) { EXPECT_EQ(c.module, "lighting"); }),
      clone_case<Precision>(
          "Precision",
          [](Precision &p) {
            p.precision = "highp";
            p.type = "float";
          },
          [](Precision &, Precision &c) {
            EXPECT_EQ(c.precision, "highp");
            EXPECT_EQ(c.type, "float");
          }),
      clone_case<Layout>(
          "Layout", [](Layout &l) { l.qualifiers = {{"location", true, 3}, {"std140", false, 0}}; },
          [](Layout &, Layout &c) {
            ASSERT_EQ(c.qualifiers.size(), 2u);
            EXPECT_EQ(c.qualifiers[0].name, "location");
            EXPECT_TRUE(c.qualifiers[0].has_value);
            EXPECT_EQ(c.qualifiers[0].value, 3);
            EXPECT_EQ(c.qualifiers[1].name, "std140");
            EXPECT_FALSE(c.qualifiers[1].has_value);
          }),
      clone_case<InterfaceLayout>(
          "InterfaceLayout",
          [](InterfaceLayout &i) {
            i.interface = "uniform";
            i.layout.qualifiers = {{"std140", false, 0}};
            i.layout.line = 9;
          },
          [](InterfaceLayout &, InterfaceLayout &c) {
            EXPECT_EQ(c.interface, "uniform");
            ASSERT_EQ(c.layout.qualifiers.size(), 1u);
            EXPECT_EQ(c.layout.qualifiers[0].name, "std140");
            EXPECT_EQ(c.layout.line, 9u);
          }),
      clone_case<BasicTypeDeclaration>(
          "BasicTypeDeclaration drops base_type",
          [&e](BasicTypeDeclaration &t) {
            t.name = "uvec3";
            t.kind = BasicTypeDeclaration::VECTOR;
            t.size = 3;
            t.sign = false;
            t.extended_alignment = true;
            t.base = "uint";
            // base_type is reset, while the image type below keeps its base_type and base_image.
            t.base_type = &e.type;
          },
          [](BasicTypeDeclaration &, BasicTypeDeclaration &c) {
            EXPECT_EQ(c.name, "uvec3");
            EXPECT_EQ(c.kind, BasicTypeDeclaration::VECTOR);
            EXPECT_EQ(c.size, 3u);
            EXPECT_FALSE(c.sign);
            EXPECT_TRUE(c.extended_alignment);
            EXPECT_EQ(c.base, "uint");
            EXPECT_EQ(c.base_type, nullptr);
          }),
      clone_case<ImageTypeDeclaration>(
          "ImageTypeDeclaration keeps base_type and base_image",
          [&e](ImageTypeDeclaration &t) {
            t.name = "image2DArray";
            t.dimensions = ImageTypeDeclaration::THREE;
            t.array = true;
            t.sampled = true;
            t.shadow = true;
            t.multisample = true;
            t.base = "float";
            t.format = "rgba8";
            t.base_type = &e.type;
            t.base_image = &e.image;
          },
          [&e](ImageTypeDeclaration &, ImageTypeDeclaration &c) {
            EXPECT_EQ(c.name, "image2DArray");
            EXPECT_EQ(c.dimensions, ImageTypeDeclaration::THREE);
            EXPECT_TRUE(c.array && c.sampled && c.shadow && c.multisample);
            EXPECT_EQ(c.base, "float");
            EXPECT_EQ(c.format, "rgba8");
            EXPECT_EQ(c.base_type, &e.type);
            EXPECT_EQ(c.base_image, &e.image);
          }),
      clone_case<StructDeclaration>(
          "StructDeclaration drops block_declaration",
          [&e](StructDeclaration &s) {
            s.name = "uniform Lights";
            s.block_name = "Lights";
            // One member and a filled variables map. The copy must have a copied member but an
            // empty map.
            s.members.body = {make<VariableDeclaration>()};
            s.members.variables["m"] = &e.variable;
            s.extended_alignment = true;
            // block_declaration is set so the copy can be shown to drop it.
            s.block_declaration = &e.variable;
          },
          [](StructDeclaration &o, StructDeclaration &c) {
            expect_copied(o.members, c.members);
            EXPECT_TRUE(c.members.use_braces);
            EXPECT_EQ(c.block_name, "Lights");
            EXPECT_TRUE(c.extended_alignment);
            EXPECT_EQ(c.block_declaration, nullptr);
          }),
      clone_case<VariableDeclaration>(
          "VariableDeclaration",
          [&e](VariableDeclaration &v) {
            v.layout = make<Layout>();
            v.constant = true;
            v.sampling = "centroid";
            v.interpolation = "flat";
            v.interface = "out";
            v.precision = "highp";
            v.type = "vec4";
            v.name = "colour";
            v.array = true;
            // array_size and init_expression are child expressions and get copied. The three
            // declaration pointers below are all reset.
            v.array_size = name("n");
            v.init_expression = name("c");
            v.type_declaration = &e.type;
            v.block_declaration = &e.strct;
            v.linked_declaration = &e.variable;
          },
          [](VariableDeclaration &o, VariableDeclaration &c) {
            expect_copied(o.layout, c.layout);
            expect_copied(o.array_size, c.array_size);
            expect_copied(o.init_expression, c.init_expression);
            EXPECT_TRUE(c.constant);
            EXPECT_EQ(c.sampling, "centroid");
            EXPECT_EQ(c.interpolation, "flat");
            EXPECT_EQ(c.interface, "out");
            EXPECT_EQ(c.precision, "highp");
            EXPECT_EQ(c.type, "vec4");
            EXPECT_EQ(c.name, "colour");
            EXPECT_TRUE(c.array);
            EXPECT_EQ(c.type_declaration, nullptr);
            EXPECT_EQ(c.block_declaration, nullptr);
            EXPECT_EQ(c.linked_declaration, nullptr);
          }),
      clone_case<FunctionDeclaration>(
          "FunctionDeclaration that is its own definition",
          [&e](FunctionDeclaration &f) {
            f.return_type = "float";
            f.name = "f";
            f.parameters = {make<VariableDeclaration>()};
            f.is_virtual = true;
            f.is_override = true;
            f.body.body = {jump("discard")};
            f.body.use_braces = true;
            f.signature = "(float)";
            // A function that is its own definition. The copy must point at itself, c, and not at
            // the original.
            f.definition = &f;
            f.return_type_declaration = &e.type;
          },
          [](FunctionDeclaration &o, FunctionDeclaration &c) {
            EXPECT_EQ(c.definition, &c);
            EXPECT_EQ(c.return_type, "float");
            EXPECT_EQ(c.name, "f");
            ASSERT_EQ(c.parameters.size(), 1u);
            expect_copied(o.parameters[0], c.parameters[0]);
            EXPECT_TRUE(c.is_virtual);
            EXPECT_TRUE(c.is_override);
            expect_copied(o.body, c.body);
            EXPECT_EQ(c.signature, "(float)");
            EXPECT_EQ(c.return_type_declaration, nullptr);
          }),
      clone_case<FunctionDeclaration>(
          "FunctionDeclaration without a body",
          [&e](FunctionDeclaration &f) { f.definition = &e.function; },
          [](FunctionDeclaration &, FunctionDeclaration &c) { EXPECT_EQ(c.definition, nullptr); }),
      clone_case<Conditional>(
          "Conditional",
          [](Conditional &i) {
            i.condition = name("c");
            i.body.body = {jump("break")};
            i.else_body.body = {jump("continue")};
          },
          [](Conditional &o, Conditional &c) {
            expect_copied(o.condition, c.condition);
            expect_copied(o.body, c.body);
            expect_copied(o.else_body, c.else_body);
          }),
      clone_case<Iteration>(
          "Iteration",
          [](Iteration &i) {
            i.init_statement = make<VariableDeclaration>();
            i.condition = name("c");
            i.loop_expression = name("i");
            i.body.body = {jump("break")};
          },
          [](Iteration &o, Iteration &c) {
            expect_copied(o.init_statement, c.init_statement);
            expect_copied(o.condition, c.condition);
            expect_copied(o.loop_expression, c.loop_expression);
            expect_copied(o.body, c.body);
          }),
      clone_case<Iteration>(
          "Iteration without optional children", [](Iteration &) {},
          [](Iteration &, Iteration &c) {
            // Absent optional children stay absent; cloning does not create empty ones.
            EXPECT_FALSE(c.init_statement);
            EXPECT_FALSE(c.condition);
            EXPECT_FALSE(c.loop_expression);
          }),
      clone_case<Passthrough>(
          "Passthrough", [](Passthrough &p) { p.subscript = name("i"); },
          [](Passthrough &o, Passthrough &c) { expect_copied(o.subscript, c.subscript); }),
      clone_case<Return>(
          "Return", [](Return &r) { r.expression = name("x"); },
          [](Return &o, Return &c) { expect_copied(o.expression, c.expression); }),
      clone_case<Jump>(
          "Jump", [](Jump &j) { j.keyword = "discard"; },
          [](Jump &, Jump &c) { EXPECT_EQ(c.keyword, "discard"); }),
  };
}

TEST(NodeClone, CopiesOwnedChildrenAndResetsPlaceDependentReferences) {
  for (const auto &c : clone_cases()) {
    SCOPED_TRACE(c.label);
    // With no heap probe the start is 0 and the final comparison is skipped.
    const std::size_t heap_at_start =
        QelTest::heap_probe_available() ? QelTest::live_heap_bytes() : 0;
    {
      RefPtr<Node> original = c.make();
      // The clone's result is adopted by a RefPtr, which then owns the copy.
      RefPtr<Node> copy(original->clone());
      EXPECT_NE(copy.get(), original.get());
      EXPECT_EQ(class_name(*copy), class_name(*original));
      EXPECT_EQ(copy->source, 3);
      EXPECT_EQ(copy->line, 17u);
      // The check runs while both trees are alive. Some checks change the original to show the
      // copy is independent.
      c.check(*original, *copy);
    }
    // Both trees, copied children and count blocks included, are freed again.
    if (QelTest::heap_probe_available()) {
      EXPECT_EQ(QelTest::live_heap_bytes(), heap_at_start);
    }
  }
}

TEST(NodeClone, CoversEveryNodeClass) {
  std::vector<std::string> classes;
  for (const auto &c : clone_cases()) {
    std::string cls = class_name(*c.make());
    // Equal class names are collapsed only when they are next to each other. This is enough
    // because the two FunctionDeclaration cases are adjacent, and so are the two Iteration cases.
    // The 27 cases thus count as 25 classes.
    if (classes.empty() || classes.back() != cls)
      classes.push_back(cls);
  }
  // 25 is the number of node classes that ClassNamer and the visit table in syntax_test list.
  EXPECT_EQ(classes.size(), 25u);
}

TEST(NodeClone, CovariantResultNeedsNoCast) {
  Conditional conditional;
  conditional.condition = name("c");
  // These lines compile only if each class's clone returns its own class. The first result is
  // already an Expression and the second a Conditional, so no cast is needed.
  RefPtr<Expression> condition(conditional.condition->clone());
  RefPtr<Conditional> copy(conditional.clone());
  EXPECT_EQ(class_name(*condition), "VariableReference");
  EXPECT_EQ(class_name(*copy), "Conditional");
}

}  // namespace

}  // namespace syntax_clone_test
}  // namespace
