/*
 * Removes a given set of nodes from a stage in one walk of its syntax tree. apply lends the stage
 * and the set to the walk. Each visit does two things: it unregisters a listed declaration from
 * the stage's name maps and from its block's variables, and it unlinks partners that still point
 * at it. Block then drops the listed statements it has just visited. A kept variable or loop loses
 * only a listed initialiser or init statement.
 */
#include "gl/glsl/node_remover.h"

#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Erases the entry only while it still points at this node, so an entry that now names another
// node of the same name is left alone. A missing key is ignored.
template <typename Map, typename Node>
void erase_if_refers(Map &map, const std::string &key, const Node *node) {
  auto found = map.find(key);
  if (found != map.end() && found->second == node)
    map.erase(found);
}

}  // namespace

// The set is borrowed, so it must outlive the walk. An empty set leaves the stage untouched and is
// not walked at all.
void NodeRemover::apply(Stage &s, const std::set<Node *> &nodes) {
  if (nodes.empty())
    return;
  stage = &s;
  to_remove = &nodes;
  s.content.visit(*this);
}

bool NodeRemover::is_listed(const Node *node) const {
  // The set holds non-const pointers, so the lookup key is cast; nothing is changed through it.
  return to_remove->count(const_cast<Node *>(node)) != 0;
}

// Expressions hold no statements or declarations; an initialiser is checked by its variable.
void NodeRemover::visit(RefPtr<Expression> &) {}

void NodeRemover::visit(Block &block) {
  // Makes this block the current one for the statements inside, so a removed variable leaves the
  // variables of the block that declared it. The enclosing block comes back when the scope ends.
  BlockScope scope(current_block, &block);
  for (auto i = block.body.begin(); i != block.body.end();) {
    // Declarations inside a statement unregister themselves before it goes.
    (*i)->visit(*this);
    if (is_listed(i->get()))
      i = block.body.erase(i);
    else
      ++i;
  }
}

void NodeRemover::remove_type(TypeDeclaration &type) {
  erase_if_refers(stage->types, type.name, &type);
}

void NodeRemover::visit(BasicTypeDeclaration &type) {
  if (is_listed(&type))
    remove_type(type);
}

void NodeRemover::visit(ImageTypeDeclaration &type) {
  if (is_listed(&type))
    remove_type(type);
}

void NodeRemover::remove_interface_block(VariableDeclaration &instance, StructDeclaration &block) {
  // Both keys are tried: the interface and block name joined by a blank, which is how the parser
  // names an instance without a name of its own, and the instance's own name.
  erase_if_refers(stage->interface_blocks, format("%s %s", instance.interface, block.block_name),
                  &instance);
  erase_if_refers(stage->interface_blocks, instance.name, &instance);
  instance.block_declaration = nullptr;
  block.block_declaration = nullptr;
}

void NodeRemover::visit(StructDeclaration &strct) {
  if (!is_listed(&strct))
    return;
  remove_type(strct);
  if (strct.block_declaration)
    remove_interface_block(*strct.block_declaration, strct);
}

void NodeRemover::visit(VariableDeclaration &variable) {
  if (!is_listed(&variable)) {
    // A kept variable whose initialiser is listed keeps its declaration but loses its initial
    // value.
    if (variable.init_expression && is_listed(variable.init_expression.get()))
      variable.init_expression.reset();
    return;
  }
  erase_if_refers(current_block->variables, variable.name, &variable);
  if (variable.block_declaration)
    remove_interface_block(variable, *variable.block_declaration);
  stage->locations.erase(variable.name);
  // Links go both ways; clearing both keeps the surviving partner from pointing at a removed node.
  if (variable.linked_declaration) {
    variable.linked_declaration->linked_declaration = nullptr;
    variable.linked_declaration = nullptr;
  }
}

void NodeRemover::visit(FunctionDeclaration &function) {
  if (is_listed(&function)) {
    // Functions are filed under the plain name and, when a signature is known, under name plus
    // signature. Each key is erased only if it still holds this declaration.
    erase_if_refers(stage->functions, function.name, &function);
    if (!function.signature.empty())
      erase_if_refers(stage->functions, function.name + function.signature, &function);
  }
  // The body is walked whether or not the function goes, so listed statements in kept functions
  // still leave their blocks.
  TraversingVisitor::visit(function);
}

void NodeRemover::visit(Iteration &iteration) {
  // A listed init statement is dropped from the loop itself, before the traversal reaches it.
  if (iteration.init_statement && is_listed(iteration.init_statement.get()))
    iteration.init_statement.reset();
  TraversingVisitor::visit(iteration);
}

}  // namespace Qel::GL::SL
