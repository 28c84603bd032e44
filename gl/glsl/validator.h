#ifndef QEL_GL_GLSL_VALIDATOR_H
#define QEL_GL_GLSL_VALIDATOR_H

#include <string>

#include "gl/glsl/module.h"
#include "gl/glsl/traversing_visitor.h"

namespace Qel::GL::SL {

// The base of the validators: read-only walks over one stage that append what they find
// to the stage's diagnostics and never change the tree. An INFO always follows the error
// or warning it explains and carries its provoking place, so sorting keeps them together.
class Validator : public TraversingVisitor {
public:
  using TraversingVisitor::visit;

  // Sets the stage and walks its content.
  void apply(Stage &stage);

  void diagnose(Node &node, Node &provoker, Diagnostic::Severity severity, const std::string &message);
  // An ERR at the node, provoked by the node itself.
  void error(Node &node, const std::string &message);
  // An INFO at the node, provoked by the last error or warning; std::logic_error when
  // there was none.
  void add_info(Node &node, const std::string &message);

protected:
  Stage *stage = nullptr;
  Node *last_provoker = nullptr;
};

}  // namespace Qel::GL::SL

#endif
