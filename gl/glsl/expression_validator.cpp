/*
 * Reports errors on a tree that already carries types and lvalue flags: initialisers, plain
 * assignments and returns whose type differs from the declared one, operators and ternaries left
 * untyped, non-lvalue targets, non-boolean conditions, literal subscripts out of range, and bad
 * swizzles. A check is skipped whenever an operand it needs has no type. The current function,
 * whether the visit is inside a struct, and the kind of constant expression are saved before a
 * nested visit and restored afterwards, so each node sees the setting of its nearest enclosing
 * construct. There are three constant kinds: none, one that may use specialization constants, and
 * a fixed one that may not.
 */
#include "gl/glsl/expression_validator.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

bool is_bool(const TypeDeclaration *type) {
  // Only a scalar bool counts; a bool vector does not.
  auto basic = exact_cast<const BasicTypeDeclaration>(type);
  return basic && basic->kind == BasicTypeDeclaration::BOOL;
}

bool is_step(const Operator &oper) {
  // Increment and decrement write their operand, so they need an lvalue and may not appear in a
  // constant expression.
  return !std::strcmp(oper.token, "++") || !std::strcmp(oper.token, "--");
}

// The value of a subscript written as an integer literal, perhaps negated.
std::optional<std::int64_t> get_literal_index(const Expression &index) {
  // Signed and unsigned literals are both widened to 64 bits, so negating an unsigned 3 gives -3;
  // nested negations recurse, so -(-2) gives 2.
  if (auto *literal = exact_cast<const Literal>(&index)) {
    if (literal->value.check_type<std::int32_t>())
      return literal->value.value<std::int32_t>();
    if (literal->value.check_type<std::uint32_t>())
      return literal->value.value<std::uint32_t>();
    return std::nullopt;
  }
  auto *unary = exact_cast<const UnaryExpression>(&index);
  if (unary && unary->oper && !std::strcmp(unary->oper->token, "-") && unary->expression)
    if (std::optional<std::int64_t> value = get_literal_index(*unary->expression))
      return -*value;
  return std::nullopt;
}

// How many elements a subscript of the expression may reach; nothing when unknown.
std::optional<std::int64_t> get_index_range(const Expression &indexed) {
  // A vector is bounded by its size and a matrix by its column count, so a 3-column matrix allows
  // indices 0 to 2.
  auto *basic = exact_cast<const BasicTypeDeclaration>(indexed.type);
  if (basic && basic->kind == BasicTypeDeclaration::VECTOR)
    return basic->size;
  if (basic && basic->kind == BasicTypeDeclaration::MATRIX)
    return basic->size & 0xFFFF;
  // Otherwise only a declared array whose size is an int32 literal gives a bound; any other size
  // allows no upper check.
  const VariableDeclaration *declaration = nullptr;
  if (auto *reference = exact_cast<const VariableReference>(&indexed))
    declaration = reference->declaration;
  else if (auto *member = exact_cast<const MemberAccess>(&indexed))
    declaration = member->declaration;
  // Built-in arrays get their sizes from the compiler's guesses, not from the source.
  if (!declaration || !declaration->array || !declaration->array_size || declaration->name.starts_with("gl_"))
    return std::nullopt;
  auto *length = exact_cast<const Literal>(declaration->array_size.get());
  if (length && length->value.check_type<std::int32_t>())
    return length->value.value<std::int32_t>();
  return std::nullopt;
}

// Swizzle letters of one set share a flavour; any other letter has one of its own.
int flavour(char letter) {
  // "xg" mixes flavours 0 and 1 and is reported; letters outside all three sets share flavour 3.
  static const char *const sets[] = {"xyzw", "rgba", "stpq"};
  for (int i = 0; i < 3; ++i)
    if (std::strchr(sets[i], letter))
      return i;
  return 3;
}

}  // namespace

void ExpressionValidator::visit_as(RefPtr<Expression> &expression, ConstantKind kind) {
  // Sets the constant kind for one subtree only and restores the enclosing kind afterwards.
  ConstantKind saved = constant_expression;
  constant_expression = kind;
  visit(expression);
  constant_expression = saved;
}

void ExpressionValidator::visit(FunctionDeclaration &function) {
  FunctionDeclaration *saved = current_function;
  current_function = &function;
  TraversingVisitor::visit(function);
  current_function = saved;
}

void ExpressionValidator::visit(StructDeclaration &strct) {
  bool saved = in_struct;
  in_struct = true;
  TraversingVisitor::visit(strct);
  in_struct = saved;
}

void ExpressionValidator::visit(VariableDeclaration &variable) {
  Expression *init = variable.init_expression.get();
  // The expression resolver has already wrapped convertible initialisers in constructor calls, so
  // any type still differing here is an error.
  if (init && init->type && variable.type_declaration && init->type != variable.type_declaration)
    error(variable, format("Initializing a variable of type '%s' with an expression of incompatible type '%s'",
                           variable.type_declaration->name, init->type->name));
  if (variable.layout)
    variable.layout->visit(*this);
  if (init) {
    // A non-constant variable's initialiser is not a constant expression; a constant with
    // constant_id needs a fixed one, and other constants may use specialization constants.
    ConstantKind kind = !variable.constant                                             ? NOT_CONSTANT
                        : has_layout_qualifier(variable.layout.get(), "constant_id") ? FIXED_CONSTANT
                                                                                      : SPEC_CONSTANT;
    visit_as(variable.init_expression, kind);
  }
  if (variable.array_size)
    visit_as(variable.array_size, in_struct || !variable.interface.empty() ? FIXED_CONSTANT : SPEC_CONSTANT);
}

void ExpressionValidator::visit(VariableReference &reference) {
  VariableDeclaration *declaration = reference.declaration;
  // References are only restricted inside constant expressions.
  if (!declaration || constant_expression == NOT_CONSTANT)
    return;
  if (!declaration->constant)
    error(reference, format("Reference to %s '%s' in a constant expression",
                            declaration->block_declaration ? "interface block" : "non-constant variable",
                            reference.name));
  else if (constant_expression == FIXED_CONSTANT && has_layout_qualifier(declaration->layout.get(), "constant_id"))
    error(reference, format("Reference to specialization constant '%s' in a fixed constant expression",
                            reference.name));
}

void ExpressionValidator::visit(Assignment &assignment) {
  TypeDeclaration *left = assignment.left->type;
  if (left) {
    if (constant_expression != NOT_CONSTANT)
      error(assignment, "Assignment in constant expression");
    else if (!assignment.left->lvalue)
      error(assignment, "Target of assignment is not an lvalue");

    if (TypeDeclaration *right = assignment.right->type) {
      std::string token = assignment.oper->token;
      // A plain "=" needs identical types; a compound operator such as "+=" is checked through the
      // type the resolver gave it, and dropping its last character gives "+" for the message.
      if (token == "=") {
        if (left != right)
          error(assignment, format("Assignment to variable of type '%s' from expression of incompatible type '%s'",
                                   left->name, right->name));
      } else if (!assignment.type) {
        error(assignment, format("No matching operator '%s' found for '%s' and '%s'",
                                 token.substr(0, token.size() - 1), left->name, right->name));
      }
    }
  }
  TraversingVisitor::visit(assignment);
}

void ExpressionValidator::visit(UnaryExpression &unary) {
  if (TypeDeclaration *operand = unary.expression->type) {
    const char *token = unary.oper->token;
    // Only the first failing check is reported: missing operator, then a step in a constant
    // expression, then a non-lvalue operand.
    if (!unary.type)
      error(unary, format("No matching operator '%s' found for '%s'", token, operand->name));
    else if (is_step(*unary.oper) && constant_expression != NOT_CONSTANT)
      error(unary, format("Use of '%s' in a constant expression", token));
    else if (is_step(*unary.oper) && !unary.expression->lvalue)
      error(unary, format("Operand of '%s' is not an lvalue", token));
  }
  TraversingVisitor::visit(unary);
}

void ExpressionValidator::visit(BinaryExpression &binary) {
  TypeDeclaration *left = binary.left->type;
  TypeDeclaration *right = binary.right->type;
  if (!binary.type && left && right) {
    // A subscript gets its own message; any other untyped operator whose operands both have types
    // is reported as unmatched.
    if (!std::strcmp(binary.oper->token, "["))
      error(binary, format("Can't index element of '%s' with '%s'", left->name, right->name));
    else
      error(binary, format("No matching operator '%s' found for '%s' and '%s'", binary.oper->token, left->name,
                           right->name));
  }
  if (binary.oper && !std::strcmp(binary.oper->token, "[") && left)
    if (std::optional<std::int64_t> index = get_literal_index(*binary.right)) {
      std::optional<std::int64_t> range = get_index_range(*binary.left);
      // A negative literal index is always an error; the upper bound is checked only when
      // get_index_range knows it, so index 3 of a 3-component vector fails.
      if (*index < 0 || (range && *index >= *range))
        error(binary, format("Index %d out of range for '%s'", *index, left->name));
    }
  TraversingVisitor::visit(binary);
}

void ExpressionValidator::visit(Swizzle &swizzle) {
  if (TypeDeclaration *left = swizzle.left->type) {
    auto basic = exact_cast<BasicTypeDeclaration>(left);
    bool scalar = basic && (basic->kind == BasicTypeDeclaration::INT || basic->kind == BasicTypeDeclaration::FLOAT);
    if (!scalar && !(basic && basic->kind == BasicTypeDeclaration::VECTOR)) {
      error(swizzle, format("Swizzle applied to '%s' which is neither a scalar nor a vector", left->name));
    } else {
      // A scalar has one component, so a second-component swizzle on a float is reported; each
      // component index must be below the count present.
      std::uint32_t present = scalar ? 1 : basic->size;
      const std::string &letters = swizzle.component_group;
      for (char letter : letters)
        if (flavour(letter) != flavour(letters[0])) {
          error(swizzle, format("Flavour of swizzle component '%c' is inconsistent with '%c'", letter, letters[0]));
          break;
        }
      for (std::uint32_t i = 0; i < swizzle.count && i < letters.size(); ++i)
        if (swizzle.components[i] >= present)
          error(swizzle, format("Access to component '%c' which is not present in '%s'", letters[i], left->name));
    }
  }
  TraversingVisitor::visit(swizzle);
}

void ExpressionValidator::visit(Conditional &conditional) {
  if (conditional.condition->type && !is_bool(conditional.condition->type))
    error(*conditional.condition, "Condition is not a boolean");
  TraversingVisitor::visit(conditional);
}

void ExpressionValidator::visit(Iteration &iteration) {
  if (iteration.condition && iteration.condition->type && !is_bool(iteration.condition->type))
    error(*iteration.condition, "Loop condition is not a boolean");
  TraversingVisitor::visit(iteration);
}

void ExpressionValidator::visit(TernaryExpression &ternary) {
  if (ternary.condition->type) {
    if (!is_bool(ternary.condition->type))
      error(*ternary.condition, "Ternary operator condition is not a boolean");
    else if (!ternary.type && ternary.true_expr->type && ternary.false_expr->type)
      error(ternary, format("Ternary operator has incompatible types '%s' and '%s'", ternary.true_expr->type->name,
                            ternary.false_expr->type->name));
  }
  TraversingVisitor::visit(ternary);
}

void ExpressionValidator::visit(Return &ret) {
  // Returns outside a function, or in one without a resolved return type, are not checked.
  TypeDeclaration *returns = current_function ? current_function->return_type_declaration : nullptr;
  if (returns) {
    auto basic = exact_cast<BasicTypeDeclaration>(returns);
    bool is_void = basic && basic->kind == BasicTypeDeclaration::VOID;
    if (ret.expression && ret.expression->type && ret.expression->type != returns)
      error(*ret.expression, format("Return expression type '%s' is incompatible with declared return type '%s'",
                        ret.expression->type->name, returns->name));
    else if (!ret.expression && !is_void)
      error(ret, "Return statement without an expression in a function not returning 'void'");
  }
  TraversingVisitor::visit(ret);
}

}  // namespace Qel::GL::SL
