#include "gl/glsl/tree_utils.h"

#include <algorithm>
#include <set>

#include "gl/glsl/traversing_visitor.h"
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

// The names of every variable declared in a tree of blocks, whether or not resolution
// has entered it yet: passes insert declarations and move blocks between resolutions.
class DeclaredNames : private TraversingVisitor {
public:
  explicit DeclaredNames(std::set<std::string> &names) : names(names) {}
  // Only reads; the visitor interface takes nodes to change.
  void add(const Block &block) { const_cast<Block &>(block).visit(*this); }

private:
  void visit(RefPtr<Expression> &) override {}
  void visit(StructDeclaration &) override {}
  void visit(VariableDeclaration &variable) override { names.insert(variable.name); }

  std::set<std::string> &names;
};

// The instance of an anonymous block is named after its interface and block name.
bool is_anonymous_instance(const VariableDeclaration &variable) {
  return variable.block_declaration && variable.name.find(' ') != std::string::npos;
}

// Calls back with every name the stage declares at its top, which a local of that name
// would hide from the statements after it: variables, the members of anonymous blocks
// (read without their instance), functions and types, blocks also by their block name.
template <typename Callback>
void for_each_top_level_name(const Block &root, Callback &&callback) {
  for (const auto &entry : root.variables)
    callback(entry.first);
  for (const RefPtr<Statement> &statement : root.body) {
    if (auto variable = exact_cast<const VariableDeclaration>(statement.get())) {
      callback(variable->name);
      if (is_anonymous_instance(*variable))
        for (const RefPtr<Statement> &member : variable->block_declaration->members.body)
          if (auto declaration = exact_cast<const VariableDeclaration>(member.get()))
            callback(declaration->name);
    } else if (auto function = exact_cast<const FunctionDeclaration>(statement.get())) {
      callback(function->name);
    } else if (auto strct = exact_cast<const StructDeclaration>(statement.get())) {
      callback(strct->name);
      if (!strct->block_name.empty())
        callback(strct->block_name);
    } else if (auto basic = exact_cast<const BasicTypeDeclaration>(statement.get())) {
      callback(basic->name);
    } else if (auto image = exact_cast<const ImageTypeDeclaration>(statement.get())) {
      callback(image->name);
    }
  }
}

const Block &root_of(const Block &block) {
  const Block *root = &block;
  while (root->parent)
    root = root->parent;
  return *root;
}

// The names a new variable of the block must not take: those of the whole function the
// block lies in, of the block itself (which may not be linked into the tree yet), and
// those the stage declares at its top.
std::set<std::string> names_in_reach(const Block &block) {
  std::set<std::string> names;
  const Block *function = nullptr;
  for (const Block *b = &block; b->parent; b = b->parent) {
    for (const auto &entry : b->variables)
      names.insert(entry.first);
    if (!b->parent->parent)
      function = b;
  }
  for_each_top_level_name(root_of(block), [&names](const std::string &name) { names.insert(name); });
  DeclaredNames collector(names);
  collector.add(block);
  if (function && function != &block)
    collector.add(*function);
  return names;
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

bool is_declared_in_scope(const Block &block, const std::string &name) {
  for (const Block *b = &block; b->parent; b = b->parent)
    if (b->variables.count(name))
      return true;
  bool found = false;
  for_each_top_level_name(root_of(block), [&](const std::string &top) { found = found || top == name; });
  return found;
}

std::string get_unused_variable_name(const Block &block, const std::string &base) {
  const std::set<std::string> taken = names_in_reach(block);
  std::string name = base;
  for (unsigned suffix = 1; taken.count(name); ++suffix)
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
