/*
 * Assigns offsets, and matrix majorities where none is given, to struct members through their
 * layout qualifiers. Blocks take std140 or std430 and a majority from their instance's layout, and
 * pass these down to the structs they hold. When a struct is needed under a second layout, a clone
 * with a suffixed name is made and inserted after it in the stage body. laid_out records the
 * layout each struct was given, so each struct is organized once, and copies caches the clones.
 */
#include "gl/glsl/struct_organizer.h"

#include <algorithm>
#include <iterator>

#include "gl/glsl/memory_requirements_calculator.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

namespace {

// The majority a block's layout gives its matrices; column_major when it gives none.
const char *block_majority(const StructDeclaration &strct) {
  // When several majority qualifiers are given, the last one wins.
  const VariableDeclaration *instance = strct.block_declaration;
  const char *majority = "column_major";
  if (instance && instance->layout)
    for (const Layout::Qualifier &qualifier : instance->layout->qualifiers)
      if (qualifier.name == "column_major" || qualifier.name == "row_major")
        majority = qualifier.name == "row_major" ? "row_major" : "column_major";
  return majority;
}

// std140 for uniform blocks and std430 for storage blocks, unless the block says.
bool has_extended_alignment(const StructDeclaration &block) {
  const VariableDeclaration *instance = block.block_declaration;
  const Layout *layout = instance ? instance->layout.get() : nullptr;
  if (has_layout_qualifier(layout, "std140"))
    return true;
  if (has_layout_qualifier(layout, "std430") || has_layout_qualifier(layout, "push_constant"))
    return false;
  // With no packing qualifier, only uniform blocks use the extended std140 rules.
  return instance && instance->interface == "uniform";
}

BasicTypeDeclaration *as_array(TypeDeclaration *type) {
  auto *basic = exact_cast<BasicTypeDeclaration>(type);
  return basic && basic->kind == BasicTypeDeclaration::ARRAY ? basic : nullptr;
}

}  // namespace

void StructOrganizer::apply(Stage &s) {
  stage = &s;
  // Blocks first, so that each struct they hold takes their layout; then the rest.
  stage->content.visit(*this);
  // The second pass lays out plain structs that no block reached, using std430 rules and
  // column_major.
  blocks_done = true;
  stage->content.visit(*this);
}

void StructOrganizer::visit(StructDeclaration &strct) {
  if (laid_out.count(&strct))
    return;
  if (!strct.block_name.empty())
    organize(strct, has_extended_alignment(strct), block_majority(strct));
  else if (blocks_done)
    organize(strct, false, "column_major");
}

void StructOrganizer::organize(StructDeclaration &strct, bool extended, const std::string &majority) {
  // Recorded before the members are handled, so a struct that is reached again is not organized
  // twice.
  laid_out[&strct] = {extended, majority};
  strct.extended_alignment = extended;
  std::int32_t offset = 0;
  for (RefPtr<Statement> &statement : strct.members.body) {
    auto *member = exact_cast<VariableDeclaration>(statement.get());
    if (!member)
      continue;

    Layout::Qualifier *explicit_offset = nullptr;
    bool majority_given = false;
    std::string member_majority = majority;
    if (member->layout)
      for (Layout::Qualifier &qualifier : member->layout->qualifiers) {
        // An explicit offset can only move the running offset forward; the qualifier is then
        // rewritten to the aligned value. For example, a running 8 with offset 4 writes back 8.
        if (qualifier.name == "offset" && qualifier.has_value) {
          offset = std::max(offset, qualifier.value);
          explicit_offset = &qualifier;
        } else if (qualifier.name == "column_major" || qualifier.name == "row_major") {
          majority_given = true;
          member_majority = qualifier.name;
        }
      }

    BasicTypeDeclaration *array = as_array(member->type_declaration);
    TypeDeclaration *element = array ? array->base_type : member->type_declaration;
    // A struct's matrices take the majority of the member holding it.
    if (auto *nested = exact_cast<StructDeclaration>(element)) {
      // A nested struct already laid out differently is swapped for a copy in the layout that is
      // needed.
      StructDeclaration &used = get_laid_out(*nested, extended, member_majority);
      if (&used != nested) {
        member->type_declaration = array ? &get_array_of(*array, used) : static_cast<TypeDeclaration *>(&used);
        member->type = used.name;
      }
    }
    auto *matrix = exact_cast<BasicTypeDeclaration>(element);
    bool add_majority = !majority_given && matrix && matrix->kind == BasicTypeDeclaration::MATRIX;
    // The majority decides the size, so the member has it before it is measured.
    if (add_majority) {
      // The implied majority is added as the last qualifier and remembered, so that copies can
      // drop it.
      add_layout_qualifier(member->layout, {majority, false, 0});
      implied_majorities.insert(member);
    }

    MemoryRequirementsCalculator memory(extended);
    member->visit(memory);
    // A zero alignment is treated as 1 so the rounding never divides by zero.
    auto alignment = static_cast<std::int32_t>(memory.alignment ? memory.alignment : 1);
    // Rounds up to the alignment. For example, offset 20 with alignment 16 becomes 32.
    offset = (offset + alignment - 1) / alignment * alignment;
    if (explicit_offset)
      explicit_offset->value = offset;
    else if (add_majority) {
      auto &qualifiers = member->layout->qualifiers;
      // The offset goes in just before the majority that was just added, so the majority stays
      // last.
      qualifiers.insert(qualifiers.end() - 1, {"offset", true, offset});
    } else
      add_layout_qualifier(member->layout, {"offset", true, offset});
    offset += static_cast<std::int32_t>(memory.size);
  }
}

StructDeclaration &StructOrganizer::get_laid_out(StructDeclaration &strct, bool extended,
                                                 const std::string &majority) {
  auto found = laid_out.find(&strct);
  if (found == laid_out.end()) {
    // The first use lays out the original itself, with no copy.
    organize(strct, extended, majority);
    return strct;
  }
  if (found->second == std::make_pair(extended, majority))
    return strct;
  // Clones are keyed by struct, rule set and majority, so each combination is cloned once.
  StructDeclaration *&copy = copies[{&strct, extended, majority}];
  if (copy)
    return *copy;
  copy = strct.clone();
  // For example, a struct S copied for std430 row_major becomes S_std430_row_major.
  copy->name = strct.name + (extended ? "_std140" : "_std430") + (majority == "row_major" ? "_row_major" : "");
  // The copied members are not resolved again: they keep the originals' types.
  auto original = strct.members.body.begin();
  for (RefPtr<Statement> &statement : copy->members.body) {
    auto *member = exact_cast<VariableDeclaration>(statement.get());
    // Walks the original members in step with the copy's members.
    if (auto *from = exact_cast<VariableDeclaration>(original->get()); member && from) {
      member->type_declaration = from->type_declaration;
      member->array_size = from->array_size;
      // The copy takes its own offsets and the majority its holder implies.
      bool implied = implied_majorities.count(from);
      if (member->layout)
        std::erase_if(member->layout->qualifiers, [implied](const Layout::Qualifier &q) {
          // Offsets are dropped so that organize computes new ones. Majorities implied by the
          // holder are dropped so the new holder's majority applies, while explicit ones stay.
          return q.name == "offset" || (implied && (q.name == "row_major" || q.name == "column_major"));
        });
    }
    ++original;
  }
  insert_after(strct, copy);
  // The copy is inserted before it is organized. Any copies made for its nested members are then
  // inserted after the nested originals.
  organize(*copy, extended, majority);
  return *copy;
}

TypeDeclaration &StructOrganizer::get_array_of(BasicTypeDeclaration &array, StructDeclaration &element) {
  // One array type per element struct, made once and then reused.
  TypeDeclaration *&made = copy_arrays[&element];
  if (!made) {
    BasicTypeDeclaration *copy = array.clone();
    copy->name = element.name + "[]";
    copy->base = element.name;
    copy->base_type = &element;
    insert_after(element, copy);
    made = copy;
  }
  return *made;
}

void StructOrganizer::insert_after(Statement &existing, Statement *added) {
  auto &body = stage->content.body;
  auto at = std::find_if(body.begin(), body.end(), [&](const RefPtr<Statement> &s) { return s.get() == &existing; });
  // A statement that is not found leaves the new one appended at the end of the body.
  body.insert(at == body.end() ? at : std::next(at), RefPtr<Statement>(added));
}

}  // namespace Qel::GL::SL
