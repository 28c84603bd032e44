/*
 * Turns specialization constants into ordinary constants for one stage. Each declaration with a
 * constant_id qualifier loses it, and when the given map holds its name, a literal of that value
 * replaces the initializer.
 */
#include "gl/glsl/constant_specializer.h"

#include <algorithm>
#include <cstdint>

#include "gl/glsl/literal_text.h"

namespace Qel::GL::SL {

namespace {

// Null for a type that a specialisation value cannot stand for.
Literal *make_literal(const std::string &type, int value) {
  // A bool is true for any nonzero value.
  auto *literal = new Literal;
  if (type == "bool") {
    literal->token = value ? "true" : "false";
    literal->value = value != 0;
  } else if (type == "int") {
    literal->token = int_literal_text(value);
    literal->value = static_cast<std::int32_t>(value);
  } else if (type == "uint") {
    // A negative value is reinterpreted, so -1 becomes 4294967295.
    auto unsigned_value = static_cast<std::uint32_t>(value);
    literal->token = uint_literal_text(unsigned_value);
    literal->value = unsigned_value;
  } else {
    delete literal;
    return nullptr;
  }
  return literal;
}

}  // namespace

void ConstantSpecializer::apply(Stage &stage, const std::map<std::string, int> &v) {
  values = &v;
  stage.content.visit(*this);
}

void ConstantSpecializer::visit(VariableDeclaration &variable) {
  if (!variable.layout)
    return;
  auto &qualifiers = variable.layout->qualifiers;
  auto found = std::find_if(qualifiers.begin(), qualifiers.end(),
                            [](const Layout::Qualifier &q) { return q.name == "constant_id"; });
  if (found == qualifiers.end())
    return;
  // The qualifier is removed even when no value is given, so the declaration keeps its own
  // initializer as a plain constant.
  qualifiers.erase(found);
  // An emptied layout is dropped so no empty qualifier list remains.
  if (qualifiers.empty())
    variable.layout.reset();

  auto value = values->find(variable.name);
  if (value == values->end())
    return;
  // For any other type, such as float, the declaration keeps its own initializer.
  if (Literal *literal = make_literal(variable.type, value->second))
    variable.init_expression.reset(literal);
}

}  // namespace Qel::GL::SL
