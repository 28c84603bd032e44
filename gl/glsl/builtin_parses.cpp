/*
 * This file keeps process-wide copies of parsed built-in modules, keyed by a caller's string and
 * guarded by one mutex. find hands out fresh copies on every call, so no caller shares trees with
 * the store or with another caller. keep makes its copies before it takes the lock, while find
 * copies under the lock. copy_parsed_module copies a module, then points each stage's type map and
 * previous link at the copy's own declarations and stages. It refuses modules whose stages hold
 * other maps, because those are not rebuilt.
 */
#include "gl/glsl/builtin_parses.h"

#include <map>
#include <mutex>

namespace Qel::GL::SL {

namespace {

struct Kept {
  std::mutex mutex;
  std::map<std::string, BuiltinParses::Parse> parses;
};

Kept &kept() {
  static Kept instance;
  return instance;
}

bool copy_parse(const BuiltinParses::Parse &from, BuiltinParses::Parse &to) {
  // Clears the target first. A failed copy then leaves only the modules copied so far, and find
  // reports false.
  to.modules.clear();
  to.next_source_index = from.next_source_index;
  for (const BuiltinParses::Parsed &parsed : from.modules) {
    std::unique_ptr<Module> copy = copy_parsed_module(*parsed.module);
    if (!copy)
      return false;
    to.modules.push_back({parsed.name, parsed.text, std::move(copy)});
  }
  return true;
}

// Points the copy's type map at the copied declarations that stand where the original's
// entries stand in the original's tree.
bool relink_types(Stage &copy, const Stage &original) {
  copy.types.clear();
  // Walks both bodies in step, pairing statements by position.
  auto copied = copy.content.body.begin();
  for (const RefPtr<Statement> &statement : original.content.body) {
    if (auto type = dynamic_cast<const TypeDeclaration *>(statement.get())) {
      auto found = original.types.find(type->name);
      if (found != original.types.end() && found->second == type)
        copy.types[type->name] = static_cast<TypeDeclaration *>(copied->get());
    }
    ++copied;
  }
  // A shortfall means some map entry named a declaration outside the top-level body, so the copy
  // is refused.
  return copy.types.size() == original.types.size();
}

// The parser fills no other map.
bool has_no_other_maps(const Stage &stage) {
  return stage.interface_blocks.empty() && stage.functions.empty() && stage.locations.empty() &&
         stage.texture_bindings.empty() && stage.uniform_block_bindings.empty();
}

}  // namespace

bool BuiltinParses::find(const std::string &key, Parse &copies) {
  Kept &store = kept();
  std::lock_guard lock(store.mutex);
  auto found = store.parses.find(key);
  return found != store.parses.end() && copy_parse(found->second, copies);
}

void BuiltinParses::keep(const std::string &key, const std::vector<Fresh> &modules, int next_source_index) {
  Parse copies;
  copies.next_source_index = next_source_index;
  for (const Fresh &fresh : modules) {
    std::unique_ptr<Module> copy = copy_parsed_module(*fresh.module);
    // One failed copy drops the whole parse and leaves whatever was kept under the key untouched.
    if (!copy)
      return;
    copies.modules.push_back({fresh.name, fresh.text, std::move(copy)});
  }
  Kept &store = kept();
  std::lock_guard lock(store.mutex);
  store.parses.insert_or_assign(key, std::move(copies));
}

std::unique_ptr<Module> copy_parsed_module(const Module &module) {
  auto copy = std::make_unique<Module>(module);
  if (!has_no_other_maps(module.shared) || !relink_types(copy->shared, module.shared))
    return nullptr;
  std::map<const Stage *, Stage *> copies_of;
  auto copied = copy->stages.begin();
  for (const Stage &stage : module.stages) {
    if (!has_no_other_maps(stage) || !relink_types(*copied, stage))
      return nullptr;
    copies_of[&stage] = &*copied;
    ++copied;
  }
  // previous is looked up among the original's stages and redirected to the matching copy. at
  // throws if previous points outside this module.
  for (Stage &stage : copy->stages)
    if (stage.previous)
      stage.previous = copies_of.at(stage.previous);
  return copy;
}

}  // namespace Qel::GL::SL
