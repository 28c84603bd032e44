#include "gl/glsl/tree_utils.h"

#include <algorithm>

#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

const Layout::Qualifier *find_qualifier(const Layout *layout, const std::string &name) {
  if (!layout)
    return nullptr;
  auto i = std::find_if(layout->qualifiers.begin(), layout->qualifiers.end(),
                        [&name](const Layout::Qualifier &q) { return q.name == name; });
  return i != layout->qualifiers.end() ? &*i : nullptr;
}

bool is_declared(const Block &block, const std::string &name) {
  for (const Block *b = &block; b; b = b->parent)
    if (b->variables.count(name))
      return true;
  return false;
}

}  // namespace

bool has_layout_qualifier(const Layout *layout, const std::string &name) {
  return find_qualifier(layout, name) != nullptr;
}

std::int32_t get_layout_value(const Layout *layout, const std::string &name,
                              std::int32_t default_value) {
  const Layout::Qualifier *qualifier = find_qualifier(layout, name);
  return qualifier ? qualifier->value : default_value;
}

void add_layout_qualifier(RefPtr<Layout> &layout, const Layout::Qualifier &qualifier) {
  if (!layout)
    layout.reset(new Layout);
  layout->qualifiers.push_back(qualifier);
}

bool is_read_only(const VariableDeclaration &variable, const Block &globals) {
  if (variable.constant || variable.interface == "uniform")
    return true;
  if (variable.interface != "in")
    return false;
  auto global = globals.variables.find(variable.name);
  return global != globals.variables.end() && global->second == &variable;
}

std::string get_unused_variable_name(const Block &block, const std::string &base) {
  std::string name = base;
  for (unsigned suffix = 1; is_declared(block, name); ++suffix)
    name = base + format("_%d", suffix);
  return name;
}

const TypeDeclaration *get_ultimate_base_type(const TypeDeclaration *type) {
  while (auto basic = exact_cast<const BasicTypeDeclaration>(type)) {
    if (!basic->base_type)
      break;
    type = basic->base_type;
  }
  return type;
}

TypeDeclaration *get_ultimate_base_type(TypeDeclaration *type) {
  return const_cast<TypeDeclaration *>(
      get_ultimate_base_type(static_cast<const TypeDeclaration *>(type)));
}

}  // namespace Qel::GL::SL
