/*
 * Keeps one table of names per block, keyed by current_block, so a name is checked only against
 * what the same block already holds and an inner block may reuse an outer name. Types, named
 * structs, variables and functions pass through check_definition, which reports a second entry and
 * keeps the first. Interface blocks are also keyed by interface plus block name, and functions by
 * name plus signature.
 */
#include "gl/glsl/identifier_validator.h"

#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

bool is_block_instance(const Statement *statement) {
  auto variable = exact_cast<const VariableDeclaration>(statement);
  return variable && variable->block_declaration;
}

}  // namespace

// Looks only in the current block's table; operator[] creates an empty table for a block seen for
// the first time.
Statement *IdentifierValidator::find_definition(const std::string &name) {
  std::map<std::string, Statement *> &names = declared[current_block];
  auto found = names.find(name);
  return found != names.end() ? found->second : nullptr;
}

void IdentifierValidator::record_definition(const std::string &name, Statement &node) {
  // emplace keeps an existing entry, so later errors keep pointing at the first definition.
  declared[current_block].emplace(name, &node);
}

void IdentifierValidator::check_definition(const std::string &name, Statement &node) {
  if (Statement *previous = find_definition(name))
    multiple_definition(format("'%s'", name), node, *previous);
  else
    record_definition(name, node);
}

void IdentifierValidator::multiple_definition(const std::string &what, Node &node, Node &previous) {
  error(node, format("Multiple definition of %s", what));
  add_info(previous, "Previous definition is here");
}

void IdentifierValidator::visit(TypeDeclaration &type) {
  if (type.source != -2)
    check_definition(type.name, type);
}

void IdentifierValidator::visit(BasicTypeDeclaration &type) {
  visit(static_cast<TypeDeclaration &>(type));
}

void IdentifierValidator::visit(ImageTypeDeclaration &type) {
  visit(static_cast<TypeDeclaration &>(type));
}

void IdentifierValidator::visit(StructDeclaration &strct) {
  // The struct type behind an interface block is skipped here; its block name is checked through
  // the variable that instances the block.
  if (strct.block_name.empty())
    check_definition(strct.name, strct);
  TraversingVisitor::visit(strct);
}

void IdentifierValidator::visit(VariableDeclaration &variable) {
  if (StructDeclaration *block = variable.block_declaration) {
    std::string key = format("%s %s", variable.interface, block->block_name);
    auto [recorded, added] = interface_blocks.emplace(key, &variable);
    if (!added)
      multiple_definition(format("interface block '%s'", key), variable, *recorded->second);

    // One block name may serve several block instances, such as an "in Data" and an "out Data"
    // block, but not a block and any other kind of name.
    Statement *previous = find_definition(block->block_name);
    if (!previous)
      record_definition(block->block_name, variable);
    else if (!is_block_instance(previous))
      multiple_definition(format("'%s'", block->block_name), variable, *previous);
  }

  // A space in the name marks an anonymous instance such as "uniform Lights", whose members are
  // read unqualified, so each member name is checked in the current block instead.
  if (variable.block_declaration && variable.name.find(' ') != std::string::npos) {
    for (auto &[name, member] : variable.block_declaration->members.variables)
      check_definition(name, *member);
  } else {
    check_definition(variable.name, variable);
  }
  TraversingVisitor::visit(variable);
}

void IdentifierValidator::visit(FunctionDeclaration &function) {
  std::string key = function.name + function.signature;
  auto [recorded, added] = overloads.emplace(key, &function);
  if (!added) {
    FunctionDeclaration &previous = *recorded->second;
    TypeDeclaration *returned = function.return_type_declaration;
    // A declaration without a return type is not compared; only a differing non-null one is an
    // error.
    if (returned && returned != previous.return_type_declaration) {
      error(function, format("Conflicting return type '%s' for function '%s'", returned->name, function.name));
      if (previous.return_type_declaration)
        add_info(previous, format("Previously declared as returning '%s'", previous.return_type_declaration->name));
    }
  }

  Statement *named = find_definition(function.name);
  if (!named)
    record_definition(function.name, function);
  else if (!exact_cast<FunctionDeclaration>(named))
    multiple_definition(format("'%s'", function.name), function, *named);

  // Only a definition enters name plus signature, so prototypes may repeat while a second body of
  // one signature is reported.
  if (function.definition == &function)
    check_definition(key, function);
  TraversingVisitor::visit(function);
}

}  // namespace Qel::GL::SL
