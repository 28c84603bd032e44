/*
 * Runs a prepared module through one target's GLSL passes, in a fixed order, inside the
 * CompiledModule constructor. Before that, the two helpers below link interface variables between
 * neighbouring stages. errors() then reads what those passes left in a stage's diagnostics.
 */
#include "target_helpers.h"

#include "gl/glsl/depth_range_converter.h"
#include "gl/glsl/location_allocator.h"
#include "gl/glsl/precision_converter.h"
#include "gl/glsl/qualifier_converter.h"
#include "gl/glsl/resolve.h"
#include "gl/glsl/structural_feature_converter.h"

using namespace Qel::GL::SL;

namespace QelTest {

namespace {

// True for a global "in" or "out" variable, as named by interface, that has a source above zero
// and is not a block declaration. variable is assigned by the cast even when the result is false,
// and is null for any statement that is not a VariableDeclaration.
bool is_global_variable(const Statement &statement, const std::string &interface, VariableDeclaration *&variable) {
  variable = dynamic_cast<VariableDeclaration *>(const_cast<Statement *>(&statement));
  return variable && variable->source > 0 && variable->interface == interface && !variable->block_declaration;
}

// Pairs each qualifying output of from with every same-named input of to, linking both ways. When
// several inputs share a name, the output keeps the last one.
void link_stages(Stage &from, Stage &to) {
  for (const Qel::RefPtr<Statement> &out : from.content.body) {
    VariableDeclaration *output;
    if (!is_global_variable(*out, "out", output))
      continue;
    for (const Qel::RefPtr<Statement> &in : to.content.body) {
      VariableDeclaration *input;
      if (is_global_variable(*in, "in", input) && input->name == output->name) {
        output->linked_declaration = input;
        input->linked_declaration = output;
      }
    }
  }
}

}  // namespace

CompiledModule::CompiledModule(const std::string &source, const Features &target)
    : prepared(source, target.target_api) {
  Module &module = prepared.module();
  for (Stage &stage : module.stages)
    if (stage.previous)
      link_stages(*stage.previous, stage);
  LocationAllocator().apply(module, target, false);
  DepthRangeConverter().apply(module, target);
  prepared.resolve();
  for (Stage &stage : module.stages) {
    StructuralFeatureConverter().apply(stage, target);
    resolve(stage, RESOLVE_VARIABLES | RESOLVE_FUNCTIONS);
  }
  LocationAllocator().apply(module, target, true);
  for (Stage &stage : module.stages) {
    QualifierConverter().apply(stage, target);
    PrecisionConverter().apply(stage);
  }
}

// Each message ends in a newline, so one diagnostic gives "message\n" and none gives an empty
// string.
std::string CompiledModule::errors(Stage::Type type) {
  std::string text;
  for (const Diagnostic &diagnostic : stage(type).diagnostics)
    text += diagnostic.message + "\n";
  return text;
}

}  // namespace QelTest
