#include "inlining_helpers.h"

#include <sstream>

#include "gl/glsl/dump_tree.h"
#include "optimize_helpers.h"
#include "tests/support/text_pattern.h"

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
  const QelTest::TextPattern position("<[^>]*> ");
  // The function is the root block's only child: its line begins with two blanks and
  // the corner, the lines below it with four blanks.
  for (std::size_t indent = 8; std::getline(lines, line); indent = 4)
    text += position.replace_all(line.substr(indent), "") + "\n";
  return text;
}

}  // namespace

PassRun run_pass(const std::string &source, const std::function<bool(Stage &)> &pass, int runs) {
  ResolvedStage resolved("#pragma QEL stage(fragment)\n" + source, Stage::FRAGMENT);
  PassRun run;
  for (int i = 0; i < runs; ++i)
    if (pass(resolved.stage())) {
      ++run.changes;
      resolved.resolve();
    }
  run.dump = last_function_dump(resolved.stage());
  return run;
}

}  // namespace QelTest
