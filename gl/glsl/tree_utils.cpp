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

// The names beginning with a prefix of every variable declared in a tree of blocks,
// whether or not resolution has entered it yet: passes insert declarations and move
// blocks between resolutions. Only the few names a new name could meet are kept.
class DeclaredNames : private TraversingVisitor {
public:
  DeclaredNames(const std::string &prefix, std::set<std::string> &names) : prefix(prefix), names(names) {}
  // Only reads; the visitor interface takes nodes to change.
  void add(const Block &block) { const_cast<Block &>(block).visit(*this); }

private:
  void visit(RefPtr<Expression> &) override {}
  void visit(StructDeclaration &) override {}
  void visit(VariableDeclaration &variable) override {
    if (variable.name.starts_with(prefix))
      names.insert(variable.name);
  }

  const std::string &prefix;
  std::set<std::string> &names;
};

// Whether the stage declares the name at its top, where a local of that name would hide
// it from the statements after it: a global, a member of an anonymous block (read without
// its instance), a block's name, a function or a type. Read from the maps resolution
// keeps, which take a lookup where the stage's statements take a walk of thousands.
bool is_top_level_name(const Stage &stage, const std::string &name) {
  if (stage.content.variables.count(name) || stage.types.count(name))
    return true;
  // Functions are keyed by name and signature, which starts with "(": below any longer name.
  auto function = stage.functions.lower_bound(name);
  if (function != stage.functions.end() && function->first.starts_with(name) &&
      function->first.size() > name.size() && function->first[name.size()] == '(')
    return true;
  if (find_anonymous_block_with(stage, name))
    return true;
  for (const auto &entry : stage.interface_blocks)
    if (entry.second->block_declaration && entry.second->block_declaration->block_name == name)
      return true;
  return false;
}

// The names beginning with the base that a new variable of the block must not take:
// those of the whole function the block lies in and of the block itself (which may not be
// linked into the tree yet). For a global, the whole stage.
std::set<std::string> names_in_reach(const Block &block, const std::string &base) {
  std::set<std::string> names;
  const Block *function = nullptr;
  for (const Block *b = &block; b->parent; b = b->parent) {
    for (auto i = b->variables.lower_bound(base); i != b->variables.end() && i->first.starts_with(base); ++i)
      names.insert(i->first);
    if (!b->parent->parent)
      function = b;
  }
  DeclaredNames collector(base, names);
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

VariableDeclaration *find_anonymous_block_with(const Stage &stage, const std::string &member, std::string *key) {
  for (const auto &[name, instance] : stage.interface_blocks)
    if (is_anonymous_block_name(instance->name) && instance->block_declaration &&
        instance->block_declaration->members.variables.count(member)) {
      if (key)
        *key = name;
      return instance;
    }
  return nullptr;
}

bool is_declared_in_scope(const Stage &stage, const Block &block, const std::string &name) {
  for (const Block *b = &block; b->parent; b = b->parent)
    if (b->variables.count(name))
      return true;
  return is_top_level_name(stage, name);
}

std::string get_unused_variable_name(const Stage &stage, const Block &block, const std::string &base) {
  const std::set<std::string> taken = names_in_reach(block, base);
  std::string name = base;
  for (unsigned suffix = 1; taken.count(name) || is_top_level_name(stage, name); ++suffix)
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
