/*
 * Numbers specialization constants across all stages of a module in two phases. The traversal
 * records each explicit constant_id number by declaration name and collects the declarations
 * marked auto. apply then numbers the collected declarations in order, reusing a name's known
 * number and otherwise hashing the name into the target's range.
 */
#include "gl/glsl/constant_id_assigner.h"

namespace Qel::GL::SL {

namespace {

// Only the first constant_id qualifier is looked at; one without a value makes the declaration
// ignored.
Layout::Qualifier *find_constant_id(VariableDeclaration &variable) {
  if (!variable.layout)
    return nullptr;
  for (Layout::Qualifier &qualifier : variable.layout->qualifiers)
    if (qualifier.name == "constant_id")
      return qualifier.has_value ? &qualifier : nullptr;
  return nullptr;
}

std::uint32_t fnv1a(const std::string &text) {
  // 32-bit FNV-1a offset basis and prime.
  std::uint32_t hash = 2166136261u;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

void ConstantIdAssigner::visit(VariableDeclaration &variable) {
  Layout::Qualifier *id = find_constant_id(variable);
  if (!id)
    return;
  // A value of -1 marks an auto number.
  if (id->value == -1) {
    auto_constants.push_back(&variable);
    return;
  }
  auto number = static_cast<std::uint32_t>(id->value);
  assigned_ids[variable.name] = number;
  used_ids.insert(number);
}

void ConstantIdAssigner::apply(Module &module, const Features &features) {
  for (Stage &stage : module.stages)
    stage.content.visit(*this);

  const std::uint32_t range = features.constant_id_range;
  for (VariableDeclaration *constant : auto_constants) {
    std::uint32_t number;
    if (auto assigned = assigned_ids.find(constant->name); assigned != assigned_ids.end()) {
      number = assigned->second;
    } else {
      number = fnv1a(constant->name) % range;
      // Linear probing: if hash % range is 5 and 5 is taken, 6 is tried next, wrapping to 0 after
      // range - 1.
      while (used_ids.count(number))
        number = (number + 1) % range;
    }
    // Recording the name keeps a later auto declaration with the same name, in another stage, on
    // the same number.
    find_constant_id(*constant)->value = static_cast<std::int32_t>(number);
    used_ids.insert(number);
    assigned_ids[constant->name] = number;
  }
}

}  // namespace Qel::GL::SL
