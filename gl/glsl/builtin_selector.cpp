#include "gl/glsl/builtin_selector.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

namespace {

class NameCollector : public TraversingVisitor {
public:
  explicit NameCollector(std::vector<BuiltinSelector::Use> &uses) : uses(uses) {}

  void visit(VariableReference &reference) override { add(reference.name); }
  void visit(MemberAccess &access) override {
    add(access.member);
    TraversingVisitor::visit(access);
  }
  void visit(FunctionCall &call) override {
    uses.emplace_back(call.name, call.arguments.size());
    TraversingVisitor::visit(call);
  }
  void visit(BasicTypeDeclaration &type) override { add(type.name); }
  void visit(ImageTypeDeclaration &type) override { add(type.name); }
  void visit(StructDeclaration &strct) override {
    add(strct.name);
    TraversingVisitor::visit(strct);
  }
  void visit(VariableDeclaration &variable) override {
    add(variable.name);
    add(variable.type);
    TraversingVisitor::visit(variable);
  }
  void visit(FunctionDeclaration &function) override {
    add(function.name);
    add(function.return_type);
    TraversingVisitor::visit(function);
  }

private:
  void add(const std::string &name) { uses.emplace_back(name, BuiltinSelector::any_arity); }

  std::vector<BuiltinSelector::Use> &uses;
};

// The collector only reads, but visitors take nodes as they may change them.
void collect_uses(const Node &node, std::vector<BuiltinSelector::Use> &uses) {
  NameCollector collector(uses);
  const_cast<Node &>(node).visit(collector);
}

// The types a function's declaration names.
void collect_type_uses(const FunctionDeclaration &function, std::vector<BuiltinSelector::Use> &uses) {
  uses.emplace_back(function.return_type, BuiltinSelector::any_arity);
  for (const RefPtr<VariableDeclaration> &parameter : function.parameters)
    uses.emplace_back(parameter->type, BuiltinSelector::any_arity);
}

template <typename Map>
void erase_if_refers(Map &map, const std::string &key, const Node *node) {
  auto found = map.find(key);
  if (found != map.end() && found->second == node)
    map.erase(found);
}

// The names of calls no function is linked to yet.
class UnlinkedCallCollector : public TraversingVisitor {
public:
  void visit(FunctionCall &call) override {
    if (!call.declaration && !call.constructor)
      names.insert(call.name);
    TraversingVisitor::visit(call);
  }

  std::unordered_set<std::string> names;
};

// The functions linked by calls and the types linked by declarations and expressions.
class UseCollector : public TraversingVisitor {
public:
  // Whether something visited uses the declaration. A call of the function's name that
  // no function is linked to yet may still come to use any of them.
  bool uses(const Statement &statement) const {
    if (auto function = dynamic_cast<const FunctionDeclaration *>(&statement))
      return used.count(function) || unlinked_calls.names.count(function->name);
    return used.count(&statement);
  }

  void visit(RefPtr<Expression> &expression) override {
    used.insert(expression->type);
    expression->visit(*this);
  }
  void visit(FunctionCall &call) override {
    if (call.declaration) {
      used.insert(call.declaration);
      used.insert(call.declaration->definition);
    }
    TraversingVisitor::visit(call);
  }
  void visit(BasicTypeDeclaration &type) override { used.insert(type.base_type); }
  void visit(ImageTypeDeclaration &type) override {
    used.insert(type.base_type);
    used.insert(type.base_image);
  }
  void visit(VariableDeclaration &variable) override {
    used.insert(variable.type_declaration);
    TraversingVisitor::visit(variable);
  }
  void visit(FunctionDeclaration &function) override {
    used.insert(function.return_type_declaration);
    TraversingVisitor::visit(function);
  }

  UnlinkedCallCollector unlinked_calls;

private:
  std::unordered_set<const Node *> used;
};

// A built-in stage's functions by name, with their parameter counts and the names each
// uses; built once, as the built-in module lives as long as the process.
struct BuiltinIndex {
  enum Kind { FUNCTION, IMAGE, OTHER };

  explicit BuiltinIndex(const Stage &builtins) {
    for (const RefPtr<Statement> &statement : builtins.content.body) {
      body_uses.emplace_back();
      arities.push_back(0);
      kinds.push_back(OTHER);
      if (auto function = dynamic_cast<const FunctionDeclaration *>(statement.get())) {
        functions[function->name].push_back(statements.size());
        arities.back() = function->parameters.size();
        kinds.back() = FUNCTION;
        // Not the function's own name: that would reach every overload of it.
        collect_type_uses(*function, body_uses.back());
        collect_uses(function->body, body_uses.back());
      } else if (auto image = dynamic_cast<const ImageTypeDeclaration *>(statement.get())) {
        images.emplace_back(image->name, statements.size());
        kinds.back() = IMAGE;
      } else {
        always.push_back(statements.size());
      }
      statements.push_back(statement.get());
    }
  }

  std::vector<const Statement *> statements;
  std::vector<Kind> kinds;
  std::vector<std::size_t> arities;
  std::vector<std::vector<BuiltinSelector::Use>> body_uses;
  std::vector<std::size_t> always;
  // Image types come only when named: they are many, and nothing derives one unnamed.
  std::vector<std::pair<std::string, std::size_t>> images;
  std::unordered_map<std::string, std::vector<std::size_t>> functions;
};

const BuiltinIndex &get_index(const Stage &builtins) {
  static std::map<const Stage *, BuiltinIndex> indices;
  auto found = indices.find(&builtins);
  if (found == indices.end())
    found = indices.emplace(&builtins, builtins).first;
  return found->second;
}

}  // namespace

void BuiltinSelector::add_names(const Stage &stage) {
  for (const RefPtr<Statement> &statement : stage.content.body)
    collect_uses(*statement, pending);
}

std::list<RefPtr<Statement>> BuiltinSelector::select(const Stage &builtins) {
  const BuiltinIndex &index = get_index(builtins);
  std::vector<bool> reached(index.statements.size());
  // Functions a name reaches in another role than a call, which must stay.
  std::vector<bool> named(index.statements.size());
  for (std::size_t i : index.always)
    reached[i] = true;
  // Uses met earlier reach this stage's functions as well as new ones.
  std::vector<Use> work;
  for (const std::string &name : names)
    work.emplace_back(name, any_arity);
  work.insert(work.end(), calls.begin(), calls.end());
  work.insert(work.end(), pending.begin(), pending.end());
  pending.clear();
  auto known = [this](const Use &use) {
    return names.count(use.first) || (use.second != any_arity && calls.count(use));
  };
  while (!work.empty()) {
    Use use = std::move(work.back());
    work.pop_back();
    auto functions = index.functions.find(use.first);
    if (use.second == any_arity)
      names.insert(use.first);
    else
      calls.insert(use);
    if (functions == index.functions.end())
      continue;
    // A call that fits no overload by its count still sees them all, which its
    // diagnostic tells apart from a call of an unknown name.
    const std::vector<std::size_t> &overloads = functions->second;
    bool any = use.second == any_arity ||
               std::none_of(overloads.begin(), overloads.end(),
                            [&](std::size_t i) { return index.arities[i] == use.second; });
    for (std::size_t i : overloads) {
      if (use.second == any_arity)
        named[i] = true;
      if (!reached[i] && (any || use.second == index.arities[i])) {
        reached[i] = true;
        for (const Use &used : index.body_uses[i])
          if (!known(used))
            work.push_back(used);
      }
    }
  }
  // A call of an image type's name constructs one.
  for (const auto &[name, i] : index.images) {
    auto call = calls.lower_bound(Use(name, 0));
    reached[i] = names.count(name) || (call != calls.end() && call->first == name);
  }

  std::list<RefPtr<Statement>> copies;
  for (std::size_t i = 0; i < index.statements.size(); ++i)
    if (reached[i]) {
      Statement *copy = copies.emplace_back(index.statements[i]->clone()).get();
      if (index.kinds[i] == BuiltinIndex::IMAGE || (index.kinds[i] == BuiltinIndex::FUNCTION && !named[i]))
        removable.insert(copy);
    }
  return copies;
}

void BuiltinSelector::remove_unused(Stage &stage) {
  UseCollector uses;
  std::list<RefPtr<Statement>> &body = stage.content.body;
  for (const RefPtr<Statement> &statement : body)
    statement->visit(uses.unlinked_calls);
  // Backwards: a statement uses only what stands in front of it. The copies are
  // top-level declarations of the stage, and leave its maps as they leave its body.
  for (auto i = body.end(); i != body.begin();) {
    Statement *statement = (--i)->get();
    if (!removable.count(statement) || uses.uses(*statement)) {
      statement->visit(uses);
      continue;
    }
    if (auto function = dynamic_cast<FunctionDeclaration *>(statement)) {
      erase_if_refers(stage.functions, function->name, function);
      erase_if_refers(stage.functions, function->name + function->signature, function);
    } else {
      erase_if_refers(stage.types, static_cast<TypeDeclaration *>(statement)->name, statement);
    }
    i = body.erase(i);
  }
  removable.clear();
}

}  // namespace Qel::GL::SL
