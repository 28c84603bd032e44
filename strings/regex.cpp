/*
 * Builds bad_regex messages that point into the pattern, wraps the byte-code compiler and matcher
 * behind Regex, and prints byte code as readable text. A Regex keeps only the compiled code and
 * its group count. match hands both, with the text, to RegexCode::run, and code_listing hands the
 * code to listing. listing decodes one instruction at a time, sized by instruction_size, so an
 * unknown or cut-off opcode prints as UNKNOWN and the walk resumes one byte later.
 */
#include "strings/regex.h"

#include <cstdint>

#include "strings/format.h"
#include "strings/regex_code.h"

namespace Qel {

namespace {

// The reason, then up to 60 bytes of the pattern with a '^' under the offending byte,
// which stays 40 columns in when the error lies further into the pattern.
std::string excerpt_message(const std::string &reason, const std::string &pattern, std::size_t position) {
  // The window starts up to 40 bytes before the error. For position 100, first is 60, bytes 60 to
  // 119 are shown and the caret sits 40 columns in.
  std::size_t first = position <= 40 ? 0 : position - 40;
  std::string message = reason;
  message += '\n';
  message.append(pattern, first, 60);
  message += '\n';
  message.append(position - first, ' ');
  message += '^';
  return message;
}

}  // namespace

bad_regex::bad_regex(const std::string &reason, const std::string &pattern, std::size_t position)
    : std::logic_error(excerpt_message(reason, pattern, position)) {}

Regex::Regex(const std::string &pattern) {
  RegexCode::Program program = RegexCode::compile(pattern);
  code_ = std::move(program.code);
  group_count_ = program.group_count;
}

RegMatch Regex::match(const std::string &text) const { return RegexCode::run(code_, group_count_, text); }

std::string Regex::code_listing() const { return RegexCode::listing(code_); }

namespace RegexCode {

namespace {

// The size of the instruction at pc, or 0 when its opcode is unknown or its operands
// run past the end of the code.
std::size_t instruction_size(const std::string &code, std::size_t pc) {
  std::size_t size;
  switch (static_cast<unsigned char>(code[pc])) {
  case JUMP:
  case ND_JUMP:
  case GROUP_BEGIN:
  case GROUP_END:
  case MATCH_RANGE:
    size = 3;
    break;
  case NEGATE:
  case MATCH_BEGIN:
  case MATCH_END:
  case MATCH_ANY:
    size = 1;
    break;
  case MATCH_CHAR:
    size = 2;
    break;
  case MATCH_MASK:
    size = 33;
    break;
  default:
    return 0;
  }
  // Truncated operands count as unknown, so listing never reads past the end of the code.
  return pc + size <= code.size() ? size : 0;
}

}  // namespace

std::string listing(const std::string &code) {
  std::string result;
  for (std::size_t pc = 0; pc < code.size();) {
    std::size_t size = instruction_size(code, pc);
    auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(code[pc + i])); };
    auto word = [&](std::size_t i) { return static_cast<unsigned>(byte(i) | byte(i + 1) << 8); };

    std::string bytes;
    // An unknown or cut-off instruction still shows its first byte.
    for (std::size_t i = 0; i < (size ? size : 1); ++i) bytes += format(" %02X", byte(i));
    result += format("%3d:%-9s  ", static_cast<int>(pc), bytes);
    // Only MATCH_MASK (33 bytes, 99 characters) overflows the 9-column field; its mnemonic then
    // starts a new line indented 15 columns (3 + 1 + 9 + 2) to line up.
    if (bytes.size() > 9) result += "\n" + std::string(15, ' ');

    // Opcodes start at 1, so 0 sends an unusable instruction to the default case.
    unsigned op = size ? byte(0) : 0;
    switch (op) {
    case JUMP:
    case ND_JUMP: {
      // The offset counts from the end of the jump: at pc 10, bytes F6 FF give -10 and target 3.
      int offset = static_cast<std::int16_t>(word(1));
      result += format(op == JUMP ? "JUMP %+d (%d)" : "ND_JUMP %+d (%d)", offset,
                            static_cast<int>(pc + 3) + offset);
      break;
    }
    case GROUP_BEGIN:
      result += format("GROUP_BEGIN %d", word(1));
      break;
    case GROUP_END:
      result += format("GROUP_END %d", word(1));
      break;
    case NEGATE:
      result += "NEGATE";
      break;
    case MATCH_BEGIN:
      result += "MATCH_BEGIN";
      break;
    case MATCH_END:
      result += "MATCH_END";
      break;
    case MATCH_CHAR:
      if (byte(1) >= 0x20 && byte(1) <= 0x7E)
        result += format("MATCH_CHAR '%c'", static_cast<char>(byte(1)));
      else
        result += format("MATCH_CHAR %d", byte(1));
      break;
    case MATCH_RANGE:
      result += format("MATCH_RANGE %d-%d", byte(1), byte(2));
      break;
    case MATCH_MASK:
      result += "MATCH_MASK";
      for (std::size_t i = 1; i < 33; ++i) result += format(" %02X", byte(i));
      break;
    case MATCH_ANY:
      result += "MATCH_ANY";
      break;
    default:
      result += format("UNKNOWN %d", byte(0));
      // Size was 0 here, so stepping one byte keeps the walk moving.
      size = 1;
      break;
    }
    result += '\n';
    pc += size;
  }
  return result;
}

}  // namespace RegexCode

}  // namespace Qel
