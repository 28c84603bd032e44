#include "gl/glsl/struct_organizer.h"

#include <algorithm>

#include "gl/glsl/memory_requirements_calculator.h"
#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

void StructOrganizer::apply(Stage &stage) {
  stage.content.visit(*this);
}

namespace {

// The majority a block's layout gives its matrices; column_major when it gives none.
const char *block_majority(const StructDeclaration &strct) {
  const VariableDeclaration *instance = strct.block_declaration;
  const char *majority = "column_major";
  if (instance && instance->layout)
    for (const Layout::Qualifier &qualifier : instance->layout->qualifiers)
      if (qualifier.name == "column_major" || qualifier.name == "row_major")
        majority = qualifier.name == "row_major" ? "row_major" : "column_major";
  return majority;
}

}  // namespace

void StructOrganizer::visit(StructDeclaration &strct) {
  std::int32_t saved = offset;
  const char *saved_majority = majority;
  offset = 0;
  majority = block_majority(strct);
  TraversingVisitor::visit(strct);
  offset = saved;
  majority = saved_majority;
}

void StructOrganizer::visit(VariableDeclaration &variable) {
  if (offset < 0)
    return;

  Layout::Qualifier *explicit_offset = nullptr;
  bool majority_given = false;
  if (variable.layout)
    for (Layout::Qualifier &qualifier : variable.layout->qualifiers) {
      if (qualifier.name == "offset" && qualifier.has_value) {
        offset = std::max(offset, qualifier.value);
        explicit_offset = &qualifier;
      } else if (qualifier.name == "column_major" || qualifier.name == "row_major")
        majority_given = true;
    }

  MemoryRequirementsCalculator memory;
  variable.visit(memory);
  auto alignment = static_cast<std::int32_t>(memory.alignment ? memory.alignment : 1);
  offset = (offset + alignment - 1) / alignment * alignment;
  if (explicit_offset)
    explicit_offset->value = offset;
  else
    add_layout_qualifier(variable.layout, {"offset", true, offset});

  if (!majority_given && variable.type_declaration) {
    TypeDeclaration *type = variable.type_declaration;
    auto *basic = dynamic_cast<BasicTypeDeclaration *>(type);
    while (basic && basic->kind == BasicTypeDeclaration::ARRAY) {
      type = basic->base_type;
      basic = dynamic_cast<BasicTypeDeclaration *>(type);
    }
    if (basic && basic->kind == BasicTypeDeclaration::MATRIX)
      add_layout_qualifier(variable.layout, {majority, false, 0});
  }
  offset += static_cast<std::int32_t>(memory.size);
}

}  // namespace Qel::GL::SL
