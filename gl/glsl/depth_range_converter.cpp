/*
 * Inserts a depth remap after writes of gl_Position in the last stage that writes it, unless the
 * target api is Vulkan. MemberAccess and Swizzle, under the target flag that Assignment sets,
 * detect writes of gl_Position and of its z. Block places the remap before returns of main and
 * before EmitVertex statements, and FunctionDeclaration places it at the end of main. The flag
 * converted records whether the last write is covered.
 */
#include "gl/glsl/depth_range_converter.h"

#include "gl/glsl/operator.h"

namespace Qel::GL::SL {

namespace {

// Builds gl_Position.<component> with neither declaration nor type set.
RefPtr<Expression> position_component(const char *component) {
  RefPtr<VariableReference> position(new VariableReference);
  position->name = "gl_Position";
  RefPtr<MemberAccess> access(new MemberAccess);
  access->oper = &Operator::get_operator(".", Operator::POSTFIX);
  access->left = position;
  access->member = component;
  return access;
}

RefPtr<Expression> binary(const char *token, RefPtr<Expression> left, RefPtr<Expression> right) {
  RefPtr<BinaryExpression> expression(new BinaryExpression);
  expression->oper = &Operator::get_operator(token, Operator::BINARY);
  expression->left = left;
  expression->right = right;
  return expression;
}

}  // namespace

void DepthRangeConverter::apply(Module &module, const Features &features) {
  if (features.target_api == VULKAN || module.stages.empty())
    return;
  // Walks from the last stage back through previous and stops at the first whose walk ends with
  // converted set, so earlier stages stay as they are.
  for (Stage *stage = &module.stages.back(); stage; stage = stage->previous) {
    stage->content.visit(*this);
    if (converted)
      return;
  }
}

RefPtr<Statement> DepthRangeConverter::create_conversion() {
  RefPtr<Literal> two(new Literal);
  two->token = "2.0";
  two->value = 2.0f;
  RefPtr<Assignment> assignment(new Assignment);
  assignment->oper = &Operator::get_operator("=", Operator::BINARY);
  assignment->left = position_component("z");
  // Maps z from [0, w] to [-w, w]: with w = 1, z = 0 gives -1, z = 0.5 gives 0 and z = 1 gives 1.
  assignment->right = binary("-", binary("*", position_component("z"), two), position_component("w"));
  RefPtr<ExpressionStatement> statement(new ExpressionStatement);
  statement->expression = assignment;
  return statement;
}

void DepthRangeConverter::visit(Block &block) {
  BlockScope scope(current_block, &block);
  for (auto i = block.body.begin(); i != block.body.end(); ++i) {
    // A return of main leaves the stage, so the depth it wrote must be converted first.
    if (main_body && exact_cast<Return>(i->get()) && position_assigned && !converted) {
      block.body.insert(i, create_conversion());
      // Nothing after a return in main's own body runs.
      converted = &block == main_body;
    }
    // Cleared per statement, so after the visit the flag tells whether this statement called
    // EmitVertex; the remap then goes before that statement.
    emit_vertex_called = false;
    (*i)->visit(*this);
    if (emit_vertex_called && !converted) {
      block.body.insert(i, create_conversion());
      converted = true;
    }
  }
}

void DepthRangeConverter::visit(VariableReference &reference) {
  auto block = exact_cast<const StructDeclaration>(reference.type);
  // Only a reference whose type is the gl_PerVertex block counts, so a member named gl_Position of
  // any other variable is not taken for the output.
  r_per_vertex_reference = block && block->block_name == "gl_PerVertex";
}

void DepthRangeConverter::visit(MemberAccess &access) {
  // Cleared first so a left side that is no gl_PerVertex reference cannot reuse an earlier result.
  r_per_vertex_reference = false;
  visit(access.left);
  r_position = r_per_vertex_reference && access.member == "gl_Position";
  if (r_position && assignment_target) {
    position_assigned = true;
    converted = false;
  }
}

void DepthRangeConverter::visit(Swizzle &swizzle) {
  r_position = false;
  visit(swizzle.left);
  // A shader that sets z itself after its last write keeps its own depth.
  if (assignment_target && r_position && swizzle.count == 1 && swizzle.components[0] == 2)
    converted = true;
}

void DepthRangeConverter::visit(Assignment &assignment) {
  // Saved and restored so an assignment nested in the left side leaves the outer flag intact; the
  // right side is walked with the outer flag.
  bool outer_target = assignment_target;
  assignment_target = true;
  visit(assignment.left);
  assignment_target = outer_target;
  visit(assignment.right);
}

void DepthRangeConverter::visit(FunctionCall &call) {
  if (call.name == "EmitVertex")
    emit_vertex_called = true;
}

void DepthRangeConverter::visit(FunctionDeclaration &function) {
  converted = false;
  // Only the definition named main counts, so a prototype of main does not set main_body.
  bool is_main = function.definition == &function && function.name == "main";
  main_body = is_main ? &function.body : nullptr;
  TraversingVisitor::visit(function);
  main_body = nullptr;
  if (is_main && position_assigned && !converted) {
    function.body.body.push_back(create_conversion());
    converted = true;
  }
}

}  // namespace Qel::GL::SL
