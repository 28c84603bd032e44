/*
 * Walks a stage's top-level statements in order, keeping an iterator to the one being visited.
 * Under OpenGL ES, each precision statement met records its type, and a declaration of a scalar or
 * image type not yet recorded gets a new statement inserted before it. Under other targets,
 * precision qualifiers are cleared and precision statements are queued, then NodeRemover deletes
 * them after the walk, so the list being iterated is never altered during it.
 */
#include "gl/glsl/precision_converter.h"

#include "gl/glsl/node_remover.h"

namespace Qel::GL::SL {

void PrecisionConverter::apply(Stage &s) {
  stage = &s;
  stage->content.visit(*this);
  NodeRemover().apply(*stage, nodes_to_remove);
}

void PrecisionConverter::visit(Block &block) {
  // Nested blocks are traversed normally, and only the stage's top-level block moves the insertion
  // point.
  if (&block != &stage->content) {
    TraversingVisitor::visit(block);
    return;
  }
  BlockScope scope(current_block, &block);
  for (insertion_point = block.body.begin(); insertion_point != block.body.end(); ++insertion_point)
    if ((*insertion_point)->source >= 0)
      (*insertion_point)->visit(*this);
}

void PrecisionConverter::visit(Precision &precision) {
  if (stage->required_features.target_api == OPENGL_ES)
    precision_types.insert(precision.type);
  else
    nodes_to_remove.insert(&precision);
}

void PrecisionConverter::visit(VariableDeclaration &variable) {
  if (stage->required_features.target_api != OPENGL_ES) {
    variable.precision.clear();
    return;
  }
  std::string precision = stage->type == Stage::FRAGMENT ? "mediump" : "highp";
  std::string selected;
  // The type chain is followed through base_type until it reaches an int, a float or an image. A
  // vector of float, for example, resolves to float. Any other kind of declaration ends the search
  // with nothing selected.
  for (const TypeDeclaration *type = variable.type_declaration; type && selected.empty();) {
    if (auto image = exact_cast<const ImageTypeDeclaration>(type)) {
      // A format-specific image type is written under the name it was made from.
      selected = image->base_image ? image->base_image->name : type->name;
      precision = "lowp";
    } else if (auto basic = exact_cast<const BasicTypeDeclaration>(type)) {
      if (basic->kind == BasicTypeDeclaration::INT)
        // GLSL ES has no precision statement for uint; the one for int covers it.
        selected = "int";
      else if (basic->kind == BasicTypeDeclaration::FLOAT)
        selected = type->name;
      else
        type = basic->base_type;
    } else {
      break;
    }
  }
  // insert reports false when the type already has a statement, so each type gets at most one.
  if (selected.empty() || !precision_types.insert(selected).second)
    return;
  RefPtr<Precision> statement(new Precision);
  statement->precision = precision;
  statement->type = selected;
  // Inserting before the list iterator keeps it valid, and the new statement is not visited
  // itself.
  stage->content.body.insert(insertion_point, statement);
}

}  // namespace Qel::GL::SL
