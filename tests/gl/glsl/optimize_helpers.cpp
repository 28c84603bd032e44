/*
 * Implements ResolvedStage. The constructor prepares the source as a stage and resolves it at
 * once. dump and function_dump print a chosen list of statements through DumpTree by placing them
 * in a temporary stage of the same type and cutting the text at its root block.
 */
#include "optimize_helpers.h"

#include <list>

#include "gl/glsl/dump_tree.h"
#include "gl/glsl/resolve.h"

using namespace Qel::GL::SL;

namespace QelTest {

namespace {

// The dump of the statements as a stage of their own, from its root block's line on.
std::string dump_statements(Stage::Type type, const std::list<Qel::RefPtr<Statement>> &statements) {
  // The statements go into a stage of their own so that DumpTree can print them. The text is then
  // cut at the first "Block", which drops the stage header lines above the root block.
  Stage view(type);
  view.content.body = statements;
  std::string text = DumpTree(false).apply(view);
  return text.substr(text.find("Block"));
}

}  // namespace

ResolvedStage::ResolvedStage(const std::string &source, Stage::Type type) : prepared(source, type) {
  resolve();
}

void ResolvedStage::resolve() {
  Qel::GL::SL::resolve(stage(), RESOLVE_ALL);
}

std::string ResolvedStage::dump() {
  std::list<Qel::RefPtr<Statement>> own;
  for (const Qel::RefPtr<Statement> &statement : stage().content.body)
    if (statement->source >= 0)
      own.push_back(statement);
  return dump_statements(stage().type, own);
}

std::string ResolvedStage::function_dump(const std::string &name) {
  // The body is searched from the end, so the last function of the name wins when there are
  // several, such as a prototype and a definition.
  for (auto i = stage().content.body.rbegin(); i != stage().content.body.rend(); ++i)
    if (auto *function = dynamic_cast<FunctionDeclaration *>(i->get()); function && function->name == name)
      return dump_statements(stage().type, function->body.body);
  return "none";
}

}  // namespace QelTest
