#include "gl/glsl/compiler.h"

#include "gl/except.h"
#include "gl/glsl/aggregate_dismantler.h"
#include "gl/glsl/array_sizer.h"
#include "gl/glsl/builtin_selector.h"
#include "gl/glsl/call_validator.h"
#include "gl/glsl/constant_condition_eliminator.h"
#include "gl/glsl/constant_folder.h"
#include "gl/glsl/constant_id_assigner.h"
#include "gl/glsl/constant_specializer.h"
#include "gl/glsl/declaration_validator.h"
#include "gl/glsl/depth_range_converter.h"
#include "gl/glsl/except.h"
#include "gl/glsl/expression_inliner.h"
#include "gl/glsl/expression_validator.h"
#include "gl/glsl/flow_control_validator.h"
#include "gl/glsl/function_inliner.h"
#include "gl/glsl/global_interface_validator.h"
#include "gl/glsl/identifier_validator.h"
#include "gl/glsl/interface_generator.h"
#include "gl/glsl/layout_defaulter.h"
#include "gl/glsl/location_allocator.h"
#include "gl/glsl/module_cache.h"
#include "gl/glsl/precision_converter.h"
#include "gl/glsl/qualifier_converter.h"
#include "gl/glsl/reference_validator.h"
#include "gl/glsl/resolve.h"
#include "gl/glsl/stage_interface_validator.h"
#include "gl/glsl/stage_list.h"
#include "gl/glsl/struct_organizer.h"
#include "gl/glsl/structural_feature_converter.h"
#include "gl/glsl/unreachable_code_remover.h"
#include "gl/glsl/unused_function_remover.h"
#include "gl/glsl/unused_type_remover.h"
#include "gl/glsl/unused_variable_remover.h"
#include "strings/format.h"
#include "strings/utils.h"

namespace Qel::GL::SL {

namespace {

// Clones the statements in front of the stage's own, keeping their order.
void copy_in_front(Stage &stage, const Stage &from) {
  std::list<RefPtr<Statement>> copies;
  for (const RefPtr<Statement> &statement : from.content.body)
    copies.emplace_back(statement->clone());
  stage.content.body.splice(stage.content.body.begin(), copies);
}

void copy_builtins_in_front(Stage &stage, BuiltinSelector &selector, const Stage *builtins) {
  if (builtins)
    stage.content.body.splice(stage.content.body.begin(), selector.select(*builtins));
}

std::size_t count_linked_variables(const Stage &stage) {
  std::size_t count = 0;
  for (const RefPtr<Statement> &statement : stage.content.body) {
    auto variable = exact_cast<const VariableDeclaration>(statement.get());
    if (variable && variable->linked_declaration)
      ++count;
  }
  return count;
}

}  // namespace

void Compiler::compile(Mode mode) {
  if (!module || (specialized && mode != PROGRAM))
    throw invalid_operation("Compiler::compile");
  compiled = false;

  for (Stage &stage : module->stages)
    generate(stage);
  ConstantIdAssigner().apply(*module, features);
  // Only the numbers that explicit ones imply, which validation compares across stages.
  LocationAllocator().apply(*module, features, false);

  for (Stage &stage : module->stages)
    validate(stage);
  GlobalInterfaceValidator().apply(*module);

  bool valid = true;
  for (Stage &stage : module->stages)
    valid = check_errors(stage) && valid;
  if (!valid)
    throw invalid_shader_source(get_diagnostics());

  // GLSL for OpenGL knows no specialization constants: without values they keep their defaults.
  if (mode == PROGRAM)
    for (Stage &stage : module->stages)
      ConstantSpecializer().apply(stage, spec_values);
  if (mode == PROGRAM)
    DepthRangeConverter().apply(*module, features);

  optimize_to_fixed_point(module->stages, [this](Stage &stage) { return optimize(stage); });
  drop_empty_stages(*module);

  // A module's combined text stays in the language it was written in; it is converted when compiled again.
  if (mode != MODULE)
    for (Stage &stage : module->stages) {
      StructuralFeatureConverter().apply(stage, features);
      resolve(stage, RESOLVE_VARIABLES | RESOLVE_FUNCTIONS);
    }
  LocationAllocator().apply(*module, features, true);

  for (Stage &stage : module->stages)
    finalize(stage, mode);
  // What the target lacks fails the compilation: the output would not be the module.
  for (Stage &stage : module->stages)
    valid = check_errors(stage) && valid;
  if (!valid)
    throw invalid_shader_source(get_diagnostics());
  compiled = true;
}

void Compiler::generate(Stage &stage) {
  stage.required_features.target_api = features.target_api;
  const Version &shared_version = module->shared.required_features.glsl_version;
  if (shared_version != Version() && stage.required_features.glsl_version == Version())
    stage.required_features.glsl_version = shared_version;

  // Built-in shared, built-in stage, module shared, then the stage's own statements.
  BuiltinSelector selector;
  selector.add_names(stage);
  selector.add_names(module->shared);
  copy_in_front(stage, module->shared);
  copy_builtins_in_front(stage, selector, get_builtins(stage.type));
  copy_builtins_in_front(stage, selector, get_builtins(Stage::SHARED));

  resolve(stage, RESOLVE_ALL);
  selector.remove_unused(stage);
  // The resolve step above reached its fixed point, which the unused copies leave as it was.
  if (InterfaceGenerator().apply(stage))
    resolve(stage, RESOLVE_BLOCKS | RESOLVE_TYPES | RESOLVE_VARIABLES);
  LayoutDefaulter().apply(stage);
  ArraySizer().apply(stage);
  resolve(stage, RESOLVE_EXPRESSIONS);
}

void Compiler::validate(Stage &stage) {
  DeclarationValidator().apply(stage, features);
  IdentifierValidator().apply(stage);
  ReferenceValidator().apply(stage);
  ExpressionValidator().apply(stage);
  FlowControlValidator().apply(stage);
  CallValidator().apply(stage);
  StageInterfaceValidator().apply(stage);
}

bool Compiler::check_errors(Stage &stage) {
  sort_diagnostics(stage.diagnostics);
  for (const Diagnostic &diagnostic : stage.diagnostics)
    if (diagnostic.severity == Diagnostic::ERR)
      return false;
  return true;
}

OptimizeResult Compiler::optimize(Stage &stage) {
  if (ConstantFolder().apply(stage))
    resolve(stage, RESOLVE_EXPRESSIONS);
  if (ConstantConditionEliminator().apply(stage))
    resolve(stage, RESOLVE_BLOCKS | RESOLVE_VARIABLES);

  // Folding and removed conditions alone open nothing that needs another round.
  OptimizeResult result = NEXT_STAGE;
  if (FunctionInliner().apply(stage)) {
    resolve(stage, RESOLVE_TYPES | RESOLVE_VARIABLES | RESOLVE_EXPRESSIONS | RESOLVE_FUNCTIONS);
    result = REPEAT_STAGE;
  }
  if (AggregateDismantler().apply(stage)) {
    resolve(stage, RESOLVE_TYPES | RESOLVE_VARIABLES | RESOLVE_EXPRESSIONS | RESOLVE_FUNCTIONS);
    result = REPEAT_STAGE;
  }
  if (ExpressionInliner().apply(stage)) {
    resolve(stage, RESOLVE_VARIABLES | RESOLVE_EXPRESSIONS | RESOLVE_FUNCTIONS);
    result = REPEAT_STAGE;
  }

  // All four run every round: each may free what another then removes.
  const std::size_t linked = count_linked_variables(stage);
  bool removed = UnreachableCodeRemover().apply(stage);
  removed = UnusedVariableRemover().apply(stage) || removed;
  removed = UnusedFunctionRemover().apply(stage) || removed;
  removed = UnusedTypeRemover().apply(stage) || removed;
  if (!removed)
    return result;
  // Only a variable linked to another stage's can leave declarations of an earlier stage unused.
  return count_linked_variables(stage) != linked ? RESTART_ALL : REPEAT_STAGE;
}

void Compiler::finalize(Stage &stage, Mode mode) {
  if (mode != MODULE) {
    QualifierConverter().apply(stage, features);
    PrecisionConverter().apply(stage);
  }
  if (mode == SPIRV)
    StructOrganizer().apply(stage);
  // The first stage in stage order that names a binding decides it.
  module->shared.texture_bindings.insert(stage.texture_bindings.begin(), stage.texture_bindings.end());
  module->shared.uniform_block_bindings.insert(stage.uniform_block_bindings.begin(),
                                               stage.uniform_block_bindings.end());
}

std::string Compiler::get_diagnostics() const {
  std::string text;
  for (const Stage &stage : module->stages)
    for (const Diagnostic &diagnostic : stage.diagnostics)
      if (diagnostic.source != -2)
        append_separated(text, "\n",
                         format("%s:%d: %s", module->source_map.get_name(static_cast<unsigned>(diagnostic.source)),
                                static_cast<std::int32_t>(diagnostic.line), diagnostic.message));
  return text;
}

}  // namespace Qel::GL::SL
