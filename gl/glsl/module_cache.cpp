/*
 * Parses modules and keeps them by file name, loading a missing one from a resource collection or
 * from the built-in resources. Each parse takes the next source index and is recorded in
 * parse_order, while being_parsed holds the names under parse. Without a collection, get_module
 * reuses a parse kept in BuiltinParses when the key and every text match, and otherwise keeps what
 * it parsed. A re-added name moves the old module to replaced, so a reference handed out earlier
 * stays usable. get_builtins_module builds the built-in declarations at most once per process.
 */
#include "gl/glsl/module_cache.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/refptr.h"
#include "gl/glsl/builtin_parses.h"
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
  // Stores a reference to name, so the string must outlive the mark.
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

std::optional<std::string> read_builtin_text(const std::string &file_name) {
  std::unique_ptr<IO::Base> stream(Resources::get_builtins().open(file_name));
  if (!stream)
    return std::nullopt;
  std::string text;
  char buffer[4096];
  // Reads in 4096-byte chunks until do_read returns 0.
  while (std::size_t size = stream->do_read(buffer, sizeof(buffer)))
    text.append(buffer, size);
  return text;
}

}  // namespace

ModuleCache::ModuleCache(DataFile::Collection *resources) : resources(resources) {}

// Neither being_parsed nor the replaced modules are copied.
ModuleCache::ModuleCache(const ModuleCache &other)
    : resources(other.resources), parse_order(other.parse_order), next_source_index(other.next_source_index) {
  copy_modules(other);
}

ModuleCache &ModuleCache::operator=(const ModuleCache &other) {
  if (this != &other) {
    // Destroys this cache's modules, including replaced ones, so references into them no longer
    // hold.
    modules.clear();
    replaced.clear();
    resources = other.resources;
    parse_order = other.parse_order;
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
  // The index and the parse_order entry are taken before parsing, so any module loaded during this
  // parse comes after it in parse_order.
  int index = next_source_index++;
  parse_order.push_back(name);
  {
    // The mark ends before filing, and also when the parse throws.
    ParseMark mark(being_parsed, name);
    parser.parse(*module, input, name, index);
  }
  return file(name, std::move(module));
}

Module &ModuleCache::file(const std::string &name, std::unique_ptr<Module> module) {
  std::unique_ptr<Module> &slot = modules[name];
  if (slot)
    replaced.push_back(std::move(slot));
  slot = std::move(module);
  return *slot;
}

Module &ModuleCache::get_module(const std::string &name) {
  // Modules are filed under the file name: "foo" under "foo.glsl".
  const std::string file_name = file_name_of(name);
  auto found = modules.find(file_name);
  if (found != modules.end())
    return *found->second;
  // With a collection, no parse is shared through BuiltinParses.
  if (resources)
    return load_module(name);

  const std::string key = get_parse_key(file_name);
  BuiltinParses::Parse parse;
  // A text replaced since the parse was kept parses anew.
  if (BuiltinParses::find(key, parse) &&
      std::ranges::all_of(parse.modules, [](const BuiltinParses::Parsed &parsed) {
        std::optional<std::string> text = read_builtin_text(parsed.name);
        return text && *text == parsed.text;
      })) {
    // The kept modules are filed in their parse order, and next_source_index jumps to where that
    // parse left it, as if this cache had parsed them itself.
    for (BuiltinParses::Parsed &parsed : parse.modules) {
      parse_order.push_back(parsed.name);
      file(parsed.name, std::move(parsed.module));
    }
    next_source_index = parse.next_source_index;
    return *modules[file_name];
  }
  // Every parse_order entry from here on comes from this load: the module itself and any module it
  // loaded.
  const std::size_t first = parse_order.size();
  Module &module = load_module(name);
  // Copied before anything changes the fresh trees.
  std::vector<BuiltinParses::Fresh> fresh;
  for (std::size_t i = first; i < parse_order.size(); ++i) {
    std::optional<std::string> text = read_builtin_text(parse_order[i]);
    // If any of those modules has no readable built-in text, the parse is not kept.
    if (!text)
      return module;
    fresh.push_back({parse_order[i], *text, modules[parse_order[i]].get()});
  }
  // The key is the state before the load, which is what a later get_module in the same state
  // computes.
  BuiltinParses::keep(key, fresh, next_source_index);
  return module;
}

Module &ModuleCache::load_module(const std::string &name) {
  const std::string file_name = file_name_of(name);
  std::unique_ptr<IO::Base> stream(resources ? resources->open_raw(file_name)
                                             : Resources::get_builtins().open(file_name));
  if (!stream)
    throw std::runtime_error(format("module %s not found", name));
  return add_module(*stream, file_name);
}

// What decides how a module parses: the first source index it gets and the modules parsed
// or being parsed before it, which it does not parse again.
std::string ModuleCache::get_parse_key(const std::string &file_name) const {
  // Example: "a.glsl" at index 2, with "b.glsl" filed and nothing under parse, gives
  // "a.glsl:2,b.glsl;".
  std::string key = file_name + ':' + std::to_string(next_source_index);
  for (const auto &[name, module] : modules)
    key.append(1, ',').append(name);
  key += ';';
  for (const std::string &name : being_parsed)
    key.append(1, ',').append(name);
  return key;
}

bool ModuleCache::is_being_parsed(const std::string &name) const {
  return being_parsed.count(file_name_of(name)) != 0;
}

Module *get_builtins_module() {
  static RefPtr<Module> builtins;
  static bool tried = false;
  if (tried)
    return builtins.get();
  // tried is set before any work, so a missing source is never retried, and a parse that throws
  // leaves builtins null on every later call.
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
    // Source -1 marks these as built-in, the same index the parse below uses.
    type->source = -1;
    type->name = scalar.name;
    type->kind = scalar.kind;
    type->size = scalar.size;
    type->sign = scalar.sign;
    // The tree holds a reference to each type, and the shared type map holds its raw pointer.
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
  // Only the first stage of each type is returned; the result is null when the built-in source
  // defines none.
  for (Stage &stage : builtins->stages)
    if (stage.type == type)
      return &stage;
  return nullptr;
}

}  // namespace Qel::GL::SL
