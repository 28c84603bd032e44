#include "gl/glsl/builtin_selector.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

namespace {

class NameCollector : public TraversingVisitor {
public:
  explicit NameCollector(std::vector<std::string> &names) : names(names) {}

  void visit(VariableReference &reference) override { names.push_back(reference.name); }
  void visit(MemberAccess &access) override {
    names.push_back(access.member);
    TraversingVisitor::visit(access);
  }
  void visit(FunctionCall &call) override {
    names.push_back(call.name);
    TraversingVisitor::visit(call);
  }
  void visit(BasicTypeDeclaration &type) override { names.push_back(type.name); }
  void visit(ImageTypeDeclaration &type) override { names.push_back(type.name); }
  void visit(StructDeclaration &strct) override {
    names.push_back(strct.name);
    TraversingVisitor::visit(strct);
  }
  void visit(VariableDeclaration &variable) override {
    names.push_back(variable.name);
    names.push_back(variable.type);
    TraversingVisitor::visit(variable);
  }
  void visit(FunctionDeclaration &function) override {
    names.push_back(function.name);
    names.push_back(function.return_type);
    TraversingVisitor::visit(function);
  }

private:
  std::vector<std::string> &names;
};

// The collector only reads, but visitors take nodes as they may change them.
void collect_names(const Statement &statement, std::vector<std::string> &names) {
  NameCollector collector(names);
  const_cast<Statement &>(statement).visit(collector);
}

// The types a declaration without a body names.
void collect_type_names(const FunctionDeclaration &function, std::vector<std::string> &names) {
  names.push_back(function.return_type);
  for (const RefPtr<VariableDeclaration> &parameter : function.parameters)
    names.push_back(parameter->type);
}

// A built-in stage's functions by name, with the names each uses; built once, as the
// built-in module lives as long as the process.
struct BuiltinIndex {
  explicit BuiltinIndex(const Stage &builtins) {
    for (const RefPtr<Statement> &statement : builtins.content.body) {
      body_names.emplace_back();
      if (auto function = dynamic_cast<const FunctionDeclaration *>(statement.get())) {
        functions[function->name].push_back(statements.size());
        if (!function->body.body.empty())
          collect_names(*function, body_names.back());
        else
          collect_type_names(*function, body_names.back());
      } else if (auto image = dynamic_cast<const ImageTypeDeclaration *>(statement.get())) {
        images.emplace_back(image->name, statements.size());
      } else {
        always.push_back(statements.size());
      }
      statements.push_back(statement.get());
    }
  }

  std::vector<const Statement *> statements;
  std::vector<std::vector<std::string>> body_names;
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
    collect_names(*statement, pending);
}

std::list<RefPtr<Statement>> BuiltinSelector::select(const Stage &builtins) {
  const BuiltinIndex &index = get_index(builtins);
  std::vector<bool> reached(index.statements.size());
  for (std::size_t i : index.always)
    reached[i] = true;
  // Names met earlier reach this stage's functions as well as new ones.
  std::vector<std::string> work(names.begin(), names.end());
  work.insert(work.end(), pending.begin(), pending.end());
  pending.clear();
  while (!work.empty()) {
    std::string name = std::move(work.back());
    work.pop_back();
    names.insert(name);
    auto functions = index.functions.find(name);
    if (functions == index.functions.end())
      continue;
    for (std::size_t i : functions->second)
      if (!reached[i]) {
        reached[i] = true;
        for (const std::string &used : index.body_names[i])
          if (!names.count(used))
            work.push_back(used);
      }
  }
  for (const auto &[name, i] : index.images)
    reached[i] = names.count(name) != 0;

  std::list<RefPtr<Statement>> copies;
  for (std::size_t i = 0; i < index.statements.size(); ++i)
    if (reached[i])
      copies.emplace_back(index.statements[i]->clone());
  return copies;
}

}  // namespace Qel::GL::SL
