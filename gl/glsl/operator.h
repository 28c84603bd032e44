#ifndef QEL_GL_GLSL_OPERATOR_H
#define QEL_GL_GLSL_OPERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qel::GL::SL {

// One entry of the operator table. Expressions point at their entry, so each entry
// exists once for the whole process and is compared by address.
struct Operator {
  enum Type : std::uint32_t { NO_OPERATOR, BINARY, PREFIX, POSTFIX, TERNARY };
  enum Associativity : std::uint32_t { LEFT_TO_RIGHT, RIGHT_TO_LEFT, ASSOCIATIVE };

  // The table's entries; an entry of type NO_OPERATOR with an empty token ends it.
  static constexpr std::size_t count = 43;
  static const Operator operators[count + 1];

  // The first entry of the type whose token is exactly the given one; key_error with
  // the token otherwise.
  static const Operator &get_operator(const std::string &token, Type type);

  // One to three characters, NUL-padded.
  char token[4];
  // The closing token of a bracketing operator ("]", ")", ":"), else empty.
  char token2[2];
  // A lower number binds tighter.
  std::uint8_t precedence;
  Type type;
  Associativity assoc;
};

}  // namespace Qel::GL::SL

#endif
