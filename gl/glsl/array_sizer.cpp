/*
 * Gives unsized arrays a literal size in two steps. The traversal registers each unsized array
 * declaration with -1. For every array named under a subscript with a constant int index, it keeps
 * the highest such index, following variable references and struct member accesses to find the
 * array. It also reads the geometry input primitive and the tessellation output vertex count from
 * interface layouts. apply then picks each size from the stage type, the interface and these
 * records, writing it as a new literal.
 */
#include "gl/glsl/array_sizer.h"

#include <algorithm>
#include <string>

#include "gl/glsl/operator.h"

namespace Qel::GL::SL {

void ArraySizer::visit(VariableDeclaration &variable) {
  if (variable.array && !variable.array_size)
    indices[&variable] = -1;
}

void ArraySizer::visit(VariableReference &reference) {
  r_declaration = reference.declaration;
}

// A member access names the struct member's declaration, so b.arr[3] sizes the member arr of b's
// struct type.
void ArraySizer::visit(MemberAccess &access) {
  r_declaration = nullptr;
  visit(access.left);
  auto strct = r_declaration ? exact_cast<StructDeclaration>(r_declaration->type_declaration) : nullptr;
  r_declaration = nullptr;
  if (strct) {
    auto member = strct->members.variables.find(access.member);
    if (member != strct->members.variables.end())
      r_declaration = member->second;
  }
}

// Swizzles and unary, ternary and call results name no declared array, so f(a)[2] is not counted
// against a.
void ArraySizer::visit(Swizzle &swizzle) {
  TraversingVisitor::visit(swizzle);
  r_declaration = nullptr;
}

void ArraySizer::visit(UnaryExpression &unary) {
  TraversingVisitor::visit(unary);
  r_declaration = nullptr;
}

void ArraySizer::visit(TernaryExpression &ternary) {
  TraversingVisitor::visit(ternary);
  r_declaration = nullptr;
}

void ArraySizer::visit(FunctionCall &call) {
  TraversingVisitor::visit(call);
  r_declaration = nullptr;
}

void ArraySizer::visit(BinaryExpression &binary) {
  auto index = exact_cast<Literal>(binary.right.get());
  if (binary.oper->token[0] == '[' && !binary.oper->token[1] && index && index->value.check_type<std::int32_t>()) {
    r_declaration = nullptr;
    visit(binary.left);
    if (r_declaration) {
      // The array must hold the highest element used, wherever it is used.
      std::int32_t used = index->value.value<std::int32_t>();
      // Any subscripted declaration is added here, even a sized array; apply skips those.
      auto [entry, added] = indices.try_emplace(r_declaration, used);
      if (!added)
        entry->second = std::max(entry->second, used);
      return;
    }
  }
  TraversingVisitor::visit(binary);
}

void ArraySizer::visit(InterfaceLayout &layout) {
  if (layout.interface == "out")
    for (const Layout::Qualifier &qualifier : layout.layout.qualifiers)
      if (qualifier.name == "vertices")
        output_size = qualifier.value;
  if (layout.interface != "in")
    return;
  for (const Layout::Qualifier &qualifier : layout.layout.qualifiers) {
    // The last primitive qualifier wins; triangles_adjacency gives 6.
    if (qualifier.name == "points")
      input_size = 1;
    else if (qualifier.name == "lines")
      input_size = 2;
    else if (qualifier.name == "triangles")
      input_size = 3;
    else if (qualifier.name == "lines_adjacency")
      input_size = 4;
    else if (qualifier.name == "triangles_adjacency")
      input_size = 6;
  }
}

void ArraySizer::apply(Stage &stage) {
  // The whole stage is traversed first, so a layout placed after the declarations still sets
  // input_size and output_size.
  stage.content.visit(*this);

  const bool tessellation = stage.type == Stage::TESS_CONTROL || stage.type == Stage::TESS_EVAL;
  for (auto &[variable, index] : indices) {
    if (!variable->array || variable->array_size)
      continue;
    bool builtin = variable->name.compare(0, 3, "gl_") == 0;
    bool per_vertex = variable->sampling != "patch";
    std::int32_t size;
    // With layout(triangles) in, an unsized geometry input becomes [3]; with no layout, a gl_
    // array becomes [1] and others stay unsized. In the last case, constant subscripts 2 and 4
    // give 5.
    if (stage.type == Stage::GEOMETRY && variable->interface == "in")
      size = input_size > 0 ? input_size : builtin ? 1 : 0;
    else if (tessellation && per_vertex && variable->interface == "in")
      // The patch's vertex count is known at draw time only: GLSL sizes these arrays by
      // gl_MaxPatchVertices itself, SPIR-V needs that size written.
      size = stage.required_features.target_api == VULKAN ? max_patch_vertices : 0;
    else if (stage.type == Stage::TESS_CONTROL && per_vertex && variable->interface == "out" && output_size > 0)
      size = output_size;
    else
      size = index >= 0 ? index + 1 : builtin ? 1 : 0;
    // A size of 0 leaves the array unsized, as for a user array subscripted only by variables.
    if (!size)
      continue;

    RefPtr<Literal> literal(new Literal);
    literal->token = std::to_string(size);
    literal->value = size;
    variable->array_size = literal;
  }
}

}  // namespace Qel::GL::SL
