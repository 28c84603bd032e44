#ifndef QEL_GL_GLSL_MODULE_CACHE_H
#define QEL_GL_GLSL_MODULE_CACHE_H

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gl/glsl/module.h"

namespace Qel::IO {
class Base;
}

namespace Qel::DataFile {
class Collection;
}

namespace Qel::GL::SL {

// The modules of one compilation: the main source and every module it imports, each
// parsed once and numbered by the order their parses start (the first module gets source
// index 1). Imported modules come from a collection, or without one from the renderer's
// built-in texts, whose parses the process keeps (see builtin_parses.h). The cache owns
// its modules.
class ModuleCache {
public:
  explicit ModuleCache(DataFile::Collection *resources = nullptr);
  // Deep copies of every module of the other cache.
  ModuleCache(const ModuleCache &other);
  ModuleCache &operator=(const ModuleCache &other);
  ~ModuleCache();

  // Parses a module and files it under the name, replacing (but keeping alive) a module
  // already filed under it. A failed parse files nothing; its source index stays used.
  Module &add_module(const std::string &text, const std::string &name);
  Module &add_module(IO::Base &input, const std::string &name);
  // The module imported as name, that is the file name.glsl: from the cache, or loaded
  // now. std::runtime_error "module <name> not found" when no source has it.
  Module &get_module(const std::string &name);
  // Whether the module imported as name is being parsed, so importing it closes a cycle.
  bool is_being_parsed(const std::string &name) const;

private:
  template <typename Input>
  Module &parse_and_file(Input &input, const std::string &name);
  // Files the module under the name, keeping alive one it replaces.
  Module &file(const std::string &name, std::unique_ptr<Module> module);
  Module &load_module(const std::string &name);
  std::string get_parse_key(const std::string &file_name) const;
  void copy_modules(const ModuleCache &other);

  DataFile::Collection *resources;
  std::map<std::string, std::unique_ptr<Module>> modules;
  // Modules replaced in the map, which their importers may still refer to.
  std::vector<std::unique_ptr<Module>> replaced;
  std::set<std::string> being_parsed;
  // The file names of the modules in the order their parses started.
  std::vector<std::string> parse_order;
  int next_source_index = 1;
};

// The process's built-in module, parsed on first use from the built-in text
// "_builtin.glsl" with the scalar types void, bool, int, uint and float added by hand;
// null when there is no such text or its parse failed (the first caller gets the error).
Module *get_builtins_module();
// The built-in module's shared stage, or its first stage of the type; null when none.
Stage *get_builtins(Stage::Type type);

}  // namespace Qel::GL::SL

#endif
