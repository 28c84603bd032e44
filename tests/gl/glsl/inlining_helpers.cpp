#include "inlining_helpers.h"

#include <regex>
#include <sstream>

#include "gl/glsl/dump_tree.h"
#include "gl/glsl/resolve.h"
#include "resolve_helpers.h"

using namespace Qel::GL::SL;

namespace QelTest {

namespace {

std::string last_function_dump(Stage &stage) {
  Stage view(stage.type);
  for (auto i = stage.content.body.rbegin(); i != stage.content.body.rend(); ++i)
    if (dynamic_cast<FunctionDeclaration *>(i->get())) {
      view.content.body.push_back(*i);
      break;
    }
  std::istringstream lines(DumpTree(false).apply(view));
  std::string text;
  std::string line;
  // The stage, its version and its root block take the first three lines.
  for (int skipped = 0; skipped < 3 && std::getline(lines, line); ++skipped) {
  }
  const std::regex position("<[^>]*> ");
  // The function is the root block's only child: its line begins with two blanks and
  // the corner, the lines below it with four blanks.
  for (std::size_t indent = 8; std::getline(lines, line); indent = 4)
    text += std::regex_replace(line.substr(indent), position, "") + "\n";
  return text;
}

}  // namespace

PassRun run_pass(const std::string &source, const std::function<bool(Stage &)> &pass, int runs) {
  PreparedStage prepared("#pragma QEL stage(fragment)\n" + source, Stage::FRAGMENT);
  resolve(prepared.stage(), RESOLVE_ALL);
  PassRun run;
  for (int i = 0; i < runs; ++i)
    if (pass(prepared.stage())) {
      ++run.changes;
      resolve(prepared.stage(), RESOLVE_ALL);
    }
  run.dump = last_function_dump(prepared.stage());
  return run;
}

}  // namespace QelTest
