/*
 * Walks a SPIR-V word stream once, instruction by instruction, filling id-keyed maps of names,
 * types, structures, constants, variables, entry points and blocks, then turns them into a
 * SpirVModule::Reflection. read_spirv fixes the byte order and checks the header, then
 * Reader::read dispatches each instruction to a handler, runs check_defined_structures and calls
 * assemble, which replaces ids with pointers between the reflection's vectors. Types are summed up
 * as packed codes whose low byte is a size in bytes. Each basic block keeps the specialization
 * constant that guards entry to it, the variables it loads or stores, and its successors, for
 * later reachability analysis.
 */
#include "gl/core/spirv_reader.h"

#include <algorithm>
#include <map>
#include <string>

#include "strings/format.h"

namespace Qel::GL {

using namespace SpirV;

namespace {

// What a type id resolves to: its packed code, the structure it is or holds, the array length and
// stride, and, once OpTypePointer sets it, the storage class; ~0U until then.
struct TypeRecord {
  std::uint32_t code = 0;
  std::uint32_t structure = 0;  // id of the structure, 0 none
  // 0 when the type is not an array or its length is not a constant with a 32-bit integer code.
  std::uint32_t array_size = 0;
  std::uint32_t array_stride = 0;
  std::uint32_t storage_class = ~0U;
};

// One structure member as gathered from OpMemberName, OpMemberDecorate and the member's type;
// builtin stays -1 unless decorated.
struct MemberRecord {
  std::string name;
  std::uint32_t code = 0;
  std::uint32_t structure = 0;
  std::uint32_t offset = 0;
  std::uint32_t array_size = 0;
  std::uint32_t array_stride = 0;
  std::uint32_t matrix_stride = 0;
  std::int32_t builtin = -1;
};

struct StructureRecord {
  // Only the first definition counts, so a structure can only hold structures defined
  // before it and no chain of members loops.
  bool defined = false;
  std::vector<MemberRecord> members;
  // Members named or decorated before the definition, kept sparse so that a large index
  // costs one record; the word offset of their first mention reports a bad index.
  std::map<std::uint32_t, std::pair<std::size_t, MemberRecord>> early_members;
};

// structure is a structure id, turned into a pointer only in assemble once every structure exists.
struct VariableRecord {
  SpirVModule::Variable fields;
  std::uint32_t structure = 0;
};

// globals lists interface ids in declaration order, repeats included; local_size stays zero
// without a LocalSize execution mode.
struct EntryRecord {
  std::string name;
  std::uint32_t stage = 0;
  std::vector<std::uint32_t> globals;
  std::array<std::uint32_t, 3> local_size{};
};

// has_condition is set once a predecessor's branch decided how the block is entered; condition
// then holds the guarding constant id, and negated marks the block as a false target.
struct BlockRecord {
  bool has_condition = false;
  std::uint32_t condition = 0;  // 0 is the unconditional marker: no constant has id 0
  bool negated = false;
  std::vector<std::uint32_t> accessed;
  std::vector<std::uint32_t> successors;
};

class Reader {
public:
  // Precondition: code holds a full header, which read_spirv checks first; the Reader keeps a
  // reference, so the vector must outlive it.
  explicit Reader(const std::vector<std::uint32_t> &code): code(code), bound(code[bound_word]) { }

  SpirVModule::Reflection read();

private:
  void instruction(std::size_t at, std::uint32_t count, std::uint32_t op);
  void type(std::size_t at, std::uint32_t count, std::uint32_t op);
  void decorate(std::size_t at, std::uint32_t count);
  void member_decorate(std::size_t at, std::uint32_t count);
  void access(std::uint32_t pointer);
  void branch_conditional(std::size_t at);
  // Word i of the instruction at `at`, as an id below the bound.
  std::uint32_t id(std::size_t at, std::size_t i) const;
  std::string string(std::size_t at, std::size_t first, std::size_t count) const;
  MemberRecord &member(std::size_t at);
  void define_structure(std::size_t at, std::uint32_t count, std::uint32_t result);
  void check_defined_structures() const;

  void assemble(SpirVModule::Reflection &result) const;
  static void compute_size(SpirVModule::Structure &structure);

  const std::vector<std::uint32_t> &code;
  std::uint32_t bound;
  std::map<std::uint32_t, std::string> names;
  std::map<std::uint32_t, TypeRecord> types;
  std::map<std::uint32_t, StructureRecord> structures;
  std::map<std::uint32_t, SpirVModule::Constant> constants;
  std::map<std::uint32_t, VariableRecord> variables;
  std::map<std::uint32_t, EntryRecord> entry_points;
  std::map<std::uint32_t, BlockRecord> blocks;
  std::map<std::uint32_t, std::uint32_t> access_chains;
  // Points into the blocks map, whose nodes stay put as more ids are inserted; null until the
  // first OpLabel.
  BlockRecord *current_block = nullptr;
};

// Returns the word unchanged; any value at or above the header's id bound throws invalid_module.
std::uint32_t Reader::id(std::size_t at, std::size_t i) const {
  std::uint32_t value = code[at + i];
  if (value >= bound)
    throw invalid_module("SPIR-V id out of bound");
  return value;
}

// Bytes are taken lowest first within each word, up to the first zero byte; string_words has
// already thrown if no zero lies inside the instruction. Example: the words 0x6E69616D, 0x00000000
// read as "main".
std::string Reader::string(std::size_t at, std::size_t first, std::size_t count) const {
  std::size_t n = string_words(code, at, first, count);
  std::string text;
  for (std::size_t i = 0; i < n; ++i)
    for (int b = 0; b < 4; ++b) {
      char c = static_cast<char>((code[at + first + i] >> (8 * b)) & 0xFF);
      if (!c)
        return text;
      text += c;
    }
  return text;
}

// The member that word 2 of the instruction at `at` indexes in the structure of word 1.
MemberRecord &Reader::member(std::size_t at) {
  std::uint32_t id = code[at + 1];
  std::uint32_t index = code[at + 2];
  if (id >= bound)
    throw invalid_module(format("SPIR-V structure id %u out of bound at word %u", id, at));
  // Creates the record on first mention, since names and decorations come before type declarations
  // in a module.
  StructureRecord &structure = structures[id];
  if (structure.defined) {
    if (index >= structure.members.size())
      throw invalid_module(format("SPIR-V member index %u out of range at word %u", index, at));
    return structure.members[index];
  }
  // A later definition needs two words and one per member.
  std::size_t words_left = code.size() - at - word_count(code[at]);
  // Example: 6 words after this instruction allow indices 0 to 3; fewer than 2 words left allow
  // none.
  if (words_left < 2 || index >= words_left - 2)
    throw invalid_module(format("SPIR-V member index %u out of range at word %u", index, at));
  // try_emplace keeps the first mention's word offset and record, so a name and a later decoration
  // of the same index land in one record.
  return structure.early_members.try_emplace(index, at, MemberRecord()).first->second.second;
}

SpirVModule::Reflection Reader::read() {
  for (std::size_t at = header_words; at < code.size();) {
    std::uint32_t count = word_count(code[at]);
    // A zero count would never advance and a count past the end would read outside the vector, so
    // both throw before dispatch.
    if (count == 0)
      throw invalid_module("SPIR-V instruction of zero words");
    if (count > code.size() - at)
      throw invalid_module("Truncated SPIR-V instruction");
    instruction(at, count, opcode(code[at]));
    at += count;
  }
  // Runs after the whole stream because members can be named or decorated before their structure
  // is defined.
  check_defined_structures();
  SpirVModule::Reflection result;
  assemble(result);
  return result;
}

// Dispatches on opcode; most handlers fill maps keyed by result id, while some only check ids
// against the bound.
void Reader::instruction(std::size_t at, std::uint32_t count, std::uint32_t op) {
  // The operands each handler reads; shorter instructions are skipped.
  auto needs = [count](std::uint32_t words) { return count >= words; };
  switch (op) {
  case OP_NAME:
    if (needs(3))
      names[id(at, 1)] = string(at, 2, count);
    break;
  case OP_MEMBER_NAME:
    if (needs(4))
      member(at).name = string(at, 3, count);
    break;
  case OP_ENTRY_POINT:
    if (needs(4)) {
      // Keyed by the entry function id; word 1, the execution model, is stored as the stage.
      EntryRecord &entry = entry_points[id(at, 2)];
      entry.stage = code[at + 1];
      entry.name = string(at, 3, count);
      // Interface ids follow the name; each gets a variable record here, so assemble can resolve
      // every global even if no OpVariable declares it.
      for (std::size_t i = 3 + string_words(code, at, 3, count); i < count; ++i) {
        std::uint32_t global = id(at, i);
        variables[global].fields.id = global;
        entry.globals.push_back(global);
      }
    }
    break;
  case OP_EXECUTION_MODE:
  case OP_EXECUTION_MODE_ID:
    if (needs(3)) {
      // Execution modes come after entry points in a module, so a function id not yet seen is
      // ignored.
      auto found = entry_points.find(id(at, 1));
      if (found != entry_points.end() && op == OP_EXECUTION_MODE && code[at + 2] == MODE_LOCAL_SIZE && needs(6))
        found->second.local_size = {code[at + 3], code[at + 4], code[at + 5]};
    }
    break;
  case OP_TYPE_VOID:
  case OP_TYPE_BOOL:
  case OP_TYPE_INT:
  case OP_TYPE_FLOAT:
  case OP_TYPE_VECTOR:
  case OP_TYPE_MATRIX:
  case OP_TYPE_IMAGE:
  case OP_TYPE_SAMPLED_IMAGE:
  case OP_TYPE_ARRAY:
  case OP_TYPE_STRUCT:
  case OP_TYPE_POINTER:
    // Labels stand only in functions, after every declaration: specialization drops the
    // blocks no value enters, with whatever they hold.
    if (current_block)
      throw invalid_module(format("SPIR-V type declared inside a function at word %u", at));
    if (needs(2))
      type(at, count, op);
    break;
  case OP_CONSTANT_TRUE:
  case OP_CONSTANT_FALSE:
  case OP_CONSTANT:
  case OP_SPEC_CONSTANT_TRUE:
  case OP_SPEC_CONSTANT_FALSE:
  case OP_SPEC_CONSTANT:
    if (current_block)
      throw invalid_module(format("SPIR-V constant declared inside a function at word %u", at));
    if (needs(3)) {
      std::uint32_t result = id(at, 2);
      SpirVModule::Constant &constant = constants[result];
      constant.id = result;
      // An unknown type id yields a fresh record with code 0.
      constant.type = types[code[at + 1]].code;
      // Booleans store 1 or 0; other constants take word 3 only for codes 0x004, 0x104 and 0x304,
      // the 32-bit integer and float codes type() builds (0x104 & 0xFEFF is 0x004); other types
      // leave value as it was.
      if (op == OP_CONSTANT_TRUE || op == OP_SPEC_CONSTANT_TRUE)
        constant.value = 1;
      else if (op == OP_CONSTANT_FALSE || op == OP_SPEC_CONSTANT_FALSE)
        constant.value = 0;
      else if (needs(4) && ((constant.type & 0xFEFF) == 4 || constant.type == 0x304))
        constant.value = code[at + 3];
    }
    break;
  case OP_VARIABLE:
    if (needs(4)) {
      std::uint32_t result = id(at, 2);
      // The result type is a pointer, whose record already copies the pointee's code, structure
      // and array size and adds the storage class.
      const TypeRecord &pointer = types[code[at + 1]];
      VariableRecord &variable = variables[result];
      variable.fields.id = result;
      variable.fields.type = pointer.code;
      variable.structure = pointer.structure;
      variable.fields.array_size = pointer.array_size;
      variable.fields.storage_class = pointer.storage_class;
    }
    break;
  case OP_LOAD:
    // Word 3 of OpLoad and word 1 of OpStore are the pointer operand.
    if (needs(4))
      access(code[at + 3]);
    break;
  case OP_STORE:
    if (needs(3))
      access(code[at + 1]);
    break;
  case OP_ACCESS_CHAIN:
  case OP_IN_BOUNDS_ACCESS_CHAIN:
    // Maps the chain's result to its base pointer, which access() follows back to a variable; the
    // indices are not kept.
    if (needs(4))
      access_chains[code[at + 2]] = code[at + 3];
    break;
  case OP_DECORATE:
    if (needs(3))
      decorate(at, count);
    break;
  // These instructions, like OpPhi parents and merge targets below, are only checked against the
  // bound; nothing is recorded.
  case OP_DECORATE_ID:
  case OP_DECORATE_STRING:
    if (needs(2))
      id(at, 1);
    break;
  case OP_MEMBER_DECORATE:
    if (needs(4))
      member_decorate(at, count);
    break;
  case OP_PHI:
    for (std::size_t i = 4; i < count; i += 2)
      id(at, i);
    break;
  case OP_LOOP_MERGE:
    if (needs(3)) {
      id(at, 1);
      id(at, 2);
    }
    break;
  case OP_SELECTION_MERGE:
    if (needs(2))
      id(at, 1);
    break;
  case OP_LABEL:
    if (needs(2))
      current_block = &blocks[id(at, 1)];
    break;
  case OP_BRANCH:
    if (needs(2) && current_block) {
      std::uint32_t target = id(at, 1);
      BlockRecord &block = blocks[target];
      // An unconditional edge makes the target unconditional, overriding a condition an earlier
      // conditional branch recorded.
      block.has_condition = true;
      block.condition = 0;
      block.negated = false;
      current_block->successors.push_back(target);
    }
    break;
  case OP_BRANCH_CONDITIONAL:
    if (needs(4) && current_block)
      branch_conditional(at);
    break;
  default:
    break;
  }
}

// Builds the packed code: low byte the size in bytes, upper bits kind and shape. Arrays,
// structures and pointers return early because they copy or extend other records instead of only
// writing code.
void Reader::type(std::size_t at, std::uint32_t count, std::uint32_t op) {
  std::uint32_t result = id(at, 1);
  // Operands past the end read as 0, so a short instruction yields a degenerate code instead of a
  // read past it.
  auto operand = [&](std::size_t i) { return i < count ? code[at + i] : 0U; };
  auto code_of = [&](std::size_t i) { return types[operand(i)].code; };
  std::uint32_t value = 0;
  switch (op) {
  case OP_TYPE_BOOL:
    value = 0x401;
    break;
  case OP_TYPE_INT:
    // Width in bits over 8, plus 0x100 when signed: a signed 32-bit integer is 0x104.
    value = operand(2) / 8 + (operand(3) ? 0x100 : 0);
    break;
  case OP_TYPE_FLOAT:
    value = operand(2) / 8 + 0x300;
    break;
  case OP_TYPE_VECTOR: {
    std::uint32_t c = code_of(2), n = operand(3);
    // Component count minus one from bit 12, component kind kept, size multiplied. Example: 4
    // components of 0x304 give 0x3000 + 0x300 + 16 = 0x3310.
    value = ((n - 1) << 12) + (c & 0xF00) + n * (c & 0xFF);
    break;
  }
  case OP_TYPE_MATRIX: {
    std::uint32_t c = code_of(2), n = operand(3);
    // Same with columns from bit 14: 4 columns of 0x3310 give 0xC000 + 0x3300 + 64 = 0xF340.
    value = ((n - 1) << 14) + (c & 0x3F00) + n * (c & 0xFF);
    break;
  }
  case OP_TYPE_IMAGE:
    // Sampled type code plus dimension plus one from bit 16; bits 19, 20 and 21 flag arrayed,
    // sampled (operand 1) and depth (operand 1).
    value = code_of(2) + ((operand(3) + 1) << 16);
    if (operand(5))
      value |= 1U << 19;
    if (operand(7) == 1)
      value |= 1U << 20;
    if (operand(4) == 1)
      value |= 1U << 21;
    break;
  case OP_TYPE_SAMPLED_IMAGE:
    // A sampled image sets the same bit 20 as an image whose sampled operand is 1.
    value = code_of(2) | (1U << 20);
    break;
  case OP_TYPE_ARRAY: {
    TypeRecord element = types[operand(2)];
    // Updated field by field, so an ArrayStride decoration, which precedes type declarations,
    // survives.
    TypeRecord &record = types[result];
    record.code = element.code;
    record.structure = element.structure;
    auto length = constants.find(operand(3));
    if (length != constants.end() && (length->second.type == 0x004 || length->second.type == 0x104))
      record.array_size = length->second.value;
    return;
  }
  case OP_TYPE_STRUCT:
    define_structure(at, count, result);
    return;
  case OP_TYPE_POINTER: {
    // Copies the pointee whole and adds the storage class, so variables read structure and array
    // data straight from their pointer type.
    TypeRecord pointee = types[operand(3)];
    pointee.storage_class = operand(2);
    types[result] = pointee;
    return;
  }
  default:
    break;
  }
  // Only code is written, so a stride decorated earlier stays; OpTypeVoid gets 0.
  types[result].code = value;
}

// Builds members from word 2 on, one member type per word, merging records named or decorated
// earlier; a second definition of the same id changes nothing.
void Reader::define_structure(std::size_t at, std::uint32_t count, std::uint32_t result) {
  StructureRecord &structure = structures[result];
  if (structure.defined)
    return;
  // needs(2) guarantees count >= 2, so the member count never wraps.
  structure.members.resize(count - 2);
  for (auto &[index, early] : structure.early_members) {
    // member() bounded early indices only by the words left, which can exceed this definition's
    // member count.
    if (index >= structure.members.size())
      throw invalid_module(format("SPIR-V member index %u out of range at word %u", index, early.first));
    structure.members[index] = std::move(early.second);
  }
  structure.early_members.clear();
  for (std::size_t i = 2; i < count; ++i) {
    // A member only carries a structure id if that structure was already defined, since the id is
    // set below at definition.
    const TypeRecord &member_type = types[code[at + i]];
    MemberRecord &m = structure.members[i - 2];
    m.code = member_type.code;
    m.structure = member_type.structure;
    m.array_size = member_type.array_size;
    m.array_stride = member_type.array_stride;
  }
  structure.defined = true;
  // Lets arrays, pointers and outer structures that name this type reach its members.
  types[result].structure = result;
}

// Members of a structure that no OpTypeStruct defined cannot exist.
void Reader::check_defined_structures() const {
  // Definition empties early_members, so any entry left belongs to a structure never defined; its
  // lowest index is reported.
  for (const auto &[id, structure] : structures)
    if (!structure.early_members.empty()) {
      const auto &[index, early] = *structure.early_members.begin();
      throw invalid_module(format("SPIR-V member index %u of undefined structure %u at word %u", index, id,
                                  early.first));
    }
}

// Keeps the literal of the decorations the reflection needs; decoration numbers above
// DEC_DESCRIPTOR_SET and decorations without a literal return early.
void Reader::decorate(std::size_t at, std::uint32_t count) {
  std::uint32_t target = id(at, 1);
  std::uint32_t decoration = code[at + 2];
  if (decoration > DEC_DESCRIPTOR_SET || count < 4)
    return;
  std::uint32_t literal = code[at + 3];
  // Creates the variable record on demand, because decorations come before OpVariable.
  auto variable = [&]() -> SpirVModule::Variable & {
    VariableRecord &record = variables[target];
    record.fields.id = target;
    return record.fields;
  };
  switch (decoration) {
  case DEC_SPEC_ID: {
    // assemble lists a constant as a specialization constant only when constant_id is not
    // negative.
    SpirVModule::Constant &constant = constants[target];
    constant.id = target;
    constant.constant_id = static_cast<std::int32_t>(literal);
    break;
  }
  case DEC_ARRAY_STRIDE:
    types[target].array_stride = literal;
    break;
  case DEC_BUILTIN:
    variable().builtin = static_cast<std::int32_t>(literal);
    break;
  case DEC_LOCATION:
    variable().location = static_cast<std::int32_t>(literal);
    break;
  case DEC_BINDING:
    variable().binding = static_cast<std::int32_t>(literal);
    break;
  case DEC_DESCRIPTOR_SET:
    variable().descriptor_set = static_cast<std::int32_t>(literal);
    break;
  default:
    break;
  }
}

void Reader::member_decorate(std::size_t at, std::uint32_t count) {
  // Resolved before the length check, so a bad member index throws even when the decoration has no
  // literal.
  MemberRecord &m = member(at);
  std::uint32_t decoration = code[at + 3];
  if (count < 5)
    return;
  std::uint32_t literal = code[at + 4];
  if (decoration == DEC_BUILTIN)
    m.builtin = static_cast<std::int32_t>(literal);
  else if (decoration == DEC_OFFSET)
    m.offset = literal;
  else if (decoration == DEC_MATRIX_STRIDE)
    m.matrix_stride = literal;
}

// Adds the variable behind a loaded or stored pointer to the current block's list, each at most
// once, in first-access order.
void Reader::access(std::uint32_t pointer) {
  if (!current_block)
    return;
  // Through every level of access chain down to the variable; a chain cannot be longer
  // than the number of chains.
  for (std::size_t steps = 0; steps <= access_chains.size(); ++steps) {
    auto base = access_chains.find(pointer);
    if (base == access_chains.end())
      break;
    pointer = base->second;
  }
  // Pointers that no variable declared (function parameters) are not variables.
  auto found = variables.find(pointer);
  if (found == variables.end() || found->second.fields.storage_class == ~0U)
    return;
  std::vector<std::uint32_t> &accessed = current_block->accessed;
  if (std::find(accessed.begin(), accessed.end(), pointer) == accessed.end())
    accessed.push_back(pointer);
}

// Both targets become successors; a target gets a condition only on its first conditional entry
// and only when the condition id is a recorded constant with nonzero constant_id, the false target
// taking it negated.
void Reader::branch_conditional(std::size_t at) {
  // Not bound-checked; an unknown id simply finds no constant.
  std::uint32_t condition = code[at + 1];
  std::uint32_t on_true = id(at, 2);
  std::uint32_t on_false = id(at, 3);
  BlockRecord &true_block = blocks[on_true];
  BlockRecord &false_block = blocks[on_false];
  auto constant = constants.find(condition);
  if (constant != constants.end() && constant->second.constant_id != 0) {
    if (!true_block.has_condition) {
      true_block.has_condition = true;
      true_block.condition = condition;
    }
    if (!false_block.has_condition) {
      false_block.has_condition = true;
      false_block.condition = condition;
      false_block.negated = true;
    }
  }
  current_block->successors.push_back(on_true);
  current_block->successors.push_back(on_false);
}

// The size is the end of the last scalar reached by descending through trailing structure members,
// rounded up to 16. Example: a 4-element array at offset 32 with stride 16 and a 16-byte element
// ends at 32 + 48 + 16 = 96.
void Reader::compute_size(SpirVModule::Structure &structure) {
  std::uint32_t base = 0;
  std::uint32_t end = 0;
  const SpirVModule::Structure *s = &structure;
  // An empty structure, nested or not, ends at the offset reached so far.
  while (!s->members.empty()) {
    const SpirVModule::StructMember &last = s->members.back();
    std::uint32_t offset = base + last.offset;
    if (last.array_size)
      offset += (last.array_size - 1) * last.array_stride;
    if (!last.structure) {
      end = offset + (last.type & 0xFF);
      break;
    }
    base = end = offset;
    s = last.structure;
  }
  // Example: end 84 rounds to 96; an empty structure has size 0.
  structure.size = (end + 15) & ~15U;
}

// Converts the id maps into the reflection's vectors in ascending id order and replaces ids with
// pointers; each vector is complete before pointers into it are taken.
void Reader::assemble(SpirVModule::Reflection &result) const {
  auto name_of = [this](std::uint32_t id) {
    auto found = names.find(id);
    return found != names.end() ? found->second : std::string();
  };

  for (const auto &[id, constant] : constants)
    if (constant.constant_id >= 0) {
      SpirVModule::Constant &c = result.spec_constants.emplace_back(constant);
      c.name = name_of(id);
    }

  std::map<std::uint32_t, const SpirVModule::Structure *> structure_of;
  // The reserve keeps the Structure pointers held in structure_of valid while emplacing.
  result.structures.reserve(structures.size());
  for (const auto &[id, record] : structures) {
    SpirVModule::Structure &s = result.structures.emplace_back();
    s.name = name_of(id);
    s.id = id;
    structure_of[id] = &s;
  }
  auto find_structure = [&structure_of](std::uint32_t id) -> const SpirVModule::Structure * {
    auto found = structure_of.find(id);
    return id && found != structure_of.end() ? found->second : nullptr;
  };
  // Second pass in the same map order, so s moves in step with the ids; members may point to any
  // structure, so all had to exist first.
  auto s = result.structures.begin();
  for (const auto &[id, record] : structures) {
    for (const MemberRecord &m : record.members)
      s->members.push_back({m.name, m.code, find_structure(m.structure), m.offset, m.array_size, m.array_stride,
                            m.matrix_stride, m.builtin});
    ++s;
  }
  // After every member is in place, as compute_size follows pointers into nested structures.
  for (SpirVModule::Structure &structure : result.structures)
    compute_size(structure);

  std::map<std::uint32_t, std::size_t> variable_index;
  for (const auto &[id, record] : variables) {
    SpirVModule::Variable v = record.fields;
    v.name = name_of(id);
    v.structure = find_structure(record.structure);
    // Variables of storage class 0 or 2 that match in type, structure, location, set and binding
    // merge into the first one; later ids map to its index.
    auto same = std::find_if(result.variables.begin(), result.variables.end(), [&v](const SpirVModule::Variable &o) {
      return (v.storage_class == 0 || v.storage_class == 2) && o.storage_class == v.storage_class &&
             o.type == v.type && o.structure == v.structure && o.location == v.location &&
             o.descriptor_set == v.descriptor_set && o.binding == v.binding;
    });
    if (same != result.variables.end()) {
      variable_index[id] = static_cast<std::size_t>(same - result.variables.begin());
      continue;
    }
    variable_index[id] = result.variables.size();
    result.variables.push_back(std::move(v));
  }
  // Indices are kept while the vector grows and pointers taken only after; at() throws for an id
  // without a record, which the entry point and access handlers rule out.
  auto variable = [&](std::uint32_t id) { return &result.variables[variable_index.at(id)]; };

  for (const auto &[id, record] : entry_points) {
    SpirVModule::EntryPoint &entry = result.entry_points.emplace_back();
    entry.name = record.name;
    entry.id = id;
    entry.stage = record.stage;
    // Merged variables can repeat a pointer, hence the check.
    for (std::uint32_t global : record.globals) {
      const SpirVModule::Variable *v = variable(global);
      if (std::find(entry.globals.begin(), entry.globals.end(), v) == entry.globals.end())
        entry.globals.push_back(v);
    }
    entry.compute_local_size = record.local_size;
  }

  std::map<std::uint32_t, std::size_t> block_index;
  for (const auto &[id, record] : blocks) {
    block_index[id] = result.blocks.size();
    SpirVModule::InstructionBlock &block = result.blocks.emplace_back();
    block.id = id;
    block.negate_condition = record.negated;
    // A condition of 0, or a constant that is not a specialization constant, leaves the block
    // unconditional; any other marks the module specializable.
    if (record.has_condition && record.condition) {
      std::uint32_t condition = record.condition;
      auto found = std::find_if(result.spec_constants.begin(), result.spec_constants.end(),
                                [condition](const SpirVModule::Constant &c) { return c.id == condition; });
      if (found != result.spec_constants.end()) {
        // Points into spec_constants, which is already complete, so the pointer stays valid.
        block.condition = &*found;
        result.specializable = true;
      }
    }
    for (std::uint32_t accessed : record.accessed)
      block.accessed_variables.push_back(variable(accessed));
  }
  // Successor pointers are set in a second pass because result.blocks may reallocate while it
  // grows; every successor id has a record since branch handlers insert it.
  auto b = result.blocks.begin();
  for (const auto &[id, record] : blocks) {
    for (std::uint32_t successor : record.successors)
      b->successors.push_back(&result.blocks[block_index.at(successor)]);
    ++b;
  }
}

}  // namespace

// Counts words up to and including the first with a zero byte, within the instruction's count
// words. Example: "main" fills one word and needs a second for its zero, giving 2; no zero throws.
std::size_t SpirV::string_words(const std::vector<std::uint32_t> &code, std::size_t at, std::size_t first,
                                std::size_t count) {
  for (std::size_t i = first; i < count; ++i) {
    std::uint32_t word = code[at + i];
    for (int b = 0; b < 4; ++b)
      if (!((word >> (8 * b)) & 0xFF))
        return i - first + 1;
  }
  throw invalid_module("Unterminated SPIR-V string literal");
}

// The byte swap rewrites the caller's vector in place, and the reflection describes the swapped
// words.
SpirVModule::Reflection read_spirv(std::vector<std::uint32_t> &code) {
  if (code.empty())
    throw invalid_module("Empty SPIR-V code");
  if (code[0] == swapped_magic)
    for (std::uint32_t &word : code)
      word = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
  else if (code[0] != MAGIC_NUMBER)
    throw invalid_module("SPIR-V magic number not found");
  if (code.size() < header_words)
    throw invalid_module("Truncated SPIR-V header");
  // Caps the bound so id-indexed tables built from it, such as the specializer's marks, stay
  // bounded.
  if (code[bound_word] > max_bound)
    throw invalid_module("SPIR-V id bound too large");
  return Reader(code).read();
}

}  // namespace Qel::GL
