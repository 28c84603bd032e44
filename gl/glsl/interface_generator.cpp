/*
 * Visits a stage's statements in order, using the previous stage's variables and interface blocks
 * as the source of implicit inputs. New globals go into the top-level block before the top-level
 * statement being visited, and new assignments before the statement being visited in the current
 * block. The loop does not revisit what it inserts, so insert_assignment visits its own statement.
 * Declarations to delete are collected and removed by NodeRemover after the walk, so no iterator
 * the walk holds is invalidated.
 */
#include "gl/glsl/interface_generator.h"

#include "gl/glsl/node_remover.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/type_queries.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

const char *output_prefix(Stage::Type type) {
  switch (type) {
  case Stage::VERTEX:
    return "_vs_out_";
  case Stage::GEOMETRY:
    return "_gs_out_";
  default:
    // Other stages have no prefix, so their outputs keep their names and the next stage strips
    // nothing.
    return "";
  }
}

bool is_integer_typed(const VariableDeclaration &variable) {
  auto basic = exact_cast<const BasicTypeDeclaration>(variable.type_declaration);
  if (!basic)
    return false;
  // A basic type counts when the element type get_element_type finds is INT; any non-basic type
  // does not.
  const BasicTypeDeclaration *element = get_element_type(*basic);
  return element && element->kind == BasicTypeDeclaration::INT;
}

bool generated_as_array(Stage::Type type, const VariableDeclaration &source, const std::string &iface) {
  // source is the previous stage's output when an input is generated, and an input or
  // function-local output when an output is. Tessellation control inputs are always arrays;
  // tessellation evaluation makes arrays only of inputs from array outputs; geometry inputs are
  // always arrays, while its outputs copied from inputs never are. Example: a geometry passthrough
  // of input "_vs_out_uv" yields a non-array "_gs_out_uv".
  switch (type) {
  case Stage::TESS_CONTROL:
    return source.array || source.interface != "in";
  case Stage::TESS_EVAL:
    return source.array && iface == "in";
  case Stage::GEOMETRY:
    return (source.array && source.interface != "in") || iface == "in";
  default:
    return source.array;
  }
}

RefPtr<Expression> subscript_of(RefPtr<Expression> array, const RefPtr<Expression> &index) {
  RefPtr<BinaryExpression> subscript(new BinaryExpression);
  subscript->oper = &Operator::get_operator("[", Operator::BINARY);
  subscript->left = array;
  subscript->right = index;
  return subscript;
}

RefPtr<Expression> reference_to(const std::string &name) {
  RefPtr<VariableReference> reference(new VariableReference);
  reference->name = name;
  return reference;
}

RefPtr<Expression> member_of(RefPtr<Expression> left, const std::string &member) {
  RefPtr<MemberAccess> access(new MemberAccess);
  access->oper = &Operator::get_operator(".", Operator::POSTFIX);
  access->left = left;
  access->member = member;
  return access;
}

// Links an input and the output that feeds it, both ways. An earlier partner of either
// side lets go first: a link its partner does not return would outlive the partner's
// declaration, whose destructor only clears the link that points back at it.
void link_declarations(VariableDeclaration &input, VariableDeclaration &output) {
  for (VariableDeclaration *side : {&input, &output})
    if (VariableDeclaration *old = side->linked_declaration; old && old->linked_declaration == side)
      old->linked_declaration = nullptr;
  input.linked_declaration = &output;
  output.linked_declaration = &input;
}

}  // namespace

bool InterfaceGenerator::apply(Stage &s) {
  stage = &s;
  iface_target_block = &s.content;
  // Example: a fragment stage after a vertex stage gets in_prefix "_vs_out_" and out_prefix ""; a
  // first stage strips nothing.
  in_prefix = s.previous ? output_prefix(s.previous->type) : "";
  out_prefix = output_prefix(s.type);
  s.content.visit(*this);
  NodeRemover().apply(s, nodes_to_remove);
  return changed || !nodes_to_remove.empty();
}

void InterfaceGenerator::visit(Block &block) {
  BlockScope scope(current_block, &block);
  // Saved and restored so that after a nested block returns, assignments again go before the
  // enclosing statement.
  Position saved_assignment_point = assignment_insert_point;
  for (Position i = block.body.begin(); i != block.body.end(); ++i) {
    assignment_insert_point = i;
    // Only top-level statements move this point, so a global generated inside a function lands
    // just before that function.
    if (&block == iface_target_block)
      iface_insert_point = i;
    (*i)->visit(*this);
  }
  assignment_insert_point = saved_assignment_point;
}

void InterfaceGenerator::visit(FunctionDeclaration &function) {
  bool saved = function_scope;
  function_scope = true;
  // Only the body is visited, so "out" parameters are never taken for function-scope outputs.
  function.body.visit(*this);
  function_scope = saved;
}

std::string InterfaceGenerator::change_prefix(const std::string &name) const {
  // Example with in_prefix "_vs_out_" and out_prefix "_gs_out_": "_vs_out_color" becomes
  // "_gs_out_color" and "normal" becomes "_gs_out_normal".
  bool prefixed = !in_prefix.empty() && name.compare(0, in_prefix.size(), in_prefix) == 0;
  return out_prefix + (prefixed ? name.substr(in_prefix.size()) : name);
}

VariableDeclaration *InterfaceGenerator::generate_interface(VariableDeclaration &source, const std::string &iface,
                                                            const std::string &name) {
  if (stage->content.variables.count(name))
    return nullptr;
  if (stage->type == Stage::GEOMETRY && source.interface == "out" && source.array)
    return nullptr;

  RefPtr<VariableDeclaration> declaration(new VariableDeclaration);
  declaration->sampling = source.sampling;
  if (stage->type == Stage::FRAGMENT && iface == "in" && is_integer_typed(source)) {
    declaration->interpolation = "flat";
    // GLSL before 4.40 refuses a link whose two sides differ in interpolation.
    if (source.interpolation.empty())
      source.interpolation = "flat";
  }
  declaration->interface = iface;
  declaration->type = source.type;
  declaration->name = name;
  declaration->array = generated_as_array(stage->type, source, iface);
  if (declaration->array)
    declaration->array_size = source.array_size;
  // Only an input copies the layout and is linked; a generated output keeps no link to its source.
  if (iface == "in") {
    declaration->layout = source.layout;
    link_declarations(*declaration, source);
  }

  // The instance gets its own copy of the block type, named like "_in_Data" for block Data and
  // inserted before it; an anonymous instance is named "in Data", the space marking it anonymous.
  if (source.block_declaration) {
    RefPtr<StructDeclaration> block(source.block_declaration->clone());
    block->name = format("_%s_%s", iface, block->block_name);
    iface_target_block->body.insert(iface_insert_point, block);
    declaration->type = block->name;
    if (name.empty())
      declaration->name = format("%s %s", iface, block->block_name);
  }

  iface_target_block->body.insert(iface_insert_point, declaration);
  iface_target_block->variables[name] = declaration.get();
  changed = true;
  if (iface == "in")
    declared_inputs.push_back(declaration.get());
  return declaration.get();
}

ExpressionStatement &InterfaceGenerator::insert_assignment(const std::string &target, RefPtr<Expression> value) {
  // Splits at dots: "out gl_PerVertex.gl_Position" becomes a reference to "out gl_PerVertex" with
  // member gl_Position; for "a.b.c" the member b is read as length next - dot - 1 = 1.
  std::string::size_type dot = target.find('.');
  RefPtr<Expression> left = reference_to(target.substr(0, dot));
  while (dot != std::string::npos) {
    std::string::size_type next = target.find('.', dot + 1);
    left = member_of(left, target.substr(dot + 1, next == std::string::npos ? next : next - dot - 1));
    dot = next;
  }

  RefPtr<Assignment> assignment(new Assignment);
  assignment->oper = &Operator::get_operator("=", Operator::BINARY);
  assignment->left = left;
  assignment->right = value;

  RefPtr<ExpressionStatement> statement(new ExpressionStatement);
  statement->expression = assignment;
  current_block->body.insert(assignment_insert_point, statement);
  changed = true;
  // Visited here so that names its value reads get their inputs generated.
  statement->visit(*this);
  return *statement;
}

void InterfaceGenerator::visit(VariableReference &reference) {
  Stage *previous = stage->previous;
  if (reference.declaration || !previous || stage->content.variables.count(reference.name))
    return;

  NameMap<VariableDeclaration *> &outputs = previous->content.variables;
  auto found = outputs.find(reference.name);
  if (found == outputs.end() || found->second->interface != "out")
    found = outputs.find(in_prefix + reference.name);
  if (found != outputs.end() && found->second->interface == "out") {
    VariableDeclaration &output = *found->second;
    if (stage->type == Stage::GEOMETRY && output.array) {
      Diagnostic diagnostic(Diagnostic::WARN, reference.source, reference.line,
                            format("Can't access '%s' through automatic interface because it's an array",
                                   reference.name));
      stage->diagnostics.push_back(diagnostic);
      return;
    }
    generate_interface(output, "in", output.name);
    changed = changed || reference.name != output.name;
    reference.name = output.name;
    return;
  }

  // Otherwise a member of an anonymous output block of the previous stage brings in a matching
  // anonymous input block, and the reference keeps its name.
  for (auto &[key, instance] : previous->interface_blocks)
    if (instance->name.find(' ') != std::string::npos && instance->block_declaration &&
        instance->block_declaration->members.variables.count(reference.name)) {
      generate_interface(*instance, "in", std::string());
      return;
    }
}

void InterfaceGenerator::visit(VariableDeclaration &variable) {
  if (variable.interface == "out" && function_scope) {
    // A null result, when the name is taken at the top or a geometry stage declares an array,
    // keeps the local in place.
    if (VariableDeclaration *global = generate_interface(variable, "out", variable.name)) {
      global->source = variable.source;
      global->line = variable.line;
      nodes_to_remove.insert(&variable);
      if (variable.init_expression) {
        ExpressionStatement &assignment =
            insert_assignment(variable.name, RefPtr<Expression>(variable.init_expression->clone()));
        assignment.source = variable.source;
        assignment.line = variable.line;
      }
      return;
    }
  } else if (variable.interface == "in" && current_block == &stage->content) {
    if (variable.name.compare(0, 3, "gl_") != 0)
      declared_inputs.push_back(&variable);
    if (!variable.linked_declaration && stage->previous) {
      VariableDeclaration *partner = nullptr;
      if (variable.block_declaration) {
        // A block input is matched by the previous stage's "out" key for the same block name, any
        // other input by its name.
        auto found = stage->previous->interface_blocks.find("out " + variable.block_declaration->block_name);
        if (found != stage->previous->interface_blocks.end())
          partner = found->second;
      } else {
        auto found = stage->previous->content.variables.find(variable.name);
        if (found != stage->previous->content.variables.end())
          partner = found->second;
      }
      if (partner && partner->interface == "out") {
        link_declarations(variable, *partner);
        changed = true;
        if (variable.interpolation == "flat" && partner->interpolation.empty())
          partner->interpolation = "flat";
      }
    }
  }
  TraversingVisitor::visit(variable);
}

void InterfaceGenerator::visit(Passthrough &passthrough) {
  // Starts from the inputs seen before this statement; unlinked previous outputs get an input now,
  // and each output stands in for its input since both share one name.
  std::vector<VariableDeclaration *> inputs = declared_inputs;
  if (Stage *previous = stage->previous)
    for (auto &[name, output] : previous->content.variables)
      if (output->interface == "out" && !output->linked_declaration &&
          generate_interface(*output, "in", output->name))
        inputs.push_back(output);

  // The parser gives a geometry stage's passthrough its subscript.
  if (stage->type == Stage::GEOMETRY) {
    // gl_Position is copied from the vertex the subscript selects.
    RefPtr<Expression> vertex = subscript_of(reference_to("gl_in"), passthrough.subscript);
    insert_assignment("out gl_PerVertex.gl_Position", member_of(vertex, "gl_Position"));
  }

  for (VariableDeclaration *input : inputs) {
    std::string output = change_prefix(input->name);
    // A null result, when the output name exists already, leaves that declaration in use; the
    // assignment is made either way.
    generate_interface(*input, "out", output);
    RefPtr<Expression> value = reference_to(input->name);
    if (passthrough.subscript)
      value = subscript_of(value, passthrough.subscript);
    // Example: in a vertex stage an input "position" gives "_vs_out_position = position;".
    insert_assignment(output, value);
  }
  nodes_to_remove.insert(&passthrough);
}

}  // namespace Qel::GL::SL
