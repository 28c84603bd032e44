/*
 * Turns the findings of the validator walks into entries of the current stage's diagnostics, each
 * tagged with the place that provoked it. apply must run first so that stage is set. diagnose
 * remembers its provoker, so a following add_info attaches an INFO to that same provoking place.
 */
#include "gl/glsl/validator.h"

#include <stdexcept>

namespace Qel::GL::SL {

void Validator::apply(Stage &s) {
  stage = &s;
  s.content.visit(*this);
}

void Validator::diagnose(Node &node, Node &provoker, Diagnostic::Severity severity, const std::string &message) {
  Diagnostic diagnostic(severity, node.source, node.line, message);
  diagnostic.provoking_source = provoker.source;
  diagnostic.provoking_line = provoker.line;
  stage->diagnostics.push_back(diagnostic);
  last_provoker = &provoker;
}

void Validator::error(Node &node, const std::string &message) {
  diagnose(node, node, Diagnostic::ERR, message);
}

void Validator::add_info(Node &node, const std::string &message) {
  if (!last_provoker)
    throw std::logic_error("Tried to add info without a previous provoker");
  Diagnostic diagnostic(Diagnostic::INFO, node.source, node.line, message);
  diagnostic.provoking_source = last_provoker->source;
  diagnostic.provoking_line = last_provoker->line;
  stage->diagnostics.push_back(diagnostic);
}

}  // namespace Qel::GL::SL
