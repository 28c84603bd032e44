/*
 * Tests the order in which TraversingVisitor walks a tree, and how it keeps current_block while it
 * walks. Recorder turns each block entry, name use or declaration, and jump into a text event that
 * names the block current at that moment. Each test builds a small tree, names its blocks, walks
 * it from the outermost block and compares the event list. Further tests check that current_block
 * is back to null after a walk and is restored when a visit throws. They also check that the
 * expression hook can swap a child in place.
 */
#include "gl/glsl/traversing_visitor.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/gl/glsl/tree_build_helpers.h"

namespace {
namespace traversing_visitor_test {

namespace {

using namespace Qel::GL::SL;
using namespace QelTest;
using Qel::RefPtr;

// Writes down, in walk order, the blocks entered, the names referenced or declared with
// the block that is current at that moment, and the jumps.
class Recorder : public TraversingVisitor {
public:
  using TraversingVisitor::visit;

  // Blocks are keyed by address, so a block must stay where it is while it is named; blocks held
  // by value inside nodes, such as a function's body, are named through that member's address.
  void name_block(Block &block, const std::string &name) { block_names[&block] = name; }
  std::string block_name(const Block *block) const {
    auto found = block_names.find(block);
    // Unnamed blocks and a null current_block both print as "(null)", so "enter outer from (null)"
    // means the walk began with no block current.
    return found == block_names.end() ? "(null)" : found->second;
  }

  // As the expected events show ("enter body from outer"), enter runs while current_block still
  // points at the enclosing block.
  void enter(Block &block) override {
    events.push_back("enter " + block_name(&block) + " from " + block_name(current_block));
  }
  void visit(VariableReference &reference) override {
    events.push_back("use " + reference.name + " in " + block_name(current_block));
  }
  // The base visit is called after recording so the declaration's own children are still walked.
  void visit(VariableDeclaration &declaration) override {
    events.push_back("declare " + declaration.name + " in " + block_name(current_block));
    TraversingVisitor::visit(declaration);
  }
  void visit(Jump &jump) override {
    events.push_back(jump.keyword + " in " + block_name(current_block));
    // Throwing on "discard" lets a test end a walk partway down; other keywords only record.
    if (jump.keyword == "discard")
      throw std::runtime_error("stop");
  }

  Block *current() const { return current_block; }

  std::vector<std::string> events;

private:
  std::map<const Block *, std::string> block_names;
};

// The parameters are declared inside the body, which is entered only once. "after" is used in
// outer again, so the body's block was left, and current is null once the whole walk ends.
TEST(TraversingVisitor, EntersAFunctionBodyOnceWithTheParametersInIt) {
  Recorder recorder;
  Block outer;
  recorder.name_block(outer, "outer");
  auto function = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  recorder.name_block(function->body, "body");
  function->parameters.push_back(variable("int", "p"));
  function->parameters.push_back(variable("int", "q"));
  function->body.body.push_back(statement(reference("p")));
  outer.body.push_back(function);
  outer.body.push_back(statement(reference("after")));

  outer.visit(recorder);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"enter outer from (null)", "enter body from outer",
                                      "declare p in body", "declare q in body", "use p in body",
                                      "use after in outer"}));
  EXPECT_EQ(recorder.current(), nullptr);
}

// The else block is entered even though it holds nothing, and the condition is walked in outer
// before the then block is entered.
TEST(TraversingVisitor, EntersAnEmptyElseBlock) {
  Recorder recorder;
  Block outer;
  auto conditional = RefPtr<Conditional>(new Conditional);
  conditional->condition = reference("c");
  conditional->body.body.push_back(jump("break"));
  recorder.name_block(outer, "outer");
  recorder.name_block(conditional->body, "then");
  recorder.name_block(conditional->else_body, "else");
  outer.body.push_back(conditional);

  outer.visit(recorder);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"enter outer from (null)", "use c in outer",
                                                       "enter then from outer", "break in then",
                                                       "enter else from outer"}));
}

// The loop block is entered before the init statement, so i is declared in it; the loop expression
// comes after the body.
TEST(TraversingVisitor, WalksALoopInitConditionBodyThenLoopExpression) {
  Recorder recorder;
  Block outer;
  auto loop = RefPtr<Iteration>(new Iteration);
  loop->init_statement = variable("int", "i");
  loop->condition = reference("condition");
  loop->loop_expression = reference("step");
  loop->body.body.push_back(statement(reference("inside")));
  recorder.name_block(outer, "outer");
  recorder.name_block(loop->body, "loop");
  outer.body.push_back(loop);

  outer.visit(recorder);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"enter outer from (null)", "enter loop from outer",
                                      "declare i in loop", "use condition in loop",
                                      "use inside in loop", "use step in loop"}));
}

// The throw starts three blocks down (inner, function body, loop body) and must unwind
// current_block back to outer, where the catching visit runs.
TEST(TraversingVisitor, RestoresTheCurrentBlockWhenAVisitThrows) {
  Recorder recorder;
  Block outer, inner;
  recorder.name_block(outer, "outer");
  auto function = RefPtr<FunctionDeclaration>(new FunctionDeclaration);
  auto loop = RefPtr<Iteration>(new Iteration);
  loop->body.body.push_back(jump("discard"));
  function->body.body.push_back(loop);
  inner.body.push_back(function);
  outer.body.push_back(statement(reference("x")));

  // Walk inner while outer is current, as a pass does that walks a block of its own.
  struct Nested : Recorder {
    Block *inner = nullptr;
    Block *after_throw = nullptr;
    void visit(ExpressionStatement &) override {
      // Walking inner from inside outer's walk: the discard jump throws from within inner,
      // function body and loop body.
      EXPECT_THROW(inner->visit(*this), std::runtime_error);
      after_throw = current_block;
    }
  } nested;
  nested.inner = &inner;
  outer.visit(nested);
  // After the caught throw, current_block is outer again, not any of the blocks the throw left.
  EXPECT_EQ(nested.after_throw, &outer);
  EXPECT_EQ(nested.current(), nullptr);
}

// Replaces every condition by a reference to "replaced" without walking the new node.
class ConditionReplacer : public Recorder {
public:
  using Recorder::visit;

  // The flag makes the first hook call after a conditional is reached, which is its condition, do
  // the replacing.
  void visit(Conditional &conditional) override {
    replacing = true;
    Recorder::visit(conditional);
  }
  // Assigning through the RefPtr reference puts the new node into the parent's slot; returning
  // without the base visit walks neither the old node nor the new one.
  void visit(RefPtr<Expression> &expression) override {
    if (replacing) {
      replacing = false;
      expression = reference("replaced");
      return;
    }
    TraversingVisitor::visit(expression);
  }

private:
  bool replacing = false;
};

TEST(TraversingVisitor, LetsTheHookReplaceAnExpression) {
  ConditionReplacer replacer;
  Block outer;
  auto conditional = RefPtr<Conditional>(new Conditional);
  conditional->condition = binary("<", reference("a"), reference("b"));
  conditional->body.body.push_back(statement(reference("then")));
  outer.body.push_back(conditional);
  replacer.name_block(outer, "outer");
  replacer.name_block(conditional->body, "then");
  replacer.name_block(conditional->else_body, "else");

  outer.visit(replacer);
  // The condition slot now holds the new reference, and the old binary expression is gone from the
  // tree.
  auto *replaced = dynamic_cast<VariableReference *>(conditional->condition.get());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->name, "replaced");
  // Neither the old condition's operands nor the new node were walked.
  EXPECT_EQ(replacer.events,
            (std::vector<std::string>{"enter outer from (null)", "enter then from outer",
                                      "use then in then", "enter else from outer"}));
}

// Walks every kind of expression child through the hook, in the order of the walk.
class HookRecorder : public TraversingVisitor {
public:
  using TraversingVisitor::visit;
  // Recording before the base visit gives pre-order: for "l = r1" the left side comes before the
  // right.
  void visit(RefPtr<Expression> &expression) override {
    if (auto *reference = dynamic_cast<VariableReference *>(expression.get()))
      names.push_back(reference->name);
    TraversingVisitor::visit(expression);
  }
  std::vector<std::string> names;
};

// Covers each expression slot: assignment sides, call arguments, ternary parts, the unary operand,
// swizzle and member-access left sides, initializer, array size, return value and passthrough
// subscript. The layout and the bare return add no names.
TEST(TraversingVisitor, PassesEveryExpressionChildThroughTheHook) {
  auto ternary = RefPtr<TernaryExpression>(new TernaryExpression);
  ternary->condition = reference("c");
  ternary->true_expr = unary("-", Operator::PREFIX, reference("t"));
  ternary->false_expr = reference("f");
  auto swizzle = RefPtr<Swizzle>(new Swizzle);
  swizzle->left = reference("s");
  auto access = RefPtr<MemberAccess>(new MemberAccess);
  access->left = reference("m");
  auto declared = variable("float", "v");
  declared->layout = RefPtr<Layout>(new Layout);
  declared->init_expression = reference("init");
  declared->array_size = reference("size");
  auto returned = RefPtr<Return>(new Return);
  returned->expression = reference("r");
  auto passthrough = RefPtr<Passthrough>(new Passthrough);
  passthrough->subscript = reference("p");

  Block block;
  block.body.push_back(statement(assignment("=", reference("l"), reference("r1"))));
  block.body.push_back(statement(call("f", {ternary, swizzle, access})));
  block.body.push_back(declared);
  block.body.push_back(returned);
  block.body.push_back(passthrough);
  block.body.push_back(RefPtr<Return>(new Return));
  HookRecorder recorder;
  block.visit(recorder);
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"l", "r1", "c", "t", "f", "s", "m", "init",
                                                      "size", "r", "p"}));
}

}  // namespace

}  // namespace traversing_visitor_test
}  // namespace
