#ifndef QEL_GL_GLSL_BUILTIN_PARSES_H
#define QEL_GL_GLSL_BUILTIN_PARSES_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl/glsl/module.h"

namespace Qel::GL::SL {

// The parses of built-in modules, kept for the process. The same texts parsed where the
// same modules were parsed before them, from the same first source index, parse to the
// same trees; a compilation takes copies instead of parsing again. Safe to use from
// several threads.
class BuiltinParses {
public:
  // A module as parsed from its text under its file name.
  struct Parsed {
    std::string name;
    std::string text;
    std::unique_ptr<Module> module;
  };

  // What a parse made: the module and the modules it imported that were parsed for it,
  // in the order their parses started, and the next free source index after them.
  struct Parse {
    std::vector<Parsed> modules;
    int next_source_index = 0;
  };

  // Copies of the parse kept under the key; false when there is none.
  static bool find(const std::string &key, Parse &copies);
  // A fresh parse of a module, which stays the caller's.
  struct Fresh {
    std::string name;
    std::string text;
    const Module *module;
  };

  // Keeps copies of the modules of a parse under the key, replacing what was kept there;
  // a parse whose modules do not copy whole is not kept.
  static void keep(const std::string &key, const std::vector<Fresh> &modules, int next_source_index);
};

// A copy of a parsed module with its own trees and name maps that refer to its own
// declarations; null when the module holds maps the copy cannot rebuild.
std::unique_ptr<Module> copy_parsed_module(const Module &module);

}  // namespace Qel::GL::SL

#endif
