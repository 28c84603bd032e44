/*
 * Builds syntax nodes by hand for tests. Each builder allocates a node, fills its fields from the
 * arguments and returns it in a RefPtr. Nodes with an operator get it from Operator::get_operator
 * by token and kind. BasicTypes fills a table of resolved basic types: scalars first, then vectors
 * based on each scalar, then matrices based on float vector column types, with each square matN
 * sharing the node of matNxN.
 */
#include "tests/gl/glsl/tree_build_helpers.h"

#include <stdexcept>

namespace QelTest {

using namespace Qel::GL::SL;

RefPtr<Literal> literal(const std::string &token, const Qel::Variant &value,
                        TypeDeclaration *type) {
  RefPtr<Literal> node(new Literal);
  node->token = token;
  node->value = value;
  node->type = type;
  return node;
}

RefPtr<VariableReference> reference(const std::string &name, VariableDeclaration *declaration,
                                    TypeDeclaration *type) {
  RefPtr<VariableReference> node(new VariableReference);
  node->name = name;
  node->declaration = declaration;
  node->type = type;
  return node;
}

RefPtr<BinaryExpression> binary(const std::string &token, RefPtr<Expression> left,
                                RefPtr<Expression> right, TypeDeclaration *type) {
  RefPtr<BinaryExpression> node(new BinaryExpression);
  // The operator is looked up as a binary one; assignment below uses the same lookup for its "="
  // token.
  node->oper = &Operator::get_operator(token, Operator::BINARY);
  node->left = left;
  node->right = right;
  node->type = type;
  return node;
}

RefPtr<Assignment> assignment(const std::string &token, RefPtr<Expression> left,
                              RefPtr<Expression> right) {
  RefPtr<Assignment> node(new Assignment);
  node->oper = &Operator::get_operator(token, Operator::BINARY);
  node->left = left;
  node->right = right;
  return node;
}

RefPtr<UnaryExpression> unary(const std::string &token, Operator::Type kind,
                              RefPtr<Expression> operand) {
  RefPtr<UnaryExpression> node(new UnaryExpression);
  node->oper = &Operator::get_operator(token, kind);
  node->expression = operand;
  return node;
}

RefPtr<FunctionCall> call(const std::string &name,
                          std::initializer_list<RefPtr<Expression>> arguments) {
  RefPtr<FunctionCall> node(new FunctionCall);
  // A call carries the postfix "(" operator besides its name.
  node->oper = &Operator::get_operator("(", Operator::POSTFIX);
  node->name = name;
  node->arguments = arguments;
  return node;
}

RefPtr<ExpressionStatement> statement(RefPtr<Expression> expression) {
  RefPtr<ExpressionStatement> node(new ExpressionStatement);
  node->expression = expression;
  return node;
}

RefPtr<VariableDeclaration> variable(const std::string &type, const std::string &name,
                                     TypeDeclaration *type_declaration) {
  RefPtr<VariableDeclaration> node(new VariableDeclaration);
  node->type = type;
  node->name = name;
  node->type_declaration = type_declaration;
  return node;
}

RefPtr<Jump> jump(const std::string &keyword) {
  RefPtr<Jump> node(new Jump);
  node->keyword = keyword;
  return node;
}

namespace {

RefPtr<BasicTypeDeclaration> basic_type(const std::string &name, BasicTypeDeclaration::Kind kind,
                                        std::uint32_t size, BasicTypeDeclaration *base = nullptr) {
  RefPtr<BasicTypeDeclaration> type(new BasicTypeDeclaration);
  type->source = -1;
  type->name = name;
  type->kind = kind;
  type->size = size;
  // The base is set both by name and by pointer, as resolution leaves it.
  if (base) {
    type->base = base->name;
    type->base_type = base;
  }
  return type;
}

}  // namespace

BasicTypes::BasicTypes() {
  types["bool"] = basic_type("bool", BasicTypeDeclaration::BOOL, 1);
  types["int"] = basic_type("int", BasicTypeDeclaration::INT, 32);
  types["uint"] = basic_type("uint", BasicTypeDeclaration::INT, 32);
  // uint is built like int and then marked unsigned.
  types["uint"]->sign = false;
  types["float"] = basic_type("float", BasicTypeDeclaration::FLOAT, 32);
  // float has the empty prefix, so its vectors are plain "vec2" to "vec4".
  const char *const prefixes[][2] = {{"b", "bool"}, {"i", "int"}, {"u", "uint"}, {"", "float"}};
  for (std::uint32_t n = 2; n <= 4; ++n)
    for (const auto &[prefix, scalar] : prefixes) {
      std::string name = std::string(prefix) + "vec" + std::to_string(n);
      // The scalars already exist, so a vector's base points at them and its size is the component
      // count; n = 3 with prefix "i" gives ivec3, size 3, based on int.
      types[name] = basic_type(name, BasicTypeDeclaration::VECTOR, n, types[scalar].get());
    }
  for (std::uint32_t columns = 2; columns <= 4; ++columns)
    for (std::uint32_t rows = 2; rows <= 4; ++rows) {
      std::string name = "mat" + std::to_string(columns) + "x" + std::to_string(rows);
      // A matrix's base is the float vector of its row count; mat3x2 is based on vec2.
      BasicTypeDeclaration *column = types["vec" + std::to_string(rows)].get();
      // Size packs columns in the low 16 bits and rows above them: mat3x2 gets 3 | 2 << 16 =
      // 131075.
      types[name] = basic_type(name, BasicTypeDeclaration::MATRIX, columns | rows << 16, column);
      // matN is the same RefPtr as matNxN, not a copy.
      if (columns == rows)
        types["mat" + std::to_string(columns)] = types[name];
    }
}

// find is used instead of types[] so a lookup of an unknown name throws rather than inserting an
// empty entry.
BasicTypeDeclaration &BasicTypes::operator[](const std::string &name) {
  auto found = types.find(name);
  if (found == types.end())
    throw std::out_of_range("no basic type " + name);
  return *found->second;
}

}  // namespace QelTest
