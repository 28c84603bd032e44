// The parser's expressions, literals, type definitions, layouts and precision statements.

#include <cstdint>
#include <cstring>

#include "gl/glsl/except.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/parser.h"
#include "strings/lexical.h"

namespace Qel::GL::SL {

namespace {

// The first table entry with the token whose type is accepted, or null.
template <typename Accept>
const Operator *find_operator(const std::string &token, Accept accept) {
  // The entry must hold a terminating zero right after the token's characters, so a token as long
  // as the array or longer can never match. An empty token matches nothing either.
  if (token.empty() || token.size() >= sizeof(Operator::token))
    return nullptr;
  // The table ends at a NO_OPERATOR entry. The same token may appear under several types, and the
  // accept filter picks among them, as with a prefix and a binary minus.
  for (const Operator *entry = Operator::operators; entry->type != Operator::NO_OPERATOR; ++entry)
    if (accept(entry->type) && std::memcmp(entry->token, token.data(), token.size()) == 0 &&
        entry->token[token.size()] == 0)
      return entry;
  return nullptr;
}

// These tokens close an enclosing construct: a parenthesis or call, a ternary's colon, a
// statement, an argument list or a subscript. The expression stops before them without consuming
// them, and the caller then expects the right one.
bool ends_expression(const std::string &token) {
  return token.size() == 1 && std::strchr("),:;]", token[0]);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string closing_token(const Operator &oper) {
  return std::string(oper.token2, strnlen(oper.token2, sizeof(oper.token2)));
}

}  // namespace

// Precedence climbing, where a lower precedence number binds tighter. Without an enclosing
// operator the limit is 20, so every operator below it continues. Under a left-to-right operator
// of precedence p, another operator of precedence p stops here, so a - b - c becomes (a - b) - c.
// Under a right-to-left one the limit is p + 1, so it continues inside, and a = b = c becomes a =
// (b = c).
RefPtr<Expression> Parser::parse_expression(const Operator *enclosing) {
  NestingGuard guard(*this);
  // Operators that do not bind tighter than this are left to the enclosing call.
  unsigned limit = 20;
  if (enclosing)
    limit = enclosing->precedence + (enclosing->assoc == Operator::RIGHT_TO_LEFT ? 1 : 0);

  RefPtr<Expression> left = parse_primary();
  // Only a plain name may be called.
  bool callable = callee_parsed;
  for (;;) {
    const std::string token = tokenizer.peek_token(0);
    if (ends_expression(token))
      return left;
    // Prefix entries are excluded, so a token such as "-" after an operand finds its non-prefix
    // entry.
    const Operator *oper = find_operator(token, [](Operator::Type type) { return type != Operator::PREFIX; });
    if (!oper)
      throw parse_error(tokenizer.get_location(), token, "an operator");
    // An operator at or above the limit belongs to an enclosing call, and the token is left
    // unconsumed for it.
    if (oper->precedence >= limit)
      return left;

    if (token == "(") {
      if (!callable)
        throw invalid_shader_source(tokenizer.get_location(),
                                    "Syntax error before '(': function name must be an identifier");
      // The cast holds because callable is only true when parse_primary returned a bare
      // VariableReference. A parenthesized name such as (f) resets the flag and cannot be called.
      left = parse_function_call(static_cast<const VariableReference &>(*left));
    } else if (token == ".") {
      RefPtr<MemberAccess> access = create_node<MemberAccess>();
      access->left = left;
      access->oper = oper;
      tokenizer.parse_token();
      access->member = expect_identifier();
      left = access;
    } else if (oper->type == Operator::POSTFIX) {
      RefPtr<UnaryExpression> unary = create_node<UnaryExpression>();
      unary->oper = oper;
      unary->expression = left;
      tokenizer.parse_token();
      left = unary;
    } else if (oper->type == Operator::BINARY)
      left = parse_binary(left, *oper);
    else
      left = parse_ternary(left, *oper);
    callable = false;
  }
}

RefPtr<Expression> Parser::parse_primary() {
  // The flag is reset first, so only the identifier branch leaves it true.
  callee_parsed = false;
  const std::string token = tokenizer.peek_token(0);
  if (token == "(") {
    tokenizer.parse_token();
    RefPtr<Expression> inner = parse_expression();
    tokenizer.expect(")");
    // This is reset again because the inner expression's own primary may have been a name.
    callee_parsed = false;
    return inner;
  }
  if (is_digit(token[0]) || token == "true" || token == "false")
    return parse_literal();
  if (is_identifier(token)) {
    RefPtr<VariableReference> reference = create_node<VariableReference>();
    reference->name = expect_identifier();
    callee_parsed = true;
    return reference;
  }
  // The operand is parsed with the prefix operator as the enclosing one, so only operators binding
  // tighter than it go into the operand.
  if (const Operator *oper = find_operator(token, [](Operator::Type type) { return type == Operator::PREFIX; })) {
    RefPtr<UnaryExpression> unary = create_node<UnaryExpression>();
    unary->oper = oper;
    tokenizer.parse_token();
    unary->expression = parse_expression(oper);
    callee_parsed = false;
    return unary;
  }
  throw parse_error(tokenizer.get_location(), token, "an expression");
}

RefPtr<Literal> Parser::parse_literal() {
  RefPtr<Literal> literal = create_node<Literal>();
  literal->token = tokenizer.parse_token();
  const std::string &token = literal->token;
  // For example, "2u" parses "2" as uint32, "1.5f" parses "1.5" as float, "1e3" becomes the float
  // 1000 and "42" becomes an int32. A u or f suffix is checked before the float test, so "1.5u" is
  // read as unsigned.
  if (is_digit(token[0])) {
    const std::string without_suffix = token.substr(0, token.size() - 1);
    if (token.back() == 'u')
      literal->value = lexical_cast<std::uint32_t>(without_suffix);
    else if (token.back() == 'f')
      literal->value = lexical_cast<float>(without_suffix);
    // An exponent makes a float as well, as in GLSL.
    else if (token.find_first_of(".eE") != std::string::npos)
      literal->value = lexical_cast<float>(token);
    else
      literal->value = lexical_cast<std::int32_t>(token);
  } else if (token == "true" || token == "false")
    literal->value = token == "true";
  else
    throw parse_error(tokenizer.get_location(), token, "a literal");
  return literal;
}

RefPtr<FunctionCall> Parser::parse_function_call(const VariableReference &callee) {
  // The reference to the table's postfix "(" entry is looked up once and shared by every call
  // node.
  static const Operator &call = Operator::get_operator("(", Operator::POSTFIX);
  RefPtr<FunctionCall> function_call = create_node<FunctionCall>();
  function_call->name = callee.name;
  function_call->oper = &call;
  tokenizer.expect("(");
  // A comma is required only between arguments, so "f()" gives no arguments. A trailing comma
  // makes parse_primary fail on ")".
  while (tokenizer.peek_token(0) != ")") {
    if (!function_call->arguments.empty())
      tokenizer.expect(",");
    function_call->arguments.push_back(parse_expression());
  }
  tokenizer.expect(")");
  return function_call;
}

RefPtr<Expression> Parser::parse_binary(const RefPtr<Expression> &left, const Operator &oper) {
  // The node type is chosen by precedence alone: operators of precedence 16 make an Assignment,
  // and every other binary operator makes a plain BinaryExpression.
  RefPtr<BinaryExpression> binary =
      oper.precedence == 16 ? RefPtr<BinaryExpression>(create_node<Assignment>()) : create_node<BinaryExpression>();
  binary->left = left;
  binary->oper = &oper;
  tokenizer.expect(oper.token);
  // A second token marks a bracketing operator such as a subscript a[i]. Its contents are parsed
  // without a limit, because the closing token ends them.
  if (oper.token2[0]) {
    // A subscript holds any expression.
    binary->right = parse_expression();
    tokenizer.expect(closing_token(oper));
  } else
    binary->right = parse_expression(&oper);
  return binary;
}

RefPtr<Expression> Parser::parse_ternary(const RefPtr<Expression> &condition, const Operator &oper) {
  RefPtr<TernaryExpression> ternary = create_node<TernaryExpression>();
  ternary->condition = condition;
  ternary->oper = &oper;
  tokenizer.expect("?");
  // The true branch stops at ":" because ends_expression treats it as a terminator.
  ternary->true_expr = parse_expression(&oper);
  tokenizer.expect(":");
  ternary->false_expr = parse_expression(&oper);
  return ternary;
}

RefPtr<TypeDeclaration> Parser::parse_basic_type_declaration() {
  RefPtr<BasicTypeDeclaration> type = create_node<BasicTypeDeclaration>();
  // "vector(4) float vec4" makes a vector of size 4. Without "vector" the declaration is an alias,
  // and "[" after an alias's name turns it into an array type, as in "float floats[".
  if (check("vector")) {
    type->kind = BasicTypeDeclaration::VECTOR;
    tokenizer.expect("(");
    type->size = expect_integer();
    tokenizer.expect(")");
  }
  type->base = expect_type_name();
  type->name = expect_identifier();
  if (type->kind == BasicTypeDeclaration::ALIAS && check("[")) {
    type->kind = BasicTypeDeclaration::ARRAY;
    tokenizer.expect("]");
  }
  return type;
}

RefPtr<TypeDeclaration> Parser::parse_image_type_declaration() {
  tokenizer.expect("image");
  tokenizer.expect("(");
  RefPtr<ImageTypeDeclaration> type = create_node<ImageTypeDeclaration>();
  // The parenthesized list holds one or more comma-separated attributes. A repeated dimensions
  // attribute overrides the earlier one.
  for (;;) {
    const std::string attribute = tokenizer.parse_token();
    if (attribute == "dimensions") {
      tokenizer.expect("=");
      const std::string &dimensions = tokenizer.parse_token();
      if (dimensions == "1")
        type->dimensions = ImageTypeDeclaration::ONE;
      else if (dimensions == "2")
        type->dimensions = ImageTypeDeclaration::TWO;
      else if (dimensions == "3")
        type->dimensions = ImageTypeDeclaration::THREE;
      else if (dimensions == "cube")
        type->dimensions = ImageTypeDeclaration::CUBE;
      else
        throw parse_error(tokenizer.get_location(), dimensions, "dimensions");
      // "[" directly after the dimensions makes an arrayed image, as in "dimensions=2[]".
      if (check("[")) {
        type->array = true;
        tokenizer.expect("]");
      }
    } else if (attribute == "sampled")
      type->sampled = true;
    else if (attribute == "shadow")
      type->shadow = true;
    else if (attribute == "multisample")
      type->multisample = true;
    else
      throw parse_error(tokenizer.get_location(), attribute, "image type attribute");
    if (check(")"))
      break;
    tokenizer.expect(",");
  }
  type->base = expect_type_name();
  type->name = expect_identifier();
  return type;
}

RefPtr<Layout> Parser::parse_layout() {
  tokenizer.expect("layout");
  tokenizer.expect("(");
  RefPtr<Layout> layout = create_node<Layout>();
  for (;;) {
    Layout::Qualifier qualifier;
    qualifier.name = tokenizer.parse_token();
    // "layout()" is rejected because every layout needs at least one qualifier.
    if (qualifier.name == ")")
      throw parse_error(tokenizer.get_location(), ")", "a layout qualifier name");
    if (check("=")) {
      qualifier.has_value = true;
      // The constant id is assigned later.
      if (qualifier.name == "constant_id" && check("auto"))
        qualifier.value = -1;
      else
        qualifier.value = expect_integer();
    }
    layout->qualifiers.push_back(std::move(qualifier));
    // After each qualifier, ")" ends the list and anything else must be a comma.
    if (check(")"))
      return layout;
    tokenizer.expect(",");
  }
}

RefPtr<Statement> Parser::parse_precision() {
  tokenizer.expect("precision");
  RefPtr<Precision> precision = create_node<Precision>();
  precision->precision = tokenizer.parse_token();
  // The precision word is consumed before it is checked, so the error reports the token that was
  // read.
  if (!is_precision_qualifier(precision->precision))
    throw parse_error(tokenizer.get_location(), precision->precision, "a precision qualifier");
  precision->type = expect_type_name();
  tokenizer.expect(";");
  return precision;
}

}  // namespace Qel::GL::SL
