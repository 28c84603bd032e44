/*
 * Folds constant expressions bottom-up. The expression-slot visitor resets the shared state, lets
 * the node's own visitor compute `value` and `constant`, and swaps the slot for a new Literal when
 * the result is constant, not already a literal and not tied to the loop variable. Operator
 * visitors send their operands back through that slot visitor, so inner operands are folded first
 * and outer ones see their values. The anonymous helpers do the arithmetic per operator token and
 * return false to leave an expression as written. In a loop header, a constant initializer stands
 * for the loop variable so the condition can be tested for the first pass; a condition that
 * depends on the loop variable is written back only when that test gives false.
 */
#include "gl/glsl/constant_folder.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gl/glsl/literal_text.h"
#include "gl/glsl/operator.h"

namespace Qel::GL::SL {

namespace {

using Int = std::int32_t;
using UInt = std::uint32_t;

// Types must match exactly, with no int and uint mixing, so `1 + 2u` stays unfolded.
template <typename T>
bool both(const Variant &a, const Variant &b) {
  return a.check_type<T>() && b.check_type<T>();
}

// The second character must differ from the first, so "<" and "<=" match but the shift "<<" does
// not.
bool is_order(char ch, char c) { return (ch == '<' || ch == '>') && c != ch; }
bool is_equality(char ch, char c) { return (ch == '=' || ch == '!') && c == '='; }
// Only one-character tokens qualify, so "+=" and "++" never count, because their second character
// is not the terminator.
bool is_arithmetic(char ch, char c) {
  return c == 0 && (ch == '+' || ch == '-' || ch == '*' || ch == '/');
}
bool is_bitwise(char ch, char c) { return c == 0 && (ch == '&' || ch == '|' || ch == '^'); }

// Comparisons yield a bool; false means the token is not a comparison, so the caller tries the
// other operators.
template <typename T>
bool compare(char ch, char c, T a, T b, Variant &result) {
  if (is_order(ch, c)) {
    if (ch == '<')
      result = c == '=' ? a <= b : a < b;
    else
      result = c == '=' ? a >= b : a > b;
    return true;
  }
  if (is_equality(ch, c)) {
    result = ch == '=' ? a == b : a != b;
    return true;
  }
  return false;
}

// Wraps as 32-bit two's complement. Division and remainder by zero and the one overflowing
// quotient have no value, so they stay as written.
template <typename T>
bool fold_integer(char ch, char c, T a, T b, Variant &result) {
  if (compare(ch, c, a, b, result))
    return true;
  // Arithmetic runs on unsigned copies so overflow wraps rather than being undefined in C++: Int
  // 2147483647 + 1 gives 0x80000000, which casts back to -2147483648.
  const UInt ua = static_cast<UInt>(a), ub = static_cast<UInt>(b);
  // Covers b == 0, and -2147483648 / -1, whose quotient 2147483648 does not fit in Int.
  const bool undefined_quotient =
      b == 0 || (std::is_signed_v<T> && a == std::numeric_limits<T>::min() && b == T(-1));
  if (is_bitwise(ch, c)) {
    result = static_cast<T>(ch == '&' ? ua & ub : ch == '|' ? ua | ub : ua ^ ub);
  } else if (is_arithmetic(ch, c)) {
    if (ch == '/') {
      if (undefined_quotient)
        return false;
      // The division runs in T, so Int truncates toward zero: -7 / 2 gives -3.
      result = static_cast<T>(a / b);
    } else {
      result = static_cast<T>(ch == '+' ? ua + ub : ch == '-' ? ua - ub : ua * ub);
    }
  } else if ((ch == '<' || ch == '>') && c == ch) {
    // Only the low five bits of the count are used, so a shift by 33 shifts by 1. The left shift
    // runs on the unsigned copy; the right shift runs on a in T, so it is signed for Int and
    // zero-filling for UInt.
    const UInt count = ub & 31;
    result = ch == '<' ? static_cast<T>(ua << count) : static_cast<T>(a >> count);
  } else if (ch == '%' && c == 0) {
    if (undefined_quotient)
      return false;
    // The remainder takes the sign of the dividend: -7 % 3 gives -1.
    result = static_cast<T>(a % b);
  } else {
    return false;
  }
  return true;
}

// Floats take comparisons and + - * / only. Division by zero yields an infinity here; literal_text
// later decides whether that value can be written as a literal.
bool fold_float(char ch, char c, float a, float b, Variant &result) {
  if (compare(ch, c, a, b, result))
    return true;
  if (!is_arithmetic(ch, c))
    return false;
  // The last alternative is '/', since is_arithmetic already passed.
  result = ch == '+' ? a + b : ch == '-' ? a - b : ch == '*' ? a * b : a / b;
  return true;
}

bool fold_binary(const char *token, const Variant &left, const Variant &right, Variant &result) {
  // For a one-character operator, token[1] is the string terminator, so c is 0.
  const char ch = token[0], c = token[1];
  // Covers &&, || and ^^ on bools; the logical xor is computed as a != b.
  if ((ch == '&' || ch == '|' || ch == '^') && c == ch) {
    if (!both<bool>(left, right))
      return false;
    bool a = left.value<bool>(), b = right.value<bool>();
    result = ch == '&' ? a && b : ch == '|' ? a || b : a != b;
    return true;
  }
  // A shift count may be int or uint whatever the shifted value is.
  if ((ch == '<' || ch == '>') && c == ch && left.check_type<Int>() && right.check_type<UInt>())
    return fold_integer(ch, c, left.value<Int>(), static_cast<Int>(right.value<UInt>()), result);
  // The mirror case, a uint shifted by an int count; the count is reinterpreted as UInt and then
  // masked in fold_integer.
  if ((ch == '<' || ch == '>') && c == ch && left.check_type<UInt>() && right.check_type<Int>())
    return fold_integer(ch, c, left.value<UInt>(), static_cast<UInt>(right.value<Int>()), result);
  if (both<Int>(left, right))
    return fold_integer(ch, c, left.value<Int>(), right.value<Int>(), result);
  if (both<UInt>(left, right))
    return fold_integer(ch, c, left.value<UInt>(), right.value<UInt>(), result);
  if (both<float>(left, right))
    return fold_float(ch, c, left.value<float>(), right.value<float>(), result);
  // Mixed or other types are left unfolded.
  return false;
}

// Works in place on operand. Integer negation wraps through unsigned arithmetic: -(-2147483648)
// stays -2147483648.
bool fold_unary(const char *token, Variant &operand) {
  const std::string op = token;
  if (op == "!" && operand.check_type<bool>())
    operand = !operand.value<bool>();
  else if (op == "~" && operand.check_type<Int>())
    operand = static_cast<Int>(~static_cast<UInt>(operand.value<Int>()));
  else if (op == "~" && operand.check_type<UInt>())
    operand = static_cast<UInt>(~operand.value<UInt>());
  else if (op == "-" && operand.check_type<Int>())
    operand = static_cast<Int>(0u - static_cast<UInt>(operand.value<Int>()));
  else if (op == "-" && operand.check_type<UInt>())
    operand = static_cast<UInt>(0u - operand.value<UInt>());
  else if (op == "-" && operand.check_type<float>())
    operand = -operand.value<float>();
  else
    return false;
  return true;
}

// The literal text of a value; false for a value no literal can show.
bool literal_text(const Variant &value, std::string &text) {
  if (value.check_type<bool>())
    text = value.value<bool>() ? "true" : "false";
  else if (value.check_type<Int>())
    text = int_literal_text(value.value<Int>());
  else if (value.check_type<UInt>())
    text = uint_literal_text(value.value<UInt>());
  else if (value.check_type<float>())
    return float_literal_text(value.value<float>(), text);
  else
    return false;
  return true;
}

// Float to integer is defined only for values that truncate into the target's range.
template <typename T>
bool float_fits(float f) {
  // Truncation must land in range: for Int, -2147483648.0f passes and 2147483648.0f fails; for
  // UInt, -0.5f passes because it truncates to 0.
  if constexpr (std::is_signed_v<T>)
    return f >= -2147483648.0f && f < 2147483648.0f;
  else
    return f > -1.0f && f < 4294967296.0f;
}

}  // namespace

bool ConstantFolder::apply(Stage &stage) {
  stage.content.visit(*this);
  return any_folded;
}

// from_literal marks a bare literal, which the slot visitor leaves in place, so a literal is never
// replaced by itself and never counted as a fold.
void ConstantFolder::set_result(const Variant &result, bool from_literal) {
  value = result;
  constant = true;
  literal = from_literal;
}

template <typename T>
bool ConstantFolder::convert_to() {
  // bool becomes 1 or 0 and any numeric type becomes bool by comparison with zero. Int to UInt
  // wraps, so -1 becomes 4294967295. Float to an integer type is guarded by float_fits.
  if (value.check_type<bool>()) {
    value = static_cast<T>(value.value<bool>() ? 1 : 0);
  } else if (value.check_type<Int>()) {
    Int i = value.value<Int>();
    if constexpr (std::is_same_v<T, bool>)
      value = i != 0;
    else
      value = static_cast<T>(i);
  } else if (value.check_type<UInt>()) {
    UInt u = value.value<UInt>();
    if constexpr (std::is_same_v<T, bool>)
      value = u != 0;
    else
      value = static_cast<T>(u);
  } else if (value.check_type<float>()) {
    float f = value.value<float>();
    if constexpr (std::is_same_v<T, bool>) {
      value = f != 0.0f;
    } else if constexpr (std::is_same_v<T, float>) {
      value = f;
    } else {
      if (!float_fits<T>(f))
        return false;
      value = static_cast<T>(f);
    }
  } else {
    return false;
  }
  return true;
}

void ConstantFolder::visit(RefPtr<Expression> &expression) {
  // The state is reset first, so an expression kind with no override here ends as non-constant.
  value = Variant();
  constant = false;
  literal = false;
  uses_iteration_var = false;
  expression->visit(*this);
  // A value that uses the loop variable holds only for the first pass, so it is never written into
  // the tree.
  if (!constant || literal || uses_iteration_var)
    return;
  std::string token;
  // When no literal can show the value, the slot keeps its expression, and constant is cleared so
  // the enclosing expression does not fold either.
  if (!literal_text(value, token)) {
    constant = false;
    return;
  }
  auto *folded = new Literal;
  folded->token = token;
  folded->value = value;
  expression.reset(folded);
  any_folded = true;
}

void ConstantFolder::visit(Literal &lit) {
  set_result(lit.value, true);
}

void ConstantFolder::visit(VariableReference &reference) {
  // iteration_var is set only between the init statement and the condition in visit(Iteration), so
  // substitution happens nowhere else.
  if (iteration_var && reference.declaration == iteration_var) {
    set_result(iteration_init_value);
    uses_iteration_var = true;
  } else {
    constant = false;
  }
}

void ConstantFolder::visit(MemberAccess &access) {
  // Sub-expressions are still visited and folded, but the access itself never counts as constant.
  TraversingVisitor::visit(access);
  constant = false;
}

void ConstantFolder::visit(Swizzle &swizzle) {
  TraversingVisitor::visit(swizzle);
  constant = false;
}

void ConstantFolder::visit(UnaryExpression &unary) {
  // The operand is folded in its own slot first, and its value is left in `value` for the unary
  // fold.
  visit(unary.expression);
  if (!constant)
    return;
  if (fold_unary(unary.oper->token, value))
    set_result(value);
  else
    constant = false;
}

void ConstantFolder::visit(BinaryExpression &binary) {
  visit(binary.left);
  // The left operand's state is saved, because visiting the right operand overwrites the same
  // fields.
  const bool left_constant = constant;
  const bool left_uses_iteration_var = uses_iteration_var;
  const Variant left_value = value;
  visit(binary.right);
  // The flag is merged so a result that depends on the loop variable on either side is not written
  // back.
  uses_iteration_var = uses_iteration_var || left_uses_iteration_var;
  Variant result;
  if (left_constant && constant && fold_binary(binary.oper->token, left_value, value, result))
    set_result(result);
  else
    constant = false;
}

void ConstantFolder::visit(Assignment &assignment) {
  // The operands are traversed so their sub-expressions fold; the assignment itself is never
  // constant.
  TraversingVisitor::visit(assignment);
  constant = false;
}

void ConstantFolder::visit(TernaryExpression &ternary) {
  TraversingVisitor::visit(ternary);
  constant = false;
}

void ConstantFolder::visit(FunctionCall &call) {
  // Only a one-argument constructor of a basic type is folded, as in `int(2.5)` giving 2; other
  // calls only have their arguments folded.
  auto *type = exact_cast<BasicTypeDeclaration>(call.type);
  if (!call.constructor || !type || call.arguments.size() != 1) {
    TraversingVisitor::visit(call);
    constant = false;
    return;
  }
  visit(call.arguments.front());
  if (!constant)
    return;
  bool converted = false;
  // Only bool and 32-bit int, uint or float targets convert; any other kind leaves converted
  // false.
  if (type->kind == BasicTypeDeclaration::BOOL)
    converted = convert_to<bool>();
  else if (type->kind == BasicTypeDeclaration::INT && type->size == 32)
    converted = type->sign ? convert_to<Int>() : convert_to<UInt>();
  else if (type->kind == BasicTypeDeclaration::FLOAT && type->size == 32)
    converted = convert_to<float>();
  if (converted)
    set_result(value);
  else
    constant = false;
}

void ConstantFolder::visit(VariableDeclaration &variable) {
  // Outside a loop header's init statement, declarations are traversed normally.
  if (!iteration_init || !variable.init_expression) {
    TraversingVisitor::visit(variable);
    return;
  }
  // `for (int i = 0; ...)` makes i the loop variable with value 0, but only when its initializer
  // folds to a constant.
  visit(variable.init_expression);
  if (constant) {
    iteration_var = &variable;
    iteration_init_value = value;
  }
}

void ConstantFolder::visit(Iteration &iteration) {
  // Cleared so a variable from an earlier loop cannot be substituted in this header.
  iteration_var = nullptr;
  enter(iteration.body);
  BlockScope scope(current_block, &iteration.body);
  if (iteration.init_statement) {
    iteration_init = true;
    iteration.init_statement->visit(*this);
    iteration_init = false;
  }
  if (iteration.condition) {
    visit(iteration.condition);
    // Only false is written back: `i < 0` with i starting at 0 becomes false. A true result says
    // nothing about later passes, and a literal condition is already in final form.
    if (constant && !literal && value.check_type<bool>() && !value.value<bool>()) {
      auto *never = new Literal;
      never->token = "false";
      never->value = false;
      iteration.condition.reset(never);
    }
  }
  // Cleared before the body so the body and the loop expression treat the variable as changing.
  iteration_var = nullptr;
  iteration.body.visit(*this);
  if (iteration.loop_expression)
    visit(iteration.loop_expression);
}

}  // namespace Qel::GL::SL
