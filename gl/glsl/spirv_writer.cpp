/*
 * Encodes SPIR-V instructions word by word into the sections of a SpirVContent and joins them into
 * one module at the end. Each instruction is opened by begin_op, filled by write, write_string or
 * write_float, and closed by end_op, which fills in or checks the word count in the head word.
 * Only one instruction can be open at a time, tracked by op_target and op_head_index. Functions
 * are built in function_body while current_block names the open block: terminators close it,
 * write_label opens the next, and end_function moves locals and body into functions. finalize puts
 * the header and the memory model in front and appends the sections in module order.
 */
#include "gl/glsl/spirv_writer.h"

#include <bit>
#include <stdexcept>

#include "gl/glsl/except.h"
#include "gl/glsl/spirv_codes.h"

namespace Qel::GL::SL {

using namespace SpirV;

namespace {

// Opcodes that end a block. begin_op clears current_block on them, so write_label can tell that no
// fall-through branch is needed.
bool is_terminator(std::uint32_t opcode) {
  switch (opcode) {
  case OP_BRANCH:
  case OP_BRANCH_CONDITIONAL:
  case OP_KILL:
  case OP_RETURN:
  case OP_RETURN_VALUE:
  case OP_UNREACHABLE:
    return true;
  default:
    return false;
  }
}

void append(SpirVWords &to, const SpirVWords &from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// The head word holds the opcode in its low 16 bits and the count in its high 16. For example,
// count 3 gives opcode | 3 << 16. Its index is kept so that end_op can patch it.
void SpirVWriter::begin_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t word_count) {
  if (op_target)
    throw std::logic_error("begin_op without end_op");
  // Refuses body instructions when no block is open, such as after a terminator and before the
  // next label.
  if (&section == &content.function_body && !current_block)
    throw std::logic_error("no open block in function");
  op_target = &section;
  op_head_index = static_cast<std::uint32_t>(section.size());
  section.push_back(opcode | word_count << 16);
  // The terminator itself has already passed the open-block check; only later instructions are
  // refused.
  if (is_terminator(opcode))
    current_block = 0;
}

void SpirVWriter::end_op(std::uint32_t opcode) {
  if (!op_target)
    throw std::logic_error("end_op without begin_op");
  // A reference into the section, taken after all writes are done, so no further push_back can
  // move it before it is used.
  std::uint32_t &head = (*op_target)[op_head_index];
  if ((head & 0xFFFF) != opcode)
    throw std::logic_error("opcode mismatch");
  // The count includes the head word. For example, OP_NAME with an id and "hello" is 1 + 1 + 2 = 4
  // words.
  auto count = static_cast<std::uint32_t>(op_target->size() - op_head_index);
  // A count of zero means the caller left it to be measured.
  if (!(head >> 16))
    head |= count << 16;
  else if (head >> 16 != count)
    throw std::logic_error("incorred number of words written");
  // Clearing op_target is what allows the next begin_op.
  op_target = nullptr;
  op_head_index = 0;
}

void SpirVWriter::require_open_op() const {
  if (!op_target)
    throw std::logic_error("write without begin_op");
}

void SpirVWriter::write(std::uint32_t word) {
  require_open_op();
  op_target->push_back(word);
}

// The loop runs while i <= size. An empty string writes one zero word, "abc" writes one word whose
// top byte is zero, and "abcd" writes two words.
void SpirVWriter::write_string(const std::string &text) {
  // The terminating zero byte always fits: a length divisible by four ends in a zero word.
  for (std::size_t i = 0; i <= text.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4 && i + j < text.size(); ++j)
      word |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + j])) << (8 * j);
    write(word);
  }
}

void SpirVWriter::write_float(float value) {
  // bit_cast keeps the exact IEEE bit pattern, not a converted integer value.
  write(std::bit_cast<std::uint32_t>(value));
}

void SpirVWriter::write_op(SpirVWords &section, std::uint32_t opcode) {
  // The fixed forms pass an explicit count, so end_op checks it instead of filling it in.
  begin_op(section, opcode, 1);
  end_op(opcode);
}

void SpirVWriter::write_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t a) {
  begin_op(section, opcode, 2);
  write(a);
  end_op(opcode);
}

void SpirVWriter::write_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t a, std::uint32_t b) {
  begin_op(section, opcode, 3);
  write(a);
  write(b);
  end_op(opcode);
}

void SpirVWriter::write_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t a, std::uint32_t b,
                           std::uint32_t c) {
  begin_op(section, opcode, 4);
  write(a);
  write(b);
  write(c);
  end_op(opcode);
}

void SpirVWriter::write_name(std::uint32_t id, const std::string &name) {
  // No count is given, because the string length decides it; end_op measures it.
  begin_op(content.debug, OP_NAME);
  write(id);
  write_string(name);
  end_op(OP_NAME);
}

void SpirVWriter::write_member_name(std::uint32_t id, std::uint32_t index, const std::string &name) {
  begin_op(content.debug, OP_MEMBER_NAME);
  write(id);
  write(index);
  write_string(name);
  end_op(OP_MEMBER_NAME);
}

void SpirVWriter::write_decoration(std::uint32_t id, std::uint32_t decoration) {
  write_op(content.decorations, OP_DECORATE, id, decoration);
}

void SpirVWriter::write_decoration(std::uint32_t id, std::uint32_t decoration, std::uint32_t value) {
  write_op(content.decorations, OP_DECORATE, id, decoration, value);
}

void SpirVWriter::write_member_decoration(std::uint32_t id, std::uint32_t index, std::uint32_t decoration) {
  write_op(content.decorations, OP_MEMBER_DECORATE, id, index, decoration);
}

void SpirVWriter::write_member_decoration(std::uint32_t id, std::uint32_t index, std::uint32_t decoration,
                                          std::uint32_t value) {
  // Five words: there is no write_op overload with four operands.
  begin_op(content.decorations, OP_MEMBER_DECORATE, 5);
  write(id);
  write(index);
  write(decoration);
  write(value);
  end_op(OP_MEMBER_DECORATE);
}

void SpirVWriter::begin_function(std::uint32_t first_label) {
  // A non-empty body or an open block means the previous function was never ended.
  if (!content.function_body.empty() || current_block)
    throw internal_error("begin_function without end_function");
  current_block = first_label;
  // The first label goes straight into functions, behind the caller's OpFunction and parameters,
  // so that end_function can place the locals right after it.
  write_op(content.functions, OP_LABEL, first_label);
}

void SpirVWriter::write_label(std::uint32_t label) {
  // An open block is closed with an explicit branch to the new label.
  if (current_block)
    write_op(content.function_body, OP_BRANCH, label);
  current_block = label;
  write_op(content.function_body, OP_LABEL, label);
}

void SpirVWriter::end_function() {
  // A function with an empty body is refused here as well, because the check cannot tell it from
  // one that was never begun.
  if (content.function_body.empty())
    throw internal_error("end_function without begin_function");
  // Every block must end in a terminator before the function can close.
  if (current_block)
    throw internal_error("end_function with open block");
  // Function-storage variables must stand right behind the first label.
  append(content.functions, content.locals);
  append(content.functions, content.function_body);
  write_op(content.functions, OP_FUNCTION_END);
  // Emptying both sections is what lets the next begin_function pass its check.
  content.locals.clear();
  content.function_body.clear();
}

void SpirVWriter::finalize(std::uint32_t tool_number, std::uint32_t id_bound) {
  SpirVWords &code = content.code;
  // Five header words: the magic number, the version, the tool number in the upper 16 bits of the
  // generator word, the id bound, and a zero schema.
  code.insert(code.end(), {MAGIC_NUMBER, VERSION_1_5, tool_number << 16, id_bound, 0});
  append(code, content.capabilities);
  append(code, content.ext_inst_imports);
  // The memory model instruction is written inline with its count of 3, because it has no section
  // of its own.
  code.insert(code.end(), {OP_MEMORY_MODEL | 3 << 16, ADDRESSING_LOGICAL, MEMORY_MODEL_GLSL450});
  for (const SpirVWords *section : {&content.entry_points, &content.exec_modes, &content.debug,
                                    &content.decorations, &content.globals, &content.functions})
    append(code, *section);
}

}  // namespace Qel::GL::SL
