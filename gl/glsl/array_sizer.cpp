#include "gl/glsl/array_sizer.h"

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

void ArraySizer::visit(MemberAccess &access) {
  r_declaration = nullptr;
  visit(access.left);
  auto strct = r_declaration ? dynamic_cast<StructDeclaration *>(r_declaration->type_declaration) : nullptr;
  r_declaration = nullptr;
  if (strct) {
    auto member = strct->members.variables.find(access.member);
    if (member != strct->members.variables.end())
      r_declaration = member->second;
  }
}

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
  auto index = dynamic_cast<Literal *>(binary.right.get());
  if (binary.oper->token[0] == '[' && !binary.oper->token[1] && index && index->value.check_type<std::int32_t>()) {
    r_declaration = nullptr;
    visit(binary.left);
    if (r_declaration) {
      indices[r_declaration] = index->value.value<std::int32_t>();
      return;
    }
  }
  TraversingVisitor::visit(binary);
}

void ArraySizer::visit(InterfaceLayout &layout) {
  if (layout.interface != "in")
    return;
  for (const Layout::Qualifier &qualifier : layout.layout.qualifiers) {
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
  stage.content.visit(*this);

  for (auto &[variable, index] : indices) {
    if (!variable->array || variable->array_size)
      continue;
    bool builtin = variable->name.compare(0, 3, "gl_") == 0;
    std::int32_t size;
    if (stage.type == Stage::GEOMETRY && variable->interface == "in")
      size = input_size > 0 ? input_size : builtin ? 1 : 0;
    else
      size = index >= 0 ? index + 1 : builtin ? 1 : 0;
    if (!size)
      continue;

    RefPtr<Literal> literal(new Literal);
    literal->token = std::to_string(size);
    literal->value = size;
    variable->array_size = literal;
  }
}

}  // namespace Qel::GL::SL
