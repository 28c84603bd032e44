/*
 * Translates GLSL unary and binary operators, constructors and conversions into SPIR-V
 * instructions. Each visit leaves its value's id in result_id. Operands are visited first, then
 * the opcode is picked from the element kind and the shapes of the operands. SPIR-V arithmetic
 * takes scalars and vectors, so matrix operations other than float multiplication are split into
 * columns with write_extract_components, applied per column and rebuilt with write_construct.
 * Scalars that meet composites are first spread into vectors. Under constant_expression only
 * integer and boolean operations are accepted, and constructors of constant vectors record their
 * scalar components so later constant composites can use them.
 */
#include <cstring>

#include "core/except.h"
#include "core/variant.h"
#include "gl/glsl/except.h"
#include "gl/glsl/flow_analysis.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/spirv_codes.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/spirv_scoped.h"
#include "gl/glsl/type_queries.h"

namespace Qel::GL::SL {

using namespace SpirV;

namespace {

BasicTypeDeclaration &as_basic(TypeDeclaration *type) {
  // A reference dynamic_cast throws std::bad_cast for a type that is not basic, such as a struct.
  return dynamic_cast<BasicTypeDeclaration &>(*type);
}

// The operator's token without a trailing "=" of compound assignment.
std::string operation_token(const Operator &oper, bool compound) {
  std::string token = oper.token;
  // A compound assignment maps "+=" to "+" and "<<=" to "<<", which choose_opcode then
  // understands. A lone "=" is left as it is.
  if (compound && token.size() > 1 && token.back() == '=')
    token.pop_back();
  return token;
}

// The opcode of an operator on scalars or vectors of the element kind; OP_NOP (0) when the
// operator has none for that kind (float "*" is chosen by shapes elsewhere).
std::uint32_t choose_opcode(const std::string &op, const BasicTypeDeclaration &left,
                            const BasicTypeDeclaration &element) {
  bool is_bool = element.kind == BasicTypeDeclaration::BOOL;
  bool is_int = element.kind == BasicTypeDeclaration::INT;
  bool is_float = element.kind == BasicTypeDeclaration::FLOAT;
  // Both vectors and matrices count as non-scalar; the element kind alone decides the arithmetic
  // opcode.
  bool scalar = left.kind != BasicTypeDeclaration::VECTOR && left.kind != BasicTypeDeclaration::MATRIX;
  if (op == "<" || op == ">" || op == "<=" || op == ">=") {
    // Returning 0 here makes write_binary refuse relational operators on vectors.
    if (!scalar)
      return 0;
    // The index selects the same column from the signed, unsigned and float tables; for example
    // "<=" gives 2.
    int index = op == "<" ? 0 : op == ">" ? 1 : op == "<=" ? 2 : 3;
    static const std::uint32_t s[] = {OP_S_LESS_THAN, OP_S_GREATER_THAN, OP_S_LESS_THAN_EQUAL, OP_S_GREATER_THAN_EQUAL};
    static const std::uint32_t u[] = {OP_U_LESS_THAN, OP_U_GREATER_THAN, OP_U_LESS_THAN_EQUAL, OP_U_GREATER_THAN_EQUAL};
    static const std::uint32_t f[] = {OP_F_ORD_LESS_THAN, OP_F_ORD_GREATER_THAN, OP_F_ORD_LESS_THAN_EQUAL,
                                      OP_F_ORD_GREATER_THAN_EQUAL};
    // Float comparisons are the ordered forms, which are false when either operand is NaN.
    return is_int ? (element.sign ? s[index] : u[index]) : is_float ? f[index] : 0;
  }
  if (op == "==" || op == "!=") {
    bool equal = op == "==";
    return is_bool ? (equal ? OP_LOGICAL_EQUAL : OP_LOGICAL_NOT_EQUAL)
           : is_int ? (equal ? OP_I_EQUAL : OP_I_NOT_EQUAL)
           : is_float ? (equal ? OP_F_ORD_EQUAL : OP_F_ORD_NOT_EQUAL)
                      : OP_NOP;
  }
  if (is_bool)
    return op == "&&" ? OP_LOGICAL_AND : op == "||" ? OP_LOGICAL_OR : op == "^^" ? OP_LOGICAL_NOT_EQUAL : OP_NOP;
  if (is_int) {
    if (op == "&")
      return OP_BITWISE_AND;
    if (op == "|")
      return OP_BITWISE_OR;
    if (op == "^")
      return OP_BITWISE_XOR;
    if (op == "<<")
      return OP_SHIFT_LEFT_LOGICAL;
    if (op == ">>")
      return element.sign ? OP_SHIFT_RIGHT_ARITHMETIC : OP_SHIFT_RIGHT_LOGICAL;
    if (op == "%")
      return element.sign ? OP_S_MOD : OP_U_MOD;
    if (op == "+")
      return OP_I_ADD;
    if (op == "-")
      return OP_I_SUB;
    if (op == "*")
      return OP_I_MUL;
    if (op == "/")
      return element.sign ? OP_S_DIV : OP_U_DIV;
  }
  if (is_float)
    return op == "+" ? OP_F_ADD : op == "-" ? OP_F_SUB : op == "/" ? OP_F_DIV : op == "*" ? OP_F_MUL : OP_NOP;
  return OP_NOP;
}

}  // namespace

void SpirVGenerator::visit(UnaryExpression &unary) {
  // Inside an access chain, an operand is a subscript value and must be computed as a separate
  // value, not as another chain step.
  if (composite_access) {
    visit_isolated(unary);
    return;
  }
  std::string op = unary.oper->token;
  bool steps = op == "++" || op == "--";
  std::vector<Expression *> subscripts;
  // For "++" or "--", a target whose subscripts have effects is evaluated once now, so the read
  // below and the store after it use the same element.
  if (steps && has_effects(*unary.expression))
    subscripts = evaluate_subscripts(*unary.expression);
  unary.expression->visit(*this);
  // Unary plus leaves the operand's value as the result.
  if (op == "+")
    return;
  std::uint32_t operand = result_id;
  BasicTypeDeclaration &operand_type = as_basic(unary.expression->type);
  BasicTypeDeclaration *element = get_element_type(operand_type);
  if (!element)
    throw std::bad_cast();
  bool is_int = element->kind == BasicTypeDeclaration::INT;
  // OpSpecConstantOp accepts only integer and boolean operations, so float negation cannot be a
  // constant.
  if (constant_expression && !is_int && element->kind != BasicTypeDeclaration::BOOL)
    throw internal_error("invalid operands for constant unary expression");
  std::uint32_t type_id = get_type_id(unary.type);
  // The operation writes a new instruction, so the result is no longer the operand's constant.
  constant_result = false;

  if (op == "!")
    result_id = write_expression(OP_LOGICAL_NOT, type_id, operand);
  else if (op == "~")
    result_id = write_expression(OP_NOT, type_id, operand);
  else if (op == "-") {
    std::uint32_t opcode = is_int ? OP_S_NEGATE : OP_F_NEGATE;
    // OpFNegate and OpSNegate take scalars or vectors, so a matrix is negated one column at a time
    // and rebuilt.
    if (operand_type.kind == BasicTypeDeclaration::MATRIX) {
      std::uint32_t column_type = get_type_id(operand_type.base_type);
      std::vector<std::uint32_t> columns = write_extract_components(column_type, operand, operand_type.size & 0xFFFF);
      for (std::uint32_t &column : columns)
        column = write_expression(opcode, column_type, column);
      result_id = write_construct(type_id, columns);
    } else
      result_id = write_expression(opcode, type_id, operand);
  } else if (op == "++" || op == "--") {
    if (constant_expression)
      throw internal_error("increment or decrement in constant expression");
    bool increment = op == "++";
    std::uint32_t step;
    std::uint32_t opcode;
    if (is_int) {
      // The constant 1 has the signedness of the element, so the add or subtract has matching
      // operand types.
      step = get_constant_id(get_type_id(element), element->sign ? Variant(std::int32_t(1)) : Variant(std::uint32_t(1)));
      opcode = increment ? OP_I_ADD : OP_I_SUB;
    } else if (element->kind == BasicTypeDeclaration::FLOAT) {
      step = get_constant_id(get_type_id(element), Variant(1.0f));
      opcode = increment ? OP_F_ADD : OP_F_SUB;
    } else
      throw internal_error("invalid increment/decrement");
    if (operand_type.kind == BasicTypeDeclaration::VECTOR)
      step = get_splat_constant_id(type_id, operand_type.size, step);
    std::uint32_t updated = write_expression(opcode, type_id, operand, step);
    {
      // Setting assignment_source_id makes visiting the target a store of the updated value;
      // Scoped restores the previous value afterwards.
      Scoped<std::uint32_t> store(assignment_source_id, updated);
      unary.expression->visit(*this);
    }
    // The ahead-of-time subscripts are dropped so that later reads of the same expressions
    // evaluate them afresh.
    forget_subscripts(subscripts);
    // Postfix yields the value read before the update and prefix the value after it: for x == 5,
    // x++ gives 5 and ++x gives 6.
    result_id = unary.oper->type == Operator::POSTFIX ? operand : updated;
  } else
    throw internal_error("unknown unary operator");
}

void SpirVGenerator::visit(BinaryExpression &binary) {
  // A subscript operator starts with '['. It becomes a step of the access chain on the left
  // operand instead of an arithmetic instruction.
  if (binary.oper->token[0] == '[') {
    std::uint32_t index;
    // A subscript of an assignment target may have been evaluated ahead by evaluate_subscripts;
    // reusing that id avoids evaluating it twice.
    if (auto evaluated = evaluated_subscripts.find(binary.right.get()); evaluated != evaluated_subscripts.end()) {
      index = evaluated->second;
    } else {
      visit_isolated(*binary.right);
      index = result_id;
    }
    // Setting ID_MARKER marks the step as an id of a computed index rather than a literal member
    // index; ids never reach that bit.
    append_composite_step(*binary.left, index | ID_MARKER, binary.type);
    return;
  }
  if (composite_access) {
    visit_isolated(binary);
    return;
  }
  // A non-subscript binary expression cannot be the place that a value is stored into.
  if (assignment_source_id)
    throw internal_error("invalid binary expression in assignment target");
  // Only a right operand that writes or may fault needs real branching. Otherwise both sides are
  // evaluated and combined with one logical instruction, which gives the same value.
  if (!constant_expression && is_short_circuit(binary)) {
    EvaluationEffects right = evaluation_effects(*binary.right);
    if (right.writes || right.may_fault) {
      write_short_circuit(binary);
      return;
    }
  }
  binary.left->visit(*this);
  std::uint32_t left = result_id;
  binary.right->visit(*this);
  result_id = write_binary(binary, left, result_id);
}

void SpirVGenerator::write_short_circuit(BinaryExpression &binary) {
  binary.left->visit(*this);
  std::uint32_t left = result_id;
  // The right operand runs where "&&" found true and "||" false; elsewhere the left
  // operand's value is the result.
  bool is_and = binary.oper->token[0] == '&';
  Expression *right = binary.right.get();
  // For "&&" the right operand runs only on the true branch and for "||" only on the false one.
  // The other branch keeps the left value, which is already the result there: false for "&&", true
  // for "||".
  result_id = write_merged_branches(left, get_type_id(binary.type), is_and ? right : nullptr,
                                    is_and ? nullptr : right, left);
}

std::uint32_t SpirVGenerator::spread(std::uint32_t scalar, TypeDeclaration &vector_type) {
  auto &vector = as_basic(&vector_type);
  // Builds a vector whose every component is the scalar: spreading s into a three-component vector
  // gives (s, s, s).
  return write_construct(get_type_id(&vector_type), std::vector<std::uint32_t>(vector.size, scalar));
}

std::uint32_t SpirVGenerator::write_binary(BinaryExpression &binary, std::uint32_t left, std::uint32_t right) {
  BasicTypeDeclaration &left_type = as_basic(binary.left->type);
  BasicTypeDeclaration &right_type = as_basic(binary.right->type);
  BasicTypeDeclaration *element = get_element_type(left_type);
  if (!element)
    throw std::bad_cast();
  // Constant expressions are limited to integer and boolean operations, the ones OpSpecConstantOp
  // allows.
  if (constant_expression && element->kind != BasicTypeDeclaration::INT && element->kind != BasicTypeDeclaration::BOOL)
    throw internal_error("invalid operands for constant binary expression");
  std::uint32_t type_id = get_type_id(binary.type);
  constant_result = false;

  // A compound assignment reaches here as the binary expression itself, so its token still carries
  // the trailing "=".
  bool compound = exact_cast<Assignment>(&binary) != nullptr;
  std::string op = operation_token(*binary.oper, compound);
  std::uint32_t opcode = choose_opcode(op, left_type, *element);
  if (!opcode)
    throw internal_error("unknown binary operator");

  using Kind = BasicTypeDeclaration::Kind;
  // Shape 0 is a scalar, 1 a vector and 2 a matrix; these values index the multiplication table
  // below.
  auto shape = [](const BasicTypeDeclaration &type) {
    return type.kind == BasicTypeDeclaration::MATRIX ? 2 : type.kind == BasicTypeDeclaration::VECTOR ? 1 : 0;
  };
  int left_shape = shape(left_type);
  int right_shape = shape(right_type);

  // Equality of vectors and matrices must reduce component comparisons to one bool.
  if ((op == "==" || op == "!=") && left_shape)
    return write_composite_equality(op == "==", left_type, left, right);

  if (op == "*" && element->kind == Kind::FLOAT) {
    static const std::uint32_t by_shapes[3][3] = {
        {OP_F_MUL, OP_VECTOR_TIMES_SCALAR, OP_MATRIX_TIMES_SCALAR},
        {OP_VECTOR_TIMES_SCALAR, OP_F_MUL, OP_VECTOR_TIMES_MATRIX},
        {OP_MATRIX_TIMES_SCALAR, OP_MATRIX_TIMES_VECTOR, OP_MATRIX_TIMES_MATRIX}};
    // The scalar goes second when it stands first.
    if (!left_shape && right_shape)
      return write_expression(by_shapes[0][right_shape], type_id, right, left);
    return write_expression(by_shapes[left_shape][right_shape], type_id, left, right);
  }

  // Scalar with scalar or vector with vector maps straight onto one instruction.
  if (left_shape == right_shape && left_shape < 2)
    return write_expression(opcode, type_id, left, right);
  if (left_shape == 2 && right_shape == 2) {
    if (op == "*")
      throw internal_error("non-float matrix multiplication");
    // Matrix with matrix for "+", "-" and "/" works per column: column i of each operand is
    // combined, then the columns are rebuilt.
    std::uint32_t column_type = get_type_id(left_type.base_type);
    std::uint32_t count = left_type.size & 0xFFFF;
    std::vector<std::uint32_t> a = write_extract_components(column_type, left, count);
    std::vector<std::uint32_t> b = write_extract_components(column_type, right, count);
    for (std::uint32_t i = 0; i < count; ++i)
      a[i] = write_expression(opcode, column_type, a[i], b[i]);
    return write_construct(type_id, a);
  }
  // A scalar mixed with a composite is spread to the composite's vector or column type first. For
  // a 2-column matrix m, m - 1.0 becomes FSub(c0, (1,1)) and FSub(c1, (1,1)). The operand order is
  // kept for non-commutative operators.
  if (!left_shape || !right_shape) {
    bool scalar_left = !left_shape;
    BasicTypeDeclaration &composite = scalar_left ? right_type : left_type;
    std::uint32_t composite_id = scalar_left ? right : left;
    TypeDeclaration &vector_type = composite.kind == Kind::MATRIX ? *composite.base_type : composite;
    std::uint32_t spread_id = spread(scalar_left ? left : right, vector_type);
    if (composite.kind == Kind::VECTOR)
      return scalar_left ? write_expression(opcode, type_id, spread_id, composite_id)
                         : write_expression(opcode, type_id, composite_id, spread_id);
    std::uint32_t column_type = get_type_id(&vector_type);
    std::vector<std::uint32_t> columns = write_extract_components(column_type, composite_id, composite.size & 0xFFFF);
    for (std::uint32_t &column : columns)
      column = scalar_left ? write_expression(opcode, column_type, spread_id, column)
                           : write_expression(opcode, column_type, column, spread_id);
    return write_construct(type_id, columns);
  }
  // Reached for mixes such as a vector with a matrix using an operator other than float "*".
  throw internal_error("unknown binary operator");
}

std::uint32_t SpirVGenerator::write_composite_equality(bool equal, BasicTypeDeclaration &type, std::uint32_t left,
                                                       std::uint32_t right) {
  BasicTypeDeclaration *element = get_element_type(type);
  std::uint32_t compare = choose_opcode(equal ? "==" : "!=", type, *element);
  // "==" holds only if every component is equal (OpAll); "!=" holds if any differs (OpAny).
  std::uint32_t reduce = equal ? OP_ALL : OP_ANY;
  std::uint32_t bool_type = get_standard_type_id(BasicTypeDeclaration::BOOL, 1, true);
  if (type.kind == BasicTypeDeclaration::VECTOR) {
    std::uint32_t bools = get_standard_type_id(BasicTypeDeclaration::BOOL, type.size, true);
    return write_expression(reduce, bool_type, write_expression(compare, bools, left, right));
  }
  if (type.kind != BasicTypeDeclaration::MATRIX)
    throw internal_error("unsupported types for non-scalar equality comparison");
  auto &column = as_basic(type.base_type);
  std::uint32_t column_type = get_type_id(type.base_type);
  std::uint32_t count = type.size & 0xFFFF;
  std::uint32_t column_bools = get_standard_type_id(BasicTypeDeclaration::BOOL, column.size, true);
  std::vector<std::uint32_t> a = write_extract_components(column_type, left, count);
  std::vector<std::uint32_t> b = write_extract_components(column_type, right, count);
  for (std::uint32_t i = 0; i < count; ++i)
    a[i] = write_expression(reduce, bool_type, write_expression(compare, column_bools, a[i], b[i]));
  // Each column yields one bool. These bools are gathered into a bool vector and reduced once
  // more: a 3-column matrix gives a three-bool vector.
  std::uint32_t all = write_construct(get_standard_type_id(BasicTypeDeclaration::BOOL, count, true), a);
  return write_expression(reduce, bool_type, all);
}

void SpirVGenerator::generate_constructor(FunctionCall &call, const std::vector<std::uint32_t> &arguments,
                                          bool all_constant) {
  // A conversion of a specialization constant cannot be folded; in a function body it
  // stays ordinary code.
  bool body_conversion = !constant_expression && current_function;
  // A constructor whose arguments are all constants builds a constant. Scoped restores the flag
  // when the constructor is done.
  Scoped<bool> constant(constant_expression, constant_expression || all_constant);
  std::uint32_t type_id = get_type_id(call.type);
  // A struct constructor takes its arguments as members in order.
  if (exact_cast<StructDeclaration>(call.type)) {
    result_id = write_construct(type_id, arguments);
    return;
  }
  auto *type = exact_cast<BasicTypeDeclaration>(call.type);
  if (!type || arguments.empty())
    throw internal_error("unconstructable type " + call.name);
  BasicTypeDeclaration &first = as_basic(call.arguments[0]->type);

  if (type->kind == BasicTypeDeclaration::MATRIX) {
    auto &column = as_basic(type->base_type);
    std::uint32_t column_type = get_type_id(type->base_type);
    std::uint32_t columns = type->size & 0xFFFF;
    std::uint32_t rows = type->size >> 16;
    std::vector<std::uint32_t> ids;
    // A single scalar argument gives a diagonal matrix. For mat2(s), column 0 is (s, 0) and column
    // 1 is (0, s); the zero is a float constant.
    if (arguments.size() == 1) {
      BasicTypeDeclaration *element = get_element_type(*type);
      std::uint32_t zero = get_constant_id(get_type_id(element), Variant(0.0f));
      for (std::uint32_t i = 0; i < columns; ++i) {
        // The high 16 bits of size hold the row count; when they are 0, the column type's size
        // gives it.
        std::vector<std::uint32_t> components(rows ? rows : column.size, zero);
        if (i < components.size())
          components[i] = arguments[0];
        ids.push_back(write_construct(column_type, components));
      }
    } else
      ids.assign(arguments.begin(), arguments.begin() + std::min<std::size_t>(columns, arguments.size()));
    result_id = write_construct(type_id, ids);
  } else if (type->kind == BasicTypeDeclaration::VECTOR && (arguments.size() > 1 || first.kind != BasicTypeDeclaration::VECTOR)) {
    // One scalar is repeated, so vec3(s) is (s, s, s). A constant composite takes only scalars, so
    // constant vector arguments are expanded into their recorded components.
    std::vector<std::uint32_t> components = arguments.size() == 1 ? std::vector<std::uint32_t>(type->size, arguments[0])
                                            : constant_expression      ? get_constant_components(call, arguments)
                                                                       : arguments;
    result_id = write_construct(type_id, components);
    // These components are recorded so that a later constant constructor taking this vector can
    // expand it.
    if (constant_expression)
      constant_vector_components[result_id] = components;
  } else {
    // A single vector argument, or a scalar target, is a conversion. In a body, the conversion
    // drops constant mode and is emitted as ordinary code.
    if (body_conversion)
      constant_expression = false;
    else if (constant_expression)
      throw internal_error("unconverted constant");
    result_id = write_conversion(*type, first, arguments[0]);
  }
}

std::vector<std::uint32_t> SpirVGenerator::get_constant_components(FunctionCall &call,
                                                                  const std::vector<std::uint32_t> &arguments) const {
  // Scalar arguments are kept and vector arguments are replaced by their scalars, so vec4(vec2(a,
  // b), c, d) gives a, b, c, d.
  std::vector<std::uint32_t> components;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (as_basic(call.arguments[i]->type).kind != BasicTypeDeclaration::VECTOR) {
      components.push_back(arguments[i]);
      continue;
    }
    auto known = constant_vector_components.find(arguments[i]);
    // Only vectors built by a constant constructor have recorded components; any other constant
    // vector cannot be expanded.
    if (known == constant_vector_components.end())
      throw internal_error("constant vector of unknown components");
    components.insert(components.end(), known->second.begin(), known->second.end());
  }
  return components;
}

std::uint32_t SpirVGenerator::write_conversion(BasicTypeDeclaration &to, BasicTypeDeclaration &from,
                                               std::uint32_t value) {
  using Kind = BasicTypeDeclaration::Kind;
  BasicTypeDeclaration *to_element = get_element_type(to);
  BasicTypeDeclaration *from_element = get_element_type(from);
  std::uint32_t type_id = get_type_id(&to);
  // Builds the constant 0 or 1 of the element's kind and signedness, splatted to a vector when the
  // shape is a vector; 1.0f for float.
  auto constant = [&](BasicTypeDeclaration &element, TypeDeclaration &shape, bool one) {
    std::uint32_t element_id = get_type_id(&element);
    Variant v = element.kind == Kind::FLOAT ? Variant(one ? 1.0f : 0.0f)
                : element.kind == Kind::INT && !element.sign ? Variant(std::uint32_t(one))
                                                              : Variant(std::int32_t(one));
    std::uint32_t id = get_constant_id(element_id, v);
    auto &shape_type = as_basic(&shape);
    return shape_type.kind == Kind::VECTOR ? get_splat_constant_id(get_type_id(&shape), shape_type.size, id) : id;
  };

  if (to_element->kind == Kind::BOOL) {
    // Converting to bool tests for non-zero: for example, bool(2.5) is written as
    // FOrdNotEqual(2.5, 0.0), which is true.
    std::uint32_t zero = constant(*from_element, from, false);
    return write_expression(from_element->kind == Kind::FLOAT ? OP_F_ORD_NOT_EQUAL : OP_I_NOT_EQUAL, type_id, value, zero);
  }
  if (from_element->kind == Kind::BOOL) {
    // The constants go first: making one writes it while no instruction is open.
    std::uint32_t one = constant(*to_element, to, true);
    std::uint32_t zero = constant(*to_element, to, false);
    std::uint32_t id = begin_expression(OP_SELECT, type_id, 3);
    writer.write(value);
    writer.write(one);
    writer.write(zero);
    end_expression(OP_SELECT);
    return id;
  }
  if (to_element->kind == Kind::INT && from_element->kind == Kind::FLOAT)
    return write_expression(to_element->sign ? OP_CONVERT_F_TO_S : OP_CONVERT_F_TO_U, type_id, value);
  // Between signed and unsigned ints of the same width, only the interpretation changes, so the
  // bits are reused unchanged.
  if (to_element->kind == Kind::INT && from_element->kind == Kind::INT)
    return write_expression(OP_BITCAST, type_id, value);
  // Signed sources use the signed conversion so that -1 becomes -1.0 and not a large positive
  // float.
  if (to_element->kind == Kind::FLOAT && from_element->kind == Kind::INT)
    return write_expression(from_element->sign ? OP_CONVERT_S_TO_F : OP_CONVERT_U_TO_F, type_id, value);
  throw internal_error("invalid conversion");
}

}  // namespace Qel::GL::SL
