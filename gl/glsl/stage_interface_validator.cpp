/*
 * Validates the variables of one stage. Each "in" variable with a linked output is compared to it
 * on location, type and the "patch" qualifier. Every error is reported on the input, with an info
 * note on the output. For explicit locations, used_locations records which variable holds each
 * location, one map per interface string, so that overlaps are reported against the earlier
 * holder.
 */
#include "gl/glsl/stage_interface_validator.h"

#include "gl/glsl/location_counter.h"
#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_comparer.h"
#include "strings/format.h"

namespace Qel::GL::SL {

// Function bodies are not descended into, so only variables declared outside functions are
// checked.
void StageInterfaceValidator::visit(FunctionDeclaration &) {}

void StageInterfaceValidator::check_link(VariableDeclaration &input, VariableDeclaration &output,
                                         std::int32_t location) {
  // A missing location reads as -1, so two variables without locations match, but a missing
  // location never matches a given one.
  std::int32_t output_location = get_layout_value(output.layout.get(), "location", -1);
  if (output_location != location) {
    error(input, format("Mismatched location %d for 'in %s'", location, input.name));
    add_info(output, format("Linked to 'out %s' with location %d", output.name, output_location));
  }

  TypeDeclaration *input_type = input.type_declaration;
  if (input_type && output.type_declaration) {
    // The per-vertex inputs of these stages are arrays of what the previous stage writes.
    auto array = exact_cast<BasicTypeDeclaration>(input_type);
    // For these stages, one array level is stripped from the input before the types are compared.
    if ((stage->type == Stage::TESS_CONTROL || stage->type == Stage::GEOMETRY) && array &&
        array->kind == BasicTypeDeclaration::ARRAY && array->base_type)
      input_type = array->base_type;
    TypeComparer comparer;
    comparer.apply(*input_type, *output.type_declaration);
    if (!comparer.result) {
      error(input, format("Mismatched type '%s' for 'in %s'", input_type->name, input.name));
      add_info(output, format("Linked to 'out %s' with type '%s'", output.name, output.type_declaration->name));
    }
  }

  // Only "patch" matters here; other differences in sampling pass.
  if ((input.sampling == "patch") != (output.sampling == "patch")) {
    error(input, format("Mismatched sampling qualifier '%s' for 'in %s'", input.sampling, input.name));
    add_info(output, format("Linked to 'out %s' qualified as '%s'", output.name, output.sampling));
  }
}

void StageInterfaceValidator::visit(VariableDeclaration &variable) {
  std::int32_t location = get_layout_value(variable.layout.get(), "location", -1);
  if (variable.interface == "in" && variable.linked_declaration)
    check_link(variable, *variable.linked_declaration, location);

  // Variables without an explicit location take no part in the overlap check.
  if (location >= 0 && !variable.interface.empty()) {
    // A variable can span several locations. For example, location 2 with a count of 3 claims 2, 3
    // and 4.
    std::uint32_t count = count_interface_locations(variable, stage->type);
    std::map<std::uint32_t, VariableDeclaration *> &used = used_locations[variable.interface];
    for (std::uint32_t i = 0; i < count; ++i) {
      auto l = static_cast<std::uint32_t>(location) + i;
      auto [held, added] = used.emplace(l, &variable);
      // The emplace fails when the location is taken. A second visit by the same variable is not
      // reported.
      if (!added && held->second != &variable) {
        VariableDeclaration &previous = *held->second;
        error(variable, format("Overlapping location %d for '%s %s'", static_cast<std::int32_t>(l),
                               variable.interface, variable.name));
        add_info(previous, format("Previously used here for '%s %s'", previous.interface, previous.name));
      }
    }
  }
  // Continues the traversal into the declaration.
  TraversingVisitor::visit(variable);
}

}  // namespace Qel::GL::SL
