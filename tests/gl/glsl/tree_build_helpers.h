#ifndef QEL_TESTS_GL_GLSL_TREE_BUILD_HELPERS_H
#define QEL_TESTS_GL_GLSL_TREE_BUILD_HELPERS_H

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "core/refptr.h"
#include "core/variant.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/syntax.h"

// Small builders for syntax trees made by hand, for tests that run before or without
// the parser.
namespace QelTest {

using Qel::RefPtr;
namespace SL = Qel::GL::SL;

// Stamps a node's source index and line and hands it back.
template <typename T>
RefPtr<T> at(std::int32_t source, std::uint32_t line, RefPtr<T> node) {
  node->source = source;
  node->line = line;
  return node;
}

RefPtr<SL::Literal> literal(const std::string &token, const Qel::Variant &value,
                            SL::TypeDeclaration *type = nullptr);
RefPtr<SL::VariableReference> reference(const std::string &name,
                                        SL::VariableDeclaration *declaration = nullptr,
                                        SL::TypeDeclaration *type = nullptr);
RefPtr<SL::BinaryExpression> binary(const std::string &token, RefPtr<SL::Expression> left,
                                    RefPtr<SL::Expression> right,
                                    SL::TypeDeclaration *type = nullptr);
RefPtr<SL::Assignment> assignment(const std::string &token, RefPtr<SL::Expression> left,
                                  RefPtr<SL::Expression> right);
RefPtr<SL::UnaryExpression> unary(const std::string &token, SL::Operator::Type kind,
                                  RefPtr<SL::Expression> operand);
RefPtr<SL::FunctionCall> call(const std::string &name,
                              std::initializer_list<RefPtr<SL::Expression>> arguments);
RefPtr<SL::ExpressionStatement> statement(RefPtr<SL::Expression> expression);
RefPtr<SL::VariableDeclaration> variable(const std::string &type, const std::string &name,
                                         SL::TypeDeclaration *type_declaration = nullptr);
RefPtr<SL::Jump> jump(const std::string &keyword);

// The basic types of the shading language as the built-in module declares them, resolved:
// bool, int, uint, float, their vectors and the float matrices matCxR (also matN).
struct BasicTypes {
  BasicTypes();
  SL::BasicTypeDeclaration &operator[](const std::string &name);

  std::map<std::string, RefPtr<SL::BasicTypeDeclaration>> types;
};

}  // namespace QelTest

#endif
