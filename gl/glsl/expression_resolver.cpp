/*
 * Gives each expression a type and an lvalue flag, working bottom-up. It also rewrites the tree
 * where GLSL conversions or constructor rules call for it: it adds conversion constructor calls,
 * truncating swizzles and per-column constructors, and a temporary when a matrix is built from a
 * larger one. Most visits first walk the children through TraversingVisitor and then type the node
 * from the children's types. Basic types are collected as their declarations are visited, so a
 * lookup only finds types declared earlier. apply reports whether any type, lvalue flag or tree
 * shape changed; links_stale records when a rewrite or type change leaves name or overload links
 * that need redoing.
 */
#include "gl/glsl/expression_resolver.h"

#include <string>

#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_queries.h"

namespace Qel::GL::SL {

namespace {

BasicTypeDeclaration *element_type(BasicTypeDeclaration *type) {
  // Passes null through instead of calling get_element_type with it.
  return type ? get_element_type(*type) : nullptr;
}

BasicTypeDeclaration *basic(TypeDeclaration *type) {
  // Anything that is not exactly a BasicTypeDeclaration, such as a struct, comes out as null.
  return exact_cast<BasicTypeDeclaration>(type);
}

bool is_kind(const BasicTypeDeclaration *type, BasicTypeDeclaration::Kind kind) {
  return type && type->kind == kind;
}

bool is_numeric(const BasicTypeDeclaration *type) {
  return is_kind(type, BasicTypeDeclaration::INT) || is_kind(type, BasicTypeDeclaration::FLOAT);
}

bool is_scalar(const BasicTypeDeclaration &type) {
  return type.kind == BasicTypeDeclaration::BOOL || type.kind == BasicTypeDeclaration::INT ||
         type.kind == BasicTypeDeclaration::FLOAT;
}

bool is_composite(const BasicTypeDeclaration &type) {
  return type.kind == BasicTypeDeclaration::VECTOR || type.kind == BasicTypeDeclaration::MATRIX;
}

std::uint32_t columns(const BasicTypeDeclaration &matrix) {
  // A matrix size keeps the columns in the low 16 bits and the rows in the high 16 bits. A matrix
  // with 3 columns and 2 rows has size 2 << 16 | 3 = 131075.
  return matrix.size & 0xFFFF;
}

std::uint32_t rows(const BasicTypeDeclaration &matrix) {
  return matrix.size >> 16;
}

// Components an argument contributes; 0 for a type that has none to count.
std::uint32_t component_count(TypeDeclaration *type) {
  BasicTypeDeclaration *basic_type = basic(type);
  if (!basic_type)
    return 0;
  switch (basic_type->kind) {
  case BasicTypeDeclaration::BOOL:
  case BasicTypeDeclaration::INT:
  case BasicTypeDeclaration::FLOAT:
    return 1;
  case BasicTypeDeclaration::VECTOR:
    return basic_type->size;
  case BasicTypeDeclaration::MATRIX:
    // Columns times rows: size 2 << 16 | 3 gives 3 * 2 = 6.
    return (basic_type->size & 0xFFFF) * (basic_type->size >> 16);
  default:
    return 0;
  }
}

bool is_matrix(const Expression &expression) {
  BasicTypeDeclaration *type = basic(expression.type);
  return type && type->kind == BasicTypeDeclaration::MATRIX;
}

bool is_vector(const Expression &expression) {
  BasicTypeDeclaration *type = basic(expression.type);
  return type && type->kind == BasicTypeDeclaration::VECTOR;
}

}  // namespace

bool ExpressionResolver::apply(Stage &s) {
  // The flags are reset for each run.
  stage = &s;
  any_resolved = false;
  links_stale = false;
  stage->content.visit(*this);
  return any_resolved;
}

void ExpressionResolver::rewritten() {
  // Every tree rewrite passes through here, which marks both a change and links that need redoing.
  any_resolved = true;
  links_stale = true;
}

void ExpressionResolver::visit(Block &block) {
  Block *saved_block = insert_block;
  StatementPosition saved_point = insert_point;
  BlockScope scope(current_block, &block);
  // insert_block and insert_point mark the statement being visited, so construct_from_matrix can
  // put its temporary just in front of it. They are saved and restored so that a nested block does
  // not leave them pointing inside itself.
  insert_block = &block;
  for (auto i = block.body.begin(); i != block.body.end(); ++i) {
    insert_point = i;
    (*i)->visit(*this);
  }
  // A loop's step expression is walked after its body; what it needs goes in front of
  // the loop statement, like what its initialiser and condition need.
  insert_block = saved_block;
  insert_point = saved_point;
}

void ExpressionResolver::resolve(Expression &expression, TypeDeclaration *type, bool lvalue) {
  // Only a real difference counts, so a run over a tree that is already typed returns false.
  if (expression.type != type || expression.lvalue != lvalue)
    any_resolved = true;
  expression.type = type;
  expression.lvalue = lvalue;
}

BasicTypeDeclaration *ExpressionResolver::find_type(std::uint32_t kind, std::uint32_t size, bool sign) const {
  // A linear search in the order of declaration, where the first match wins.
  for (BasicTypeDeclaration *type : basic_types)
    if (type->kind == kind && type->size == size && type->sign == sign)
      return type;
  return nullptr;
}

BasicTypeDeclaration *ExpressionResolver::find_type(const BasicTypeDeclaration &element, std::uint32_t kind,
                                                    std::uint32_t size) const {
  // Matches elements by identity: for a given float element, kind VECTOR and size 3, it gives the
  // 3-vector whose element is that very declaration.
  for (BasicTypeDeclaration *type : basic_types)
    if (type->kind == kind && type->size == size && element_type(type) == &element)
      return type;
  return nullptr;
}

void ExpressionResolver::convert_to(RefPtr<Expression> &slot, BasicTypeDeclaration &type) {
  // The conversion is a constructor call named after the target type that wraps the old
  // expression, so an int i in a float slot becomes float(i). The call is typed at once, so the
  // expression around it can use its type in this same run.
  RefPtr<FunctionCall> call(new FunctionCall);
  call->name = type.name;
  call->constructor = true;
  call->arguments.push_back(slot);
  call->type = &type;
  slot = call;
  rewritten();
}

// False when a vector or matrix of the wanted elements is not declared.
bool ExpressionResolver::convert_elements(RefPtr<Expression> &slot, BasicTypeDeclaration &element) {
  BasicTypeDeclaration *type = basic(slot->type);
  // A vector or matrix is converted whole, to the same shape with the new element; a scalar is
  // converted to the element itself.
  if (type && is_composite(*type)) {
    BasicTypeDeclaration *target = find_type(element, type->kind, type->size);
    if (!target)
      return false;
    convert_to(slot, *target);
  } else {
    convert_to(slot, element);
  }
  return true;
}

void ExpressionResolver::truncate_vector(RefPtr<Expression> &slot, std::uint32_t count) {
  BasicTypeDeclaration *type = basic(slot->type);
  BasicTypeDeclaration *element = type ? element_type(type) : nullptr;
  // A swizzle holds at most four components.
  if (!element || count == 0 || count > 4)
    return;
  RefPtr<Swizzle> swizzle(new Swizzle);
  swizzle->oper = &Operator::get_operator(".", Operator::POSTFIX);
  swizzle->left = slot;
  // Takes the first count components in order: a count of 2 gives "xy" with components 0 and 1.
  swizzle->component_group = std::string("xyzw", count);
  swizzle->count = count;
  for (std::uint32_t i = 0; i < count; ++i)
    swizzle->components[i] = static_cast<std::uint8_t>(i);
  // One component gives the scalar element. Otherwise the result is the vector of that length,
  // which is null when none is declared.
  swizzle->type = count == 1 ? element : find_type(*element, BasicTypeDeclaration::VECTOR, count);
  slot = swizzle;
  rewritten();
}

// Initialisers and returned values take the declared type when they convert to it.
void ExpressionResolver::convert_to_declared(RefPtr<Expression> &slot, TypeDeclaration *declared) {
  BasicTypeDeclaration *from = basic(slot->type);
  BasicTypeDeclaration *to = basic(declared);
  // Converts one way only: when from converts to to but not back. Types that convert both ways, or
  // not at all, are left alone.
  if (from && to && from != to && can_convert(*from, *to) && !can_convert(*to, *from))
    convert_to(slot, *to);
}

void ExpressionResolver::visit(Literal &literal) {
  TypeDeclaration *type = nullptr;
  // Booleans are looked up as BOOL of size 1 and numbers as 32-bit types. A literal holding any
  // other kind of value stays untyped.
  if (literal.value.check_type<bool>())
    type = find_type(BasicTypeDeclaration::BOOL, 1, true);
  else if (literal.value.check_type<std::int32_t>())
    type = find_type(BasicTypeDeclaration::INT, 32, true);
  else if (literal.value.check_type<std::uint32_t>())
    type = find_type(BasicTypeDeclaration::INT, 32, false);
  else if (literal.value.check_type<float>())
    type = find_type(BasicTypeDeclaration::FLOAT, 32, true);
  else
    return;
  resolve(literal, type, false);
}

void ExpressionResolver::visit(VariableReference &reference) {
  if (reference.declaration)
    resolve(reference, reference.declaration->type_declaration,
            !is_read_only(*reference.declaration, stage->content));
}

void ExpressionResolver::visit(MemberAccess &access) {
  // The left side's type is taken before the visit, because a changed type means the member link
  // may no longer fit.
  const TypeDeclaration *left_type = access.left->type;
  TraversingVisitor::visit(access);
  // The variable resolver finds the member in the type of the left side.
  if (access.left->type != left_type)
    links_stale = true;
  if (access.declaration)
    resolve(access, access.declaration->type_declaration, access.left->lvalue);
}

void ExpressionResolver::visit(Swizzle &swizzle) {
  TraversingVisitor::visit(swizzle);
  BasicTypeDeclaration *left = basic(swizzle.left->type);
  if (!left)
    return;
  BasicTypeDeclaration *element = element_type(left);
  // One component gives the element type. Several components give a vector only when the left side
  // is a vector, so a swizzle of several components of a scalar stays untyped.
  if (swizzle.count == 1)
    resolve(swizzle, element, swizzle.left->lvalue);
  else if (left->kind == BasicTypeDeclaration::VECTOR)
    resolve(swizzle, element ? find_type(*element, BasicTypeDeclaration::VECTOR, swizzle.count) : nullptr,
            swizzle.left->lvalue);
}

void ExpressionResolver::visit(UnaryExpression &unary) {
  TraversingVisitor::visit(unary);
  BasicTypeDeclaration *type = basic(unary.expression->type);
  if (!type)
    return;
  bool accepted = false;
  // Dispatches on the first token character; for "++" and "--" that is '+' or '-', so they follow
  // the numeric rule too.
  switch (unary.oper->token[0]) {
  case '!':
    accepted = type->kind == BasicTypeDeclaration::BOOL;
    break;
  case '~':
    accepted = type->kind == BasicTypeDeclaration::INT;
    break;
  case '+':
  case '-':
    accepted = is_numeric(element_type(type));
    break;
  default:
    break;
  }
  // No unary result names storage, "++" and "--" included: assigning to one is an error.
  if (accepted)
    resolve(unary, type, false);
}

void ExpressionResolver::visit(BinaryExpression &binary) {
  TraversingVisitor::visit(binary);
  visit_binary(binary, false);
}

void ExpressionResolver::visit_binary(BinaryExpression &binary, bool assignment) {
  BasicTypeDeclaration *left = basic(binary.left->type);
  BasicTypeDeclaration *right = basic(binary.right->type);
  if (!left || !right)
    return;
  char first = binary.oper->token[0];
  char second = binary.oper->token[1];

  if (first == '[') {
    // Vectors, matrices and arrays indexed by an int give their base_type. The result can be
    // assigned when the indexed value can.
    if ((left->kind == BasicTypeDeclaration::VECTOR || left->kind == BasicTypeDeclaration::MATRIX ||
         left->kind == BasicTypeDeclaration::ARRAY) &&
        right->kind == BasicTypeDeclaration::INT)
      resolve(binary, left->base_type, binary.left->lvalue);
    return;
  }

  // Any other operator on an array leaves the node untyped.
  if (left->kind == BasicTypeDeclaration::ARRAY || right->kind == BasicTypeDeclaration::ARRAY)
    return;
  BasicTypeDeclaration *left_element = element_type(left);
  BasicTypeDeclaration *right_element = element_type(right);
  if (!left_element || !right_element)
    return;

  // Gives SAME for one type, LEFT when a converts to b (so the left operand gets converted), RIGHT
  // for the reverse, and NONE otherwise. The checks run in that order, so a pair that converts
  // both ways gets LEFT.
  auto compatibility = [](BasicTypeDeclaration &a, BasicTypeDeclaration &b) {
    if (&a == &b)
      return SAME;
    if (can_convert(a, b))
      return LEFT;
    if (can_convert(b, a))
      return RIGHT;
    return NONE;
  };
  char third = binary.oper->token[2];
  // Shifts have two equal characters. The third character must be empty, except in an assignment,
  // which allows "<<=". "<=" and ">=" fail the second test.
  bool shift = (first == '<' || first == '>') && second == first && (third == 0 || assignment);
  if (shift) {
    resolve_shift(binary, *left, *right, assignment);
    return;
  }

  Compatibility whole = compatibility(*left, *right);
  Compatibility elements = compatibility(*left_element, *right_element);
  if (elements == NONE)
    return;
  // The written operand of a compound assignment keeps its type.
  if (assignment && (elements == LEFT || (elements == RIGHT && whole == LEFT)))
    return;

  bool numeric = is_numeric(left_element) && is_numeric(right_element);
  bool relational = (first == '<' || first == '>') && second != first;
  bool equality = (first == '=' || first == '!') && second == '=';
  bool logical = (first == '&' || first == '|' || first == '^') && second == first;
  // In an assignment the second character is '=', so "+=" counts as arithmetic and "%=" as
  // bitwise. "&&" counts as logical, not bitwise.
  bool bitwise = (first == '%' || first == '&' || first == '|' || first == '^') &&
                 (second == 0 || (assignment && second == '='));
  bool arithmetic = (first == '+' || first == '-' || first == '*' || first == '/') &&
                    (second == 0 || (assignment && second == '='));

  TypeDeclaration *result = nullptr;
  // When the whole types match or the right converts to the left, the result is the left type.
  // When the left converts, the result is the right type, which an assignment refuses. A scalar
  // with a composite gives the composite's shape with the wider element: int with vec3 gives vec3,
  // and float with ivec3 looks up the 3-vector of float.
  auto by_arithmetic = [&]() -> TypeDeclaration * {
    if (whole == SAME || whole == RIGHT)
      return left;
    if (whole == LEFT)
      return assignment ? nullptr : right;
    if (is_numeric(left) && is_composite(*right))
      return elements == RIGHT ? find_type(*left_element, right->kind, right->size) : right;
    if (is_composite(*left) && is_numeric(right))
      return elements == LEFT ? find_type(*right_element, left->kind, left->size) : left;
    return nullptr;
  };

  if (relational) {
    if (!numeric || whole == NONE)
      return;
    result = find_type(BasicTypeDeclaration::BOOL, 1, true);
  } else if (equality) {
    if (whole == NONE)
      return;
    result = find_type(BasicTypeDeclaration::BOOL, 1, true);
  } else if (logical) {
    if (left->kind != BasicTypeDeclaration::BOOL || right->kind != BasicTypeDeclaration::BOOL)
      return;
    result = left;
  } else if (bitwise) {
    if (left->kind != BasicTypeDeclaration::INT || right->kind != BasicTypeDeclaration::INT)
      return;
    result = by_arithmetic();
  } else if (first == '*' && is_composite(*left) && is_composite(*right) &&
             (left->kind == BasicTypeDeclaration::MATRIX || right->kind == BasicTypeDeclaration::MATRIX)) {
    // The product takes the wider element: the right's when the left's converts to it.
    BasicTypeDeclaration &element = elements == LEFT ? *right_element : *left_element;
    if (left->kind == BasicTypeDeclaration::MATRIX && right->kind == BasicTypeDeclaration::MATRIX) {
      // The left's columns must equal the right's rows, and the result has the right's columns and
      // the left's rows. 2 columns by 3 rows times 4 columns by 2 rows gives 4 columns by 3 rows,
      // size 3 << 16 | 4.
      if (columns(*left) != rows(*right))
        return;
      result = find_type(element, BasicTypeDeclaration::MATRIX, columns(*right) | rows(*left) << 16);
    } else if (left->kind == BasicTypeDeclaration::VECTOR) {
      // For a vector on the left, its length must equal the matrix rows, and the result is a
      // vector with as many components as the matrix has columns.
      if (left->size != rows(*right))
        return;
      result = find_type(element, BasicTypeDeclaration::VECTOR, columns(*right));
    } else {
      // For a vector on the right, its length must equal the matrix columns, and the result is a
      // vector with as many components as the matrix has rows.
      if (right->size != columns(*left))
        return;
      result = find_type(element, BasicTypeDeclaration::VECTOR, rows(*left));
    }
  } else if (arithmetic) {
    if (!numeric)
      return;
    result = by_arithmetic();
    // A missing result together with whole NONE means the operand shapes do not combine.
    if (!result && whole == NONE)
      return;
  } else {
    return;
  }

  // A compound assignment must keep the written operand's type, so "i += 1.0" with an int i is not
  // typed.
  if (assignment && result != left)
    return;

  // A whole-type conversion is used when one exists, and the elements alone are converted
  // otherwise. If the shape with the converted elements is not declared, the node gets a null
  // type.
  bool converted = true;
  if (whole == LEFT)
    convert_to(binary.left, *right);
  else if (whole == RIGHT)
    convert_to(binary.right, *left);
  else if (elements == LEFT)
    converted = convert_elements(binary.left, *right_element);
  else if (elements == RIGHT)
    converted = convert_elements(binary.right, *left_element);
  resolve(binary, converted ? result : nullptr, assignment);
}

// A shift has its left operand's type; the count may be int or uint whatever the left's
// signedness, so neither operand is converted to the other.
void ExpressionResolver::resolve_shift(BinaryExpression &binary, BasicTypeDeclaration &left,
                                       BasicTypeDeclaration &right, bool assignment) {
  BasicTypeDeclaration *left_element = element_type(&left);
  BasicTypeDeclaration *right_element = element_type(&right);
  // Both operands need integer elements, a scalar cannot be shifted by a vector, and vectors must
  // have the same length.
  if (!is_kind(left_element, BasicTypeDeclaration::INT) || !is_kind(right_element, BasicTypeDeclaration::INT))
    return;
  if (is_scalar(left) && !is_scalar(right))
    return;
  if (left.kind == BasicTypeDeclaration::VECTOR && right.kind == BasicTypeDeclaration::VECTOR &&
      left.size != right.size)
    return;
  // A scalar count for a vector is widened with its own element: a uvec3 shifted by the int 2 gets
  // a count of the 3-vector of int built from 2.
  if (left.kind == BasicTypeDeclaration::VECTOR && is_scalar(right)) {
    BasicTypeDeclaration *count = find_type(*right_element, BasicTypeDeclaration::VECTOR, left.size);
    if (!count)
      return;
    convert_to(binary.right, *count);
  }
  // The result has the left type, and it is an lvalue only in a compound assignment.
  resolve(binary, &left, assignment);
}

void ExpressionResolver::visit(Assignment &assignment) {
  TraversingVisitor::visit(assignment);
  // A compound assignment such as "+=" is typed as its binary operator, under the assignment
  // rules.
  if (assignment.oper->token[0] != '=') {
    visit_binary(assignment, true);
    return;
  }
  TypeDeclaration *left = assignment.left->type;
  TypeDeclaration *right = assignment.right->type;
  if (left == right) {
    resolve(assignment, left, true);
    return;
  }
  BasicTypeDeclaration *left_basic = basic(left);
  BasicTypeDeclaration *right_basic = basic(right);
  // A plain assignment converts only its right side, and only one way, as in convert_to_declared;
  // otherwise it stays untyped.
  if (left_basic && right_basic && can_convert(*right_basic, *left_basic) && !can_convert(*left_basic, *right_basic)) {
    convert_to(assignment.right, *left_basic);
    resolve(assignment, left, true);
  }
}

void ExpressionResolver::visit(TernaryExpression &ternary) {
  TraversingVisitor::visit(ternary);
  // A condition that is not bool leaves the ternary untyped.
  if (!is_kind(basic(ternary.condition->type), BasicTypeDeclaration::BOOL))
    return;
  TypeDeclaration *true_type = ternary.true_expr->type;
  TypeDeclaration *false_type = ternary.false_expr->type;
  if (true_type == false_type) {
    resolve(ternary, true_type, false);
    return;
  }
  BasicTypeDeclaration *true_basic = basic(true_type);
  BasicTypeDeclaration *false_basic = basic(false_type);
  if (!true_basic || !false_basic)
    return;
  // The branch that converts to the other branch's type is wrapped in a conversion, and the
  // ternary takes the other branch's type.
  if (can_convert(*true_basic, *false_basic)) {
    convert_to(ternary.true_expr, *false_basic);
    resolve(ternary, false_basic, false);
  } else if (can_convert(*false_basic, *true_basic)) {
    convert_to(ternary.false_expr, *true_basic);
    resolve(ternary, true_basic, false);
  }
}

void ExpressionResolver::visit(FunctionCall &call) {
  // The function resolver selects the overload by the argument types.
  for (RefPtr<Expression> &argument : call.arguments) {
    const TypeDeclaration *argument_type = argument->type;
    TraversingVisitor::visit(argument);
    if (argument->type != argument_type)
      links_stale = true;
  }
  // Unlinked calls are linked here, either as constructors of a named type or to a declared
  // overload.
  if (!call.declaration && !call.constructor)
    select_declaration(call);
  if (call.declaration)
    visit_call(call);
  else if (call.constructor)
    visit_constructor(call);
}

// Links the call as the function resolver would, so that its type reaches the expression
// around it in this run: nested calls resolve in one run instead of one run per level.
// Only functions declared in front of the call count, as for the function resolver.
void ExpressionResolver::select_declaration(FunctionCall &call) {
  // A name found among the stage's types makes the call a constructor.
  if (stage->types.count(call.name)) {
    call.constructor = true;
    rewritten();
    return;
  }
  FunctionDeclaration *selected;
  // If select fails or chooses nothing, the call stays unlinked.
  if (overloads.select(stage->functions, call, selected) && selected) {
    call.declaration = selected;
    rewritten();
  }
}

// Arguments are converted only when every one of them fits its parameter.
void ExpressionResolver::visit_call(FunctionCall &call) {
  FunctionDeclaration &declaration = *call.declaration;
  // A call whose argument count differs from its parameter count stays untyped.
  if (call.arguments.size() != declaration.parameters.size())
    return;
  std::vector<BasicTypeDeclaration *> conversions(call.arguments.size());
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    TypeDeclaration *argument = call.arguments[i]->type;
    TypeDeclaration *parameter = declaration.parameters[i]->type_declaration;
    // Identical types need nothing. A missing type on either side stops the whole call, and so
    // does an argument that neither converts nor is an image whose base_image is the parameter's
    // type.
    if (argument && argument == parameter)
      continue;
    if (!argument || !parameter)
      return;
    BasicTypeDeclaration *from = basic(argument);
    BasicTypeDeclaration *to = basic(parameter);
    auto image = exact_cast<ImageTypeDeclaration>(argument);
    if (from && to && can_convert(*from, *to))
      conversions[i] = to;
    else if (!image || image->base_image != parameter)
      return;
  }
  for (std::size_t i = 0; i < call.arguments.size(); ++i)
    if (conversions[i])
      convert_to(call.arguments[i], *conversions[i]);
  resolve(call, declaration.return_type_declaration, false);
}

void ExpressionResolver::visit(BasicTypeDeclaration &type) {
  // Gathered in the order their declarations are visited, so find_type sees only types declared
  // earlier in the stage.
  basic_types.push_back(&type);
}

void ExpressionResolver::visit(VariableDeclaration &variable) {
  TraversingVisitor::visit(variable);
  // Runs after the children have been typed, so the initialiser's type is already known.
  if (variable.init_expression)
    convert_to_declared(variable.init_expression, variable.type_declaration);
}

void ExpressionResolver::visit(FunctionDeclaration &function) {
  declared_functions.insert(&function);
  FunctionDeclaration *saved = current_function;
  // Return reads current_function to find the declared return type of the function around it.
  current_function = &function;
  TraversingVisitor::visit(function);
  current_function = saved;
}

void ExpressionResolver::visit(Return &ret) {
  TraversingVisitor::visit(ret);
  if (ret.expression && current_function)
    convert_to_declared(ret.expression, current_function->return_type_declaration);
}

// Constructor calls

void ExpressionResolver::visit_constructor(FunctionCall &call) {
  auto found = stage->types.find(call.name);
  // A call with no arguments, or one whose name is not a stage type, stays untyped.
  if (call.arguments.empty() || found == stage->types.end())
    return;
  TypeDeclaration *type = found->second;

  // A single argument of the very same type is a copy.
  if (call.arguments.size() == 1 && call.arguments[0]->type == type) {
    resolve(call, type, false);
    return;
  }

  if (auto strct = exact_cast<StructDeclaration>(type)) {
    // A struct takes exactly one argument per member, each of that member's exact type, and no
    // conversion is made.
    if (call.arguments.size() != strct->members.body.size())
      return;
    auto argument = call.arguments.begin();
    for (RefPtr<Statement> &statement : strct->members.body) {
      auto member = exact_cast<VariableDeclaration>(statement.get());
      if (!member || (*argument)->type != member->type_declaration)
        return;
      ++argument;
    }
    resolve(call, type, false);
    return;
  }

  BasicTypeDeclaration *basic_type = basic(type);
  // Any other non-basic type is typed without checking its arguments.
  if (!basic_type) {
    resolve(call, type, false);
    return;
  }
  // Basic kinds without an element type, such as arrays, are left untyped.
  if (!element_type(basic_type))
    return;
  std::uint32_t components = 0;
  for (const RefPtr<Expression> &argument : call.arguments) {
    std::uint32_t count = component_count(argument->type);
    // Any argument without countable components, such as a struct or an image, stops the check.
    if (!count)
      return;
    components += count;
  }

  switch (basic_type->kind) {
  case BasicTypeDeclaration::BOOL:
  case BasicTypeDeclaration::INT:
  case BasicTypeDeclaration::FLOAT:
    construct_scalar(call, *basic_type, components);
    break;
  case BasicTypeDeclaration::VECTOR:
    construct_vector(call, *basic_type, components);
    break;
  case BasicTypeDeclaration::MATRIX:
    construct_matrix(call, *basic_type, components);
    break;
  default:
    break;
  }
}

// The constructor itself converts; a longer argument gives its first component.
void ExpressionResolver::construct_scalar(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components) {
  // A matrix argument is refused. A longer vector gives its first component, so float(v) with a
  // vec3 v becomes float(v.x).
  if (call.arguments.size() != 1 || is_matrix(*call.arguments[0]))
    return;
  if (components > 1)
    truncate_vector(call.arguments[0], 1);
  resolve(call, &type, false);
}

void ExpressionResolver::construct_vector(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components) {
  for (const RefPtr<Expression> &argument : call.arguments)
    if (is_matrix(*argument))
      return;
  BasicTypeDeclaration &element = *element_type(&type);

  // With one argument, a scalar fills every component and is converted to the element first when
  // needed. A longer vector is cut to type.size components, so a vec3 from a vec4 v becomes
  // vec3(v.xyz), and a shorter vector is refused.
  if (call.arguments.size() == 1) {
    RefPtr<Expression> &argument = call.arguments[0];
    if (components == 1) {
      if (element_type(basic(argument->type)) != &element)
        convert_to(argument, element);
    } else if (components < type.size) {
      return;
    } else if (components > type.size) {
      truncate_vector(argument, type.size);
    }
    resolve(call, &type, false);
    return;
  }

  // Several arguments must supply exactly the vector's length: vec4(v2, 1, 2) has 2 + 1 + 1 = 4.
  // Each argument whose elements differ is converted to the element, or to a vector of that
  // element.
  if (components != type.size)
    return;
  for (RefPtr<Expression> &argument : call.arguments) {
    BasicTypeDeclaration *argument_type = basic(argument->type);
    if (element_type(argument_type) == &element)
      continue;
    if (argument_type->kind != BasicTypeDeclaration::VECTOR)
      convert_to(argument, element);
    else if (BasicTypeDeclaration *target = find_type(element, BasicTypeDeclaration::VECTOR, argument_type->size))
      convert_to(argument, *target);
  }
  resolve(call, &type, false);
}

void ExpressionResolver::construct_matrix(FunctionCall &call, BasicTypeDeclaration &type, std::uint32_t components) {
  std::uint32_t column_count = type.size & 0xFFFF;
  std::uint32_t row_count = type.size >> 16;

  if (call.arguments.size() == 1) {
    RefPtr<Expression> &argument = call.arguments[0];
    BasicTypeDeclaration &argument_type = *basic(argument->type);
    // A single scalar is converted to the element type when needed, and a single matrix at least
    // as large in both directions is cut down; any other single argument stays untyped.
    if (components == 1) {
      BasicTypeDeclaration &element = *element_type(&type);
      if (element_type(&argument_type) != &element)
        convert_to(argument, element);
      resolve(call, &type, false);
    } else if (argument_type.kind == BasicTypeDeclaration::MATRIX &&
               (argument_type.size & 0xFFFF) >= column_count && argument_type.size >> 16 >= row_count) {
      construct_from_matrix(call, type, argument_type);
    }
    return;
  }

  // Several arguments must give columns times rows components and must not include a matrix:
  // mat2(1, 2, 3, 4) has 2 * 2 = 4.
  if (components != column_count * row_count)
    return;
  for (const RefPtr<Expression> &argument : call.arguments)
    if (is_matrix(*argument))
      return;
  construct_from_columns(call, type);
}

// The columns read a copy of the argument, so the argument is evaluated once.
void ExpressionResolver::construct_from_matrix(FunctionCall &call, BasicTypeDeclaration &type,
                                               BasicTypeDeclaration &source) {
  std::uint32_t column_count = type.size & 0xFFFF;
  std::uint32_t row_count = type.size >> 16;

  // For three columns of three rows from a four-by-four m, the temporary t holds m and the
  // arguments become t[0].xyz, t[1].xyz and t[2].xyz.
  RefPtr<VariableDeclaration> temporary(new VariableDeclaration);
  temporary->name = get_temporary_name();
  temporary->type = source.name;
  // The resolve step does not run the type pass again after this one, so the link is
  // made here, as the type pass would make it.
  temporary->type_declaration = &source;
  temporary->init_expression = call.arguments[0];
  // Inserted in front of the statement being visited, so it is declared before the expression that
  // reads it.
  insert_block->body.insert(insert_point, temporary);

  const Operator &subscript = Operator::get_operator("[", Operator::BINARY);
  std::vector<RefPtr<Expression>> columns;
  for (std::uint32_t i = 0; i < column_count; ++i) {
    RefPtr<VariableReference> reference(new VariableReference);
    // The reference carries only the name; rewritten() marks the links as needing to be redone.
    reference->name = temporary->name;
    RefPtr<Literal> index(new Literal);
    index->token = std::to_string(i);
    index->value = static_cast<std::int32_t>(i);
    RefPtr<BinaryExpression> column(new BinaryExpression);
    column->oper = &subscript;
    column->left = reference;
    column->right = index;
    // Each column is typed as the source's column type, so truncate_vector can find its element.
    column->type = source.base_type;
    RefPtr<Expression> slot = column;
    if (source.size >> 16 > row_count)
      truncate_vector(slot, row_count);
    columns.push_back(slot);
  }
  call.arguments = std::move(columns);
  rewritten();
}

void ExpressionResolver::construct_from_columns(FunctionCall &call, BasicTypeDeclaration &type) {
  std::uint32_t row_count = type.size >> 16;
  auto column_type = basic(type.base_type);
  if (!column_type)
    return;

  // Where each column ends, checked before anything is rewritten: an argument that
  // crosses a column boundary leaves the call as it is.
  std::vector<bool> ends_column;
  std::uint32_t collected = 0;
  bool all_columns = true;
  for (const RefPtr<Expression> &argument : call.arguments) {
    std::uint32_t count = component_count(argument->type);
    // A vector of exactly row_count at the start of a column is a whole column, and other
    // arguments are summed until they reach row_count. In mat2(v2, 1, 2), v2 ends column 0 and the
    // 2 ends column 1.
    if (!collected && is_vector(*argument) && count == row_count) {
      ends_column.push_back(true);
      continue;
    }
    all_columns = false;
    collected += count;
    // An argument that runs past the end of a column leaves the call untyped.
    if (collected > row_count)
      return;
    ends_column.push_back(collected == row_count);
    if (collected == row_count)
      collected = 0;
  }
  // When every argument is already a column, nothing is rewritten.
  if (all_columns) {
    resolve(call, &type, false);
    return;
  }

  std::vector<RefPtr<Expression>> columns;
  std::vector<RefPtr<Expression>> components;
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    components.push_back(call.arguments[i]);
    if (!ends_column[i])
      continue;
    // Single full-column vectors are kept. Every other group becomes a constructor of the column
    // type, typed through visit_constructor with its own conversions, so mat2(v2, 1, 2) becomes
    // mat2(v2, vec2(1, 2)).
    if (components.size() == 1 && is_vector(*components[0]) &&
        component_count(components[0]->type) == row_count) {
      columns.push_back(components[0]);
    } else {
      RefPtr<FunctionCall> column(new FunctionCall);
      column->name = column_type->name;
      column->constructor = true;
      column->arguments = std::move(components);
      column->type = column_type;
      visit_constructor(*column);
      columns.push_back(column);
    }
    components.clear();
  }
  call.arguments = std::move(columns);
  rewritten();
  // Typed now: nothing else may be left for another run of this pass to take up.
  resolve(call, &type, false);
}

std::string ExpressionResolver::get_temporary_name() {
  // Asks for a name, based on "_temp", that is not in use at the insertion block.
  return get_unused_variable_name(*stage, *insert_block, "_temp");
}

}  // namespace Qel::GL::SL
