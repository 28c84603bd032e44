#include "gl/glsl/builtin_selector.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "gl/glsl/module_cache.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

namespace {

using Use = BuiltinSelector::Use;
using Declarations = BuiltinSelector::Declarations;

// What an argument's text tells of its type, for the declarations to decide.
std::string argument_hint(const Expression &argument) {
  if (auto literal = exact_cast<const Literal>(&argument))
    return literal->value.check_type<float>() ? "float" : "";
  if (auto reference = exact_cast<const VariableReference>(&argument))
    return '$' + reference->name;
  if (auto call = exact_cast<const FunctionCall>(&argument))
    return '#' + call->name;
  return "";
}

class NameCollector : public TraversingVisitor {
public:
  // Declarations met at depth 0 are taken as global ones. With a name set, the names used
  // in other roles than calls go there instead of into the uses.
  NameCollector(std::vector<Use> &uses, std::unordered_set<std::string> *names, Declarations &declarations,
                int depth)
      : uses(uses), names(names), declarations(declarations), depth(depth) {}

  void visit(VariableReference &reference) override { add(reference.name); }
  void visit(MemberAccess &access) override {
    add(access.member);
    TraversingVisitor::visit(access);
  }
  void visit(FunctionCall &call) override {
    std::string arguments;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
      if (i)
        arguments += ',';
      arguments += argument_hint(*call.arguments[i]);
    }
    uses.push_back({call.name, call.arguments.size(), std::move(arguments)});
    TraversingVisitor::visit(call);
  }
  void visit(BasicTypeDeclaration &type) override {
    add(type.name);
    declarations.types.insert(type.name);
  }
  void visit(ImageTypeDeclaration &type) override {
    add(type.name);
    declarations.types.insert(type.name);
  }
  void visit(StructDeclaration &strct) override {
    add(strct.name);
    declarations.types.insert(strct.name);
    ++depth;
    TraversingVisitor::visit(strct);
    --depth;
  }
  void visit(VariableDeclaration &variable) override {
    add(variable.name);
    add(variable.type);
    declarations.add_variable(variable.name, variable.type, variable.array, depth == 0);
    TraversingVisitor::visit(variable);
  }
  void visit(FunctionDeclaration &function) override {
    add(function.name);
    add(function.return_type);
    ++depth;
    TraversingVisitor::visit(function);
    --depth;
  }

private:
  void add(const std::string &name) {
    if (names)
      names->insert(name);
    else
      uses.push_back({name, BuiltinSelector::any_arity, {}});
  }

  std::vector<Use> &uses;
  std::unordered_set<std::string> *names;
  Declarations &declarations;
  int depth;
};

// The collector only reads, but visitors take nodes as they may change them.
void collect_uses(const Node &node, std::vector<Use> &uses, std::unordered_set<std::string> *names,
                  Declarations &declarations, int depth) {
  NameCollector collector(uses, names, declarations, depth);
  const_cast<Node &>(node).visit(collector);
}

// The types a function's declaration names.
void collect_type_uses(const FunctionDeclaration &function, std::vector<Use> &uses) {
  uses.push_back({function.return_type, BuiltinSelector::any_arity, {}});
  for (const RefPtr<VariableDeclaration> &parameter : function.parameters)
    uses.push_back({parameter->type, BuiltinSelector::any_arity, {}});
}

// What the built-in types tell: the types no value of another type converts to and
// whose values convert to no other type (float and bool, their vectors and matrices,
// the image types), and the aliases with the names they stand for.
struct BuiltinTypes {
  BuiltinTypes() {
    const Stage *shared = get_builtins(Stage::SHARED);
    if (!shared)
      return;
    std::unordered_map<std::string, const BasicTypeDeclaration *> basic;
    for (const RefPtr<Statement> &statement : shared->content.body)
      if (auto type = exact_cast<const BasicTypeDeclaration>(statement.get()))
        basic[type->name] = type;
      else if (auto image = exact_cast<const ImageTypeDeclaration>(statement.get()))
        exact.insert(image->name);
    for (const auto &[name, type] : basic) {
      const BasicTypeDeclaration *element = type;
      while (element && element->kind == BasicTypeDeclaration::VECTOR) {
        auto base = basic.find(element->base);
        element = base != basic.end() ? base->second : nullptr;
      }
      if (element && (element->kind == BasicTypeDeclaration::FLOAT || element->kind == BasicTypeDeclaration::BOOL))
        exact.insert(name);
      const BasicTypeDeclaration *target = type;
      while (target && target->kind == BasicTypeDeclaration::ALIAS) {
        auto base = basic.find(target->base);
        target = base != basic.end() ? base->second : nullptr;
      }
      if (target && target != type)
        aliases[name] = target->name;
    }
  }

  const std::string &resolved(const std::string &name) const {
    auto alias = aliases.find(name);
    return alias != aliases.end() ? alias->second : name;
  }

  std::unordered_set<std::string> exact;
  std::unordered_map<std::string, std::string> aliases;
};

const BuiltinTypes &builtin_types() {
  static const BuiltinTypes types;
  return types;
}

// Whether the overload's parameters take the certain argument types of the call.
bool takes(const std::vector<std::string> &parameters, const std::string &arguments) {
  std::size_t start = 0;
  for (const std::string &parameter : parameters) {
    std::size_t end = std::min(arguments.find(',', start), arguments.size());
    if (end > start && arguments.compare(start, end - start, parameter) != 0)
      return false;
    start = end + 1;
  }
  return true;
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
    if (auto function = exact_cast<const FunctionDeclaration>(&statement))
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

// A built-in stage's functions by name, with their parameter types and the names each
// uses; built once, as the built-in module lives as long as the process.
struct BuiltinIndex {
  enum Kind { FUNCTION, IMAGE, OTHER };

  explicit BuiltinIndex(const Stage &builtins) {
    for (const RefPtr<Statement> &statement : builtins.content.body) {
      body_uses.emplace_back();
      parameter_types.emplace_back();
      kinds.push_back(OTHER);
      if (auto function = exact_cast<const FunctionDeclaration>(statement.get())) {
        functions[function->name].push_back(statements.size());
        kinds.back() = FUNCTION;
        Declarations declarations;
        // The parameters are in scope in the whole body, its own variables are not.
        for (const RefPtr<VariableDeclaration> &parameter : function->parameters) {
          parameter_types.back().push_back(builtin_types().resolved(parameter->type));
          declarations.add_variable(parameter->name, parameter->type, parameter->array, true);
        }
        // Not the function's own name: that would reach every overload of it.
        std::vector<Use> uses;
        collect_type_uses(*function, uses);
        collect_uses(function->body, uses, nullptr, declarations, 1);
        for (const Use &use : uses)
          body_uses.back().push_back(declarations.decide(use));
      } else if (auto image = exact_cast<const ImageTypeDeclaration>(statement.get())) {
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
  std::vector<std::vector<std::string>> parameter_types;
  std::vector<std::vector<Use>> body_uses;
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

void BuiltinSelector::Declarations::add_variable(const std::string &name, const std::string &type, bool array,
                                                bool global) {
  // A built-in variable, redeclared or not, is left to the resolver.
  bool certain = global && !array && name.compare(0, 3, "gl_") != 0;
  auto [slot, first] = variables.emplace(name, certain ? type : std::string());
  if (!first)
    slot->second.clear();
}

Use BuiltinSelector::Declarations::decide(const Use &use) const {
  if (use.arity == any_arity || use.arguments.empty())
    return use;
  const BuiltinTypes &builtin = builtin_types();
  Use decided{use.name, use.arity, {}};
  std::size_t start = 0;
  for (std::size_t i = 0; i < use.arity; ++i) {
    std::size_t end = std::min(use.arguments.find(',', start), use.arguments.size());
    std::string hint = use.arguments.substr(start, end - start);
    start = end + 1;
    if (!hint.empty() && hint[0] == '$') {
      auto variable = variables.find(hint.substr(1));
      hint = variable != variables.end() ? variable->second : std::string();
    } else if (!hint.empty() && hint[0] == '#') {
      // A call of a type's name constructs it.
      hint.erase(0, 1);
    }
    // A type of the stage's own may stand for anything under a built-in name.
    if (!builtin.exact.count(hint) || types.count(hint))
      hint.clear();
    if (i)
      decided.arguments += ',';
    decided.arguments += hint;
  }
  return decided;
}

// A name taken here is worked by the next selection like the names taken before.
void BuiltinSelector::add_names(const Stage &stage) {
  for (const RefPtr<Statement> &statement : stage.content.body)
    collect_uses(*statement, pending, &names, declarations, 0);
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
  work.reserve(names.size() + calls.size() + pending.size());
  for (const std::string &name : names)
    work.push_back({name, any_arity, {}});
  work.insert(work.end(), calls.begin(), calls.end());
  // A use is taken when first met, so that the many repeats of a name are worked once.
  auto take = [this, &work](const Use &use) {
    if (use.arity == any_arity ? names.insert(use.name).second : calls.insert(use).second)
      work.push_back(use);
  };
  for (const Use &use : pending)
    take(declarations.decide(use));
  pending.clear();
  auto known = [this](const Use &use) {
    return names.count(use.name) || (use.arity != any_arity && calls.count(use));
  };
  while (!work.empty()) {
    Use use = std::move(work.back());
    work.pop_back();
    auto functions = index.functions.find(use.name);
    if (functions == index.functions.end())
      continue;
    // A call that fits no overload by its count and certain types still sees them all
    // by its count, or all of them, as its diagnostic needs some overload to tell it
    // from a call of an unknown name.
    const std::vector<std::size_t> &overloads = functions->second;
    auto fits = [&](std::size_t i) {
      return index.parameter_types[i].size() == use.arity && takes(index.parameter_types[i], use.arguments);
    };
    auto fits_count = [&](std::size_t i) { return index.parameter_types[i].size() == use.arity; };
    bool any = use.arity == any_arity || std::none_of(overloads.begin(), overloads.end(), fits_count);
    bool by_count = !any && std::none_of(overloads.begin(), overloads.end(), fits);
    for (std::size_t i : overloads) {
      if (use.arity == any_arity)
        named[i] = true;
      if (!reached[i] && (any || (by_count ? fits_count(i) : fits(i)))) {
        reached[i] = true;
        for (const Use &used : index.body_uses[i])
          if (!known(used))
            take(used);
      }
    }
  }
  // A call of an image type's name constructs one.
  for (const auto &[name, i] : index.images) {
    auto call = calls.lower_bound(Use{name, 0, {}});
    reached[i] = names.count(name) || (call != calls.end() && call->name == name);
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
    if (auto function = exact_cast<FunctionDeclaration>(statement)) {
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
