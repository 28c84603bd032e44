#ifndef QEL_STRINGS_REGEX_CODE_H
#define QEL_STRINGS_REGEX_CODE_H

// The byte code behind Qel::Regex, for the compiler, the matcher and their tests.

#include <string>

#include "strings/regex.h"

namespace Qel::RegexCode {

// Each opcode is followed by its operands; 16-bit operands are little-endian and jump
// offsets count from the end of the jump instruction.
enum Opcode : unsigned char {
  JUMP = 1,         // offset
  ND_JUMP = 2,      // offset; go on here and also at the target
  GROUP_BEGIN = 3,  // group
  GROUP_END = 4,    // group; group 0 completes a match
  NEGATE = 5,       // inverts the next test
  MATCH_BEGIN = 6,
  MATCH_END = 7,
  MATCH_CHAR = 8,   // byte
  MATCH_RANGE = 9,  // low byte, high byte
  MATCH_MASK = 10,  // 32 bytes of a 256-bit set
  MATCH_ANY = 11,
};

// The compiled pattern; bad_regex on a syntax error.
struct Program {
  std::string code;
  unsigned group_count;
};
Program compile(const std::string &pattern);

std::string listing(const std::string &code);

// Runs code holding groups 0 to group_count - 1 against text; internal_error for code the
// compiler never produces.
RegMatch run(const std::string &code, unsigned group_count, const std::string &text);

}  // namespace Qel::RegexCode

#endif
