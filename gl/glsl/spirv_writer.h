#ifndef QEL_GL_GLSL_SPIRV_WRITER_H
#define QEL_GL_GLSL_SPIRV_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace Qel::GL::SL {

using SpirVWords = std::vector<std::uint32_t>;

// The sections of a SPIR-V module under construction, in the order they are assembled
// (code, filled last, excepted).
struct SpirVContent {
  SpirVWords code;
  SpirVWords capabilities;
  SpirVWords ext_inst_imports;
  SpirVWords entry_points;
  SpirVWords exec_modes;
  SpirVWords debug;
  SpirVWords decorations;
  // Types, constants and global variables in creation order.
  SpirVWords globals;
  // Finished function definitions.
  SpirVWords functions;
  // Function-storage variables of the function being written.
  SpirVWords locals;
  // The function being written, behind its first label.
  SpirVWords function_body;
};

// Encodes instructions into the sections of one module and assembles them behind the
// header. It knows the encoding and the block rules of functions, not the syntax tree.
// Misuse of the instruction protocol throws std::logic_error, of the function protocol
// internal_error: both are faults of the caller.
class SpirVWriter {
public:
  explicit SpirVWriter(SpirVContent &content) : content(content) {}
  SpirVWriter(const SpirVWriter &) = delete;
  SpirVWriter &operator=(const SpirVWriter &) = delete;

  // A word count of 0 is filled in by end_op; any other is checked there.
  void begin_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t word_count = 0);
  void end_op(std::uint32_t opcode);
  void write(std::uint32_t word);
  // Bytes four to a word, first byte lowest, zero-terminated and zero-padded.
  void write_string(const std::string &text);
  void write_float(float value);

  void write_op(SpirVWords &section, std::uint32_t opcode);
  void write_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t a);
  void write_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t a, std::uint32_t b);
  void write_op(SpirVWords &section, std::uint32_t opcode, std::uint32_t a, std::uint32_t b, std::uint32_t c);

  void write_name(std::uint32_t id, const std::string &name);
  void write_member_name(std::uint32_t id, std::uint32_t index, const std::string &name);
  void write_decoration(std::uint32_t id, std::uint32_t decoration);
  void write_decoration(std::uint32_t id, std::uint32_t decoration, std::uint32_t value);
  void write_member_decoration(std::uint32_t id, std::uint32_t index, std::uint32_t decoration);
  void write_member_decoration(std::uint32_t id, std::uint32_t index, std::uint32_t decoration,
                               std::uint32_t value);

  // OpFunction and its parameters go into functions first; then begin_function, locals
  // and body, write_label for every further block, and end_function.
  void begin_function(std::uint32_t first_label);
  // Falls through from an open block into the new one.
  void write_label(std::uint32_t label);
  void end_function();
  // Whether the function being written has a block that takes instructions.
  bool has_open_block() const { return current_block != 0; }
  std::uint32_t get_current_block() const { return current_block; }

  void finalize(std::uint32_t tool_number, std::uint32_t id_bound);

private:
  void require_open_op() const;

  SpirVContent &content;
  SpirVWords *op_target = nullptr;
  std::uint32_t op_head_index = 0;
  std::uint32_t current_block = 0;
};

}  // namespace Qel::GL::SL

#endif
