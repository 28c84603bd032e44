/*
 * Implements the dump helpers that parser tests compare against. parse_dump builds a fresh
 * ModuleCache, adds the source as a module and prints every stage through module_dump. dump_below
 * then cuts one subtree out of such text by following the indentation columns that DumpTree draws.
 */
#include "parse_dump_helpers.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "gl/glsl/dump_tree.h"
#include "gl/glsl/module_cache.h"

namespace QelTest {

using namespace Qel::GL::SL;

std::string module_dump(const Module &module) {
  std::string text = DumpTree(false).apply(module.shared);
  for (const Stage &stage : module.stages)
    text += DumpTree(false).apply(stage);
  return text;
}

std::string parse_dump(const std::string &source, const std::string &name) {
  try {
    ModuleCache cache;
    // A fresh cache per call keeps parses independent. Any std::exception becomes text, so tests
    // can compare errors and trees as strings in the same way.
    return module_dump(cache.add_module(source, name));
  } catch (const std::exception &error) {
    return std::string("error: ") + error.what();
  }
}

std::string dump_below(const std::string &dump, const std::string &parent) {
  std::istringstream lines(dump);
  std::string line, prefix;
  bool found = false;
  while (!found && std::getline(lines, line)) {
    // This is an "ends with" test: only a line whose tail equals parent matches.
    found = line.size() >= parent.size() && line.compare(line.size() - parent.size(), parent.size(), parent) == 0;
    if (found)
      prefix = line.substr(0, std::min(line.find("\u251C"), line.find("\u2514")));
  }
  if (!found)
    return dump;
  // A child line repeats the parent's prefix, then a bar or blanks where its connector was.
  std::string below;
  while (std::getline(lines, line) && line.compare(0, prefix.size(), prefix) == 0) {
    std::string rest = line.substr(prefix.size());
    // Each child level adds two columns: either two spaces, or a bar and a space. The bar is three
    // bytes in UTF-8, so 4 bytes are skipped for it. The first line with neither pattern ends the
    // subtree.
    std::size_t taken = rest.compare(0, 2, "  ") == 0 ? 2 : rest.compare(0, 4, "\u2502 ") == 0 ? 4 : 0;
    if (!taken)
      break;
    below += rest.substr(taken) + "\n";
  }
  return below;
}

}  // namespace QelTest
