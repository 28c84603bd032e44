/*
 * Produces a copy of a module's SPIR-V words with the code that given specialization values make
 * unreachable taken out. The constructor gives every id a mark byte, clears the marks of entry
 * points, variables and blocks, and mark_reachable restores those still needed by the blocks
 * SpirVModule::collect_reachable_blocks finds from the reflection. run then copies the words once
 * in order, dropping unmarked blocks, rewriting branches and phis that name dropped blocks,
 * turning loop targets into stubs and boolean spec constants given 0 into plain false constants.
 * specialize wraps the words in a new SpirVModule.
 */
#include <algorithm>
#include <map>
#include "gl/core/spirv_module.h"
#include "gl/core/spirv_reader.h"

namespace Qel::GL {

using namespace SpirV;

namespace {

// Bit flags per id; 0 drops what the id declares, and ids the constructor does not clear stay
// keep.
enum Mark : std::uint8_t {
  keep = 1,
  // A boolean constant given 0: written as a plain false constant.
  baked = 2,
  // Blocks that no value lets in but that a kept loop names as its merge or continue
  // target: the label stays, the body becomes OP_UNREACHABLE or the branch back to the
  // loop header.
  merge_stub = 4,
  continue_stub = 8,
};

// Copies the code of a module without what its specialization values exclude.
class Specializer {
public:
  Specializer(const SpirVModule &module, const SpirVModule::SpecializationValues &values);

  std::vector<std::uint32_t> run();

private:
  void mark_reachable(const SpirVModule::ConstantValues &values);
  void copy_instruction(std::size_t at, std::uint32_t count, std::uint32_t op);
  void copy_entry_point(std::size_t at, std::uint32_t count);
  void copy_phi(std::size_t at, std::uint32_t count);
  // To whichever target is still entered.
  void branch(std::uint32_t on_true, std::uint32_t on_false);
  void emit(std::size_t at, std::uint32_t count) { out.insert(out.end(), code.begin() + at, code.begin() + at + count); }

  std::uint8_t get(std::uint32_t id) const { return id < marks.size() ? marks[id] : 0; }
  void set(std::uint32_t id, std::uint8_t mark) {
    if (id < marks.size())
      marks[id] = mark;
  }
  bool entered(std::uint32_t label) const { return (get(label) & (keep | merge_stub | continue_stub)) == keep; }

  const SpirVModule &module;
  const std::vector<std::uint32_t> &code;
  std::vector<std::uint8_t> marks;
  std::map<std::uint32_t, std::uint32_t> loop_headers;  // of the continue stubs
  std::vector<std::uint32_t> out;
  bool dropping = false;
  std::size_t skip_until = 0;
};

// Order matters: marks start at keep, the declarations that may go are cleared, then reachability
// restores what is used.
Specializer::Specializer(const SpirVModule &module, const SpirVModule::SpecializationValues &values):
  module(module),
  code(module.get_code()),
  // Clamped: code that failed its reflection is still specialized, and refused only when
  // the copy is reflected.
  marks(code.size() > bound_word ? std::min(code[bound_word], max_bound) : 0, keep)
{
  SpirVModule::ConstantValues by_id;
  for (const SpirVModule::Constant &constant : module.get_spec_constants()) {
    // Values are looked up by constant name and passed on by constant_id; constants without a
    // value keep their default.
    auto value = values.find(constant.name);
    if (value == values.end())
      continue;
    by_id[constant.constant_id] = value->second;
    // Other types keep their declaration, so the driver sets them by constant id.
    if (value->second == 0 && constant.type == 0x401)
      set(constant.id, keep | baked);
  }
  for (const SpirVModule::EntryPoint &entry : module.get_entry_points())
    set(entry.id, 0);
  for (const SpirVModule::Variable &variable : module.get_variables())
    set(variable.id, 0);
  for (const SpirVModule::InstructionBlock &block : module.get_blocks())
    set(block.id, 0);
  mark_reachable(by_id);
}

// Keeps the reachable blocks, every variable an instruction in them names, and the merge
// and continue targets of their loops.
void Specializer::mark_reachable(const SpirVModule::ConstantValues &values) {
  for (const SpirVModule::InstructionBlock *block : module.collect_reachable_blocks(values))
    set(block->id, keep);
  // Only ids of variables with a storage class set count, so other operands are ignored.
  std::vector<bool> is_variable(marks.size());
  for (const SpirVModule::Variable &variable : module.get_variables())
    if (variable.storage_class != ~0U && variable.id < marks.size())
      is_variable[variable.id] = true;

  bool in_kept_block = false;
  std::uint32_t label = 0;
  for (std::size_t at = header_words; at < code.size();) {
    std::uint32_t count = word_count(code[at]), op = opcode(code[at]);
    // Malformed lengths end the scan instead of throwing.
    if (count == 0 || count > code.size() - at)
      break;
    if (op == OP_LABEL && count >= 2) {
      label = code[at + 1];
      in_kept_block = get(label) & keep;
    } else if (in_kept_block && op == OP_LOOP_MERGE && count >= 3) {
      if (!(get(code[at + 1]) & keep))
        set(code[at + 1], keep | merge_stub);
      if (!(get(code[at + 2]) & keep)) {
        set(code[at + 2], keep | continue_stub);
        // Records the header label so the continue stub can branch back to it.
        loop_headers[code[at + 2]] = label;
      }
    } else if (in_kept_block && op != OP_VARIABLE) {
      for (std::size_t i = 1; i < count; ++i)
        if (code[at + i] < is_variable.size() && is_variable[code[at + i]])
          set(code[at + i], keep);
    }
    // A terminator closes the block, so instructions between blocks, such as OpFunctionEnd, are
    // never scanned as kept.
    if (ends_block(op))
      in_kept_block = false;
    at += count;
  }
}

std::vector<std::uint32_t> Specializer::run() {
  // Too short for a header: returned unchanged.
  if (code.size() < header_words)
    return code;
  // The header, id bound included, is copied as is.
  out.assign(code.begin(), code.begin() + header_words);
  for (std::size_t at = header_words; at < code.size();) {
    std::uint32_t count = word_count(code[at]), op = opcode(code[at]);
    if (count == 0 || count > code.size() - at)
      break;
    // Inside a dropped block every instruction through the terminator is skipped; the next label
    // decides anew.
    if (dropping) {
      if (ends_block(op))
        dropping = false;
    } else if (at >= skip_until) {
      copy_instruction(at, count, op);
    }
    at += count;
  }
  return std::move(out);
}

void Specializer::copy_instruction(std::size_t at, std::uint32_t count, std::uint32_t op) {
  auto word = [&](std::size_t i) { return i < count ? code[at + i] : 0U; };
  switch (op) {
  case OP_NAME:
  case OP_EXECUTION_MODE:
  case OP_EXECUTION_MODE_ID:
  case OP_DECORATE_ID:
  case OP_DECORATE_STRING:
    // Copied only while their target id is marked; ids outside the bound read as unmarked.
    if (get(word(1)))
      emit(at, count);
    return;
  case OP_ENTRY_POINT:
    copy_entry_point(at, count);
    return;
  case OP_SPEC_CONSTANT_TRUE:
  case OP_SPEC_CONSTANT_FALSE:
    if (get(word(2)) & baked)
      out.insert(out.end(), {(3U << 16) | OP_CONSTANT_FALSE, word(1), word(2)});
    else
      emit(at, count);
    return;
  case OP_VARIABLE:
    if (get(word(2)))
      emit(at, count);
    return;
  case OP_DECORATE:
    // A baked constant loses its SpecId decoration, being no longer a specialization constant.
    if (get(word(1)) && !(word(2) == DEC_SPEC_ID && (get(word(1)) & baked)))
      emit(at, count);
    return;
  case OP_PHI:
    copy_phi(at, count);
    return;
  case OP_SELECTION_MERGE: {
    std::size_t next = at + count;
    if (next < code.size() && opcode(code[next]) == OP_BRANCH_CONDITIONAL && word_count(code[next]) >= 4 &&
        word_count(code[next]) <= code.size() - next) {
      std::uint32_t on_true = code[next + 2], on_false = code[next + 3];
      // The merge and the conditional branch are replaced by one branch to the entered target, or
      // OpUnreachable when neither is.
      if (!entered(on_true) || !entered(on_false)) {
        branch(on_true, on_false);
        skip_until = next + word_count(code[next]);
        return;
      }
    }
    emit(at, count);
    return;
  }
  case OP_BRANCH_CONDITIONAL:
    // A loop's exit or back branch: no merge instruction to drop with it.
    if (count >= 4 && (!entered(word(2)) || !entered(word(3))))
      branch(word(2), word(3));
    else
      emit(at, count);
    return;
  case OP_LABEL: {
    std::uint8_t mark = get(word(1));
    // Unmarked label: the whole block goes.
    if (!mark) {
      dropping = true;
      return;
    }
    emit(at, count);
    if (mark & merge_stub) {
      out.push_back((1U << 16) | OP_UNREACHABLE);
      dropping = true;
    } else if (mark & continue_stub) {
      // mark_reachable gave every continue stub an entry in loop_headers.
      out.insert(out.end(), {(2U << 16) | OP_BRANCH, loop_headers[word(1)]});
      dropping = true;
    }
    return;
  }
  default:
    emit(at, count);
    return;
  }
}

void Specializer::copy_entry_point(std::size_t at, std::uint32_t count) {
  if (count < 4) {
    emit(at, count);
    return;
  }
  std::size_t start = out.size();
  // Words through the end of the name are copied verbatim, then only interface ids still marked.
  std::size_t interface = 3 + string_words(code, at, 3, count);
  out.insert(out.end(), code.begin() + at, code.begin() + at + interface);
  for (std::size_t i = interface; i < count; ++i)
    if (get(code[at + i]))
      out.push_back(code[at + i]);
  // An entry point without any interface, such as a compute shader's, stays.
  if (interface < count && out.size() - start == interface) {
    out.resize(start);
    return;
  }
  // The word count is rewritten for the shorter list. Example: 7 words with 3 interface ids, one
  // dropped, become 6.
  out[start] = static_cast<std::uint32_t>(out.size() - start) << 16 | OP_ENTRY_POINT;
  set(code[at + 2], keep);
}

// Pairs whose parent block is gone go too; a single pair left makes a copy.
void Specializer::copy_phi(std::size_t at, std::uint32_t count) {
  std::vector<std::uint32_t> pairs;
  // A continue stub still branches back, so it counts as a parent; merge stubs and dropped blocks
  // do not.
  for (std::size_t i = 3; i + 1 < count; i += 2)
    if ((get(code[at + i + 1]) & (keep | merge_stub)) == keep)
      pairs.insert(pairs.end(), {code[at + i], code[at + i + 1]});
  // With every pair kept, or none, the instruction is copied unchanged.
  if (count < 4 || pairs.empty() || pairs.size() == count - 3) {
    emit(at, count);
    return;
  }
  if (pairs.size() == 2) {
    // pairs holds value then parent, so one surviving pair becomes a 4-word OpCopyObject of type,
    // result and value.
    out.insert(out.end(), {(4U << 16) | OP_COPY_OBJECT, code[at + 1], code[at + 2], pairs[0]});
    return;
  }
  // Example: 2 of 3 pairs left give 3 + 4 = 7 words.
  out.insert(out.end(), {static_cast<std::uint32_t>(3 + pairs.size()) << 16 | OP_PHI, code[at + 1], code[at + 2]});
  out.insert(out.end(), pairs.begin(), pairs.end());
}

// Called only when a target is not entered, so one branch at most is emitted; with neither entered
// OpUnreachable stands in.
void Specializer::branch(std::uint32_t on_true, std::uint32_t on_false) {
  if (entered(on_true))
    out.insert(out.end(), {(2U << 16) | OP_BRANCH, on_true});
  else if (entered(on_false))
    out.insert(out.end(), {(2U << 16) | OP_BRANCH, on_false});
  else
    out.push_back((1U << 16) | OP_UNREACHABLE);
}

}  // namespace

// Blocks no branch targets are reached whatever their condition; from them a depth-first walk
// follows successors into blocks whose condition allows entry.
std::vector<const SpirVModule::InstructionBlock *> SpirVModule::collect_reachable_blocks(
    const ConstantValues &values) const {
  enum : std::uint8_t { reached = 1, enterable = 2, has_predecessor = 4 };
  const std::vector<InstructionBlock> &blocks = reflection.blocks;
  std::vector<std::uint8_t> flags(blocks.size(), 0);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Constant *condition = blocks[i].condition;
    bool may_enter = true;
    if (condition) {
      auto given = values.find(condition->constant_id);
      // A given value overrides the constant's default. Example: default 1, given 0, negated:
      // false != true, so the block is enterable.
      bool value = given != values.end() ? given->second != 0 : condition->value != 0;
      may_enter = value != blocks[i].negate_condition;
    }
    if (may_enter)
      flags[i] |= enterable;
    for (const InstructionBlock *successor : blocks[i].successors)
      flags[static_cast<std::size_t>(successor - blocks.data())] |= has_predecessor;
  }
  std::vector<std::size_t> pending;
  for (std::size_t root = 0; root < blocks.size(); ++root) {
    if (flags[root] & (has_predecessor | reached))
      continue;
    flags[root] |= reached;
    pending.push_back(root);
    while (!pending.empty()) {
      const InstructionBlock &block = blocks[pending.back()];
      pending.pop_back();
      for (const InstructionBlock *successor : block.successors) {
        std::size_t s = static_cast<std::size_t>(successor - blocks.data());
        if ((flags[s] & (enterable | reached)) == enterable) {
          flags[s] |= reached;
          pending.push_back(s);
        }
      }
    }
  }
  std::vector<const InstructionBlock *> result;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (flags[i] & reached)
      result.push_back(&blocks[i]);
  return result;
}

// Returns a new module built from the copied words; this module is not changed.
std::unique_ptr<SpirVModule> SpirVModule::specialize(const SpecializationValues &values) const {
  return std::make_unique<SpirVModule>(Specializer(*this, values).run());
}

}  // namespace Qel::GL
