#include "gl/glsl/module_cache.h"

#include <stdexcept>

#include "core/refptr.h"
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/glsl/parser.h"
#include "gl/resources/resources.h"
#include "io/base.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Marks a module as being parsed for the length of its parse.
class ParseMark {
public:
  ParseMark(std::set<std::string> &marks, const std::string &name) : marks(marks), name(name) {
    marks.insert(name);
  }
  ~ParseMark() { marks.erase(name); }
  ParseMark(const ParseMark &) = delete;
  ParseMark &operator=(const ParseMark &) = delete;

private:
  std::set<std::string> &marks;
  const std::string &name;
};

std::string file_name_of(const std::string &module_name) {
  return module_name + ".glsl";
}

}  // namespace

ModuleCache::ModuleCache(DataFile::Collection *resources) : resources(resources) {}

ModuleCache::ModuleCache(const ModuleCache &other)
    : resources(other.resources), next_source_index(other.next_source_index) {
  copy_modules(other);
}

ModuleCache &ModuleCache::operator=(const ModuleCache &other) {
  if (this != &other) {
    modules.clear();
    replaced.clear();
    resources = other.resources;
    next_source_index = other.next_source_index;
    copy_modules(other);
  }
  return *this;
}

ModuleCache::~ModuleCache() = default;

void ModuleCache::copy_modules(const ModuleCache &other) {
  // A module copy clones every stage's tree.
  for (const auto &[name, module] : other.modules)
    modules[name] = std::make_unique<Module>(*module);
}

Module &ModuleCache::add_module(const std::string &text, const std::string &name) {
  return parse_and_file(text, name);
}

Module &ModuleCache::add_module(IO::Base &input, const std::string &name) {
  return parse_and_file(input, name);
}

template <typename Input>
Module &ModuleCache::parse_and_file(Input &input, const std::string &name) {
  auto module = std::make_unique<Module>();
  Parser parser(this);
  int index = next_source_index++;
  {
    ParseMark mark(being_parsed, name);
    parser.parse(*module, input, name, index);
  }
  std::unique_ptr<Module> &slot = modules[name];
  if (slot)
    replaced.push_back(std::move(slot));
  slot = std::move(module);
  return *slot;
}

Module &ModuleCache::get_module(const std::string &name) {
  const std::string file_name = file_name_of(name);
  auto found = modules.find(file_name);
  if (found != modules.end())
    return *found->second;
  std::unique_ptr<IO::Base> stream(resources ? resources->open_raw(file_name)
                                             : Resources::get_builtins().open(file_name));
  if (!stream)
    throw std::runtime_error(format("module %s not found", name));
  return add_module(*stream, file_name);
}

bool ModuleCache::is_being_parsed(const std::string &name) const {
  return being_parsed.count(file_name_of(name)) != 0;
}

Module *get_builtins_module() {
  static RefPtr<Module> builtins;
  static bool tried = false;
  if (tried)
    return builtins.get();
  tried = true;

  std::unique_ptr<IO::Base> stream(Resources::get_builtins().open("_builtin.glsl"));
  if (!stream)
    return nullptr;
  // Published before the parse, whose look-up of the built-in types then finds the
  // scalar types below.
  builtins.reset(new Module);
  static const struct {
    const char *name;
    BasicTypeDeclaration::Kind kind;
    unsigned size;
    bool sign;
  } scalars[] = {
      {"void", BasicTypeDeclaration::VOID, 0, true},   {"bool", BasicTypeDeclaration::BOOL, 1, true},
      {"int", BasicTypeDeclaration::INT, 32, true},    {"uint", BasicTypeDeclaration::INT, 32, false},
      {"float", BasicTypeDeclaration::FLOAT, 32, true},
  };
  Stage &shared = builtins->shared;
  for (const auto &scalar : scalars) {
    RefPtr<BasicTypeDeclaration> type(new BasicTypeDeclaration);
    type->source = -1;
    type->name = scalar.name;
    type->kind = scalar.kind;
    type->size = scalar.size;
    type->sign = scalar.sign;
    shared.content.body.push_back(type);
    shared.types[type->name] = type.get();
  }
  try {
    Parser(nullptr).parse(*builtins, *stream, "<builtin>", -1);
  } catch (...) {
    builtins.reset();
    throw;
  }
  return builtins.get();
}

Stage *get_builtins(Stage::Type type) {
  Module *builtins = get_builtins_module();
  if (!builtins)
    return nullptr;
  if (type == Stage::SHARED)
    return &builtins->shared;
  for (Stage &stage : builtins->stages)
    if (stage.type == type)
      return &stage;
  return nullptr;
}

}  // namespace Qel::GL::SL
