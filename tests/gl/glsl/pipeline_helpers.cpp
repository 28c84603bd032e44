/*
 * Runs a source through the compiler's generation and validation passes for tests. The constructor
 * puts the parsed source into the owned cache. generate() prepares each stage and records where
 * its copied declarations end, then assigns constant ids and implied locations over the whole
 * module. validate() checks each stage and then the module's global interfaces. own_dump() needs
 * the positions that generate() recorded, and diagnostics() gathers and sorts what the passes
 * reported.
 */
#include "pipeline_helpers.h"

#include <iterator>
#include <stdexcept>

#include "gl/glsl/array_sizer.h"
#include "gl/glsl/call_validator.h"
#include "gl/glsl/constant_id_assigner.h"
#include "gl/glsl/declaration_validator.h"
#include "gl/glsl/dump_tree.h"
#include "gl/glsl/expression_validator.h"
#include "gl/glsl/flow_control_validator.h"
#include "gl/glsl/global_interface_validator.h"
#include "gl/glsl/identifier_validator.h"
#include "gl/glsl/interface_generator.h"
#include "gl/glsl/layout_defaulter.h"
#include "gl/glsl/location_allocator.h"
#include "gl/glsl/reference_validator.h"
#include "gl/glsl/stage_interface_validator.h"
#include "gl/glsl/resolve.h"
#include "resolve_helpers.h"
#include "strings/format.h"

using namespace Qel::GL::SL;

namespace QelTest {

PipelineRun::PipelineRun(const std::string &source, const Features &target)
    : features(target), module_(&cache.add_module(source, "x.glsl")) {
  // Diagnostics from source 0 print under this name.
  module_->source_map.set_name(0, "<generated>");
}

Stage &PipelineRun::stage(Stage::Type type) {
  for (Stage &stage : module_->stages)
    if (stage.type == type)
      return stage;
  throw std::logic_error(Qel::format("PipelineRun: no %s stage", Stage::get_stage_name(type)));
}

void PipelineRun::generate(Stage &stage) {
  stage.required_features.target_api = features.target_api;
  // The stage's own statement count is taken before the copy grows the body.
  auto own = static_cast<std::ptrdiff_t>(stage.content.body.size());
  copy_declarations_in_front(*module_, stage);
  // With 3 own statements in a body of 10 after the copy, this steps back 4 from end, to the last
  // copied statement at index 6; own_dump starts right after it.
  last_copied[&stage] = std::prev(stage.content.body.end(), own + 1);

  resolve(stage, RESOLVE_ALL);
  // The generator changes the tree, so blocks, types and variables are resolved again before the
  // layout and array passes, and expressions last, once arrays are sized.
  InterfaceGenerator().apply(stage);
  resolve(stage, RESOLVE_BLOCKS | RESOLVE_TYPES | RESOLVE_VARIABLES);
  LayoutDefaulter().apply(stage);
  ArraySizer().apply(stage);
  resolve(stage, RESOLVE_EXPRESSIONS);
}

PipelineRun &PipelineRun::generate() {
  for (Stage &stage : module_->stages)
    generate(stage);
  // Constant ids and locations span stages, so they are handled once all stages are generated.
  ConstantIdAssigner().apply(*module_, features);
  // Only the numbers that explicit ones imply, so linked interfaces agree before validation.
  LocationAllocator().apply(*module_, features, false);
  return *this;
}

PipelineRun &PipelineRun::validate() {
  for (Stage &stage : module_->stages) {
    DeclarationValidator().apply(stage, features);
    IdentifierValidator().apply(stage);
    ReferenceValidator().apply(stage);
    ExpressionValidator().apply(stage);
    FlowControlValidator().apply(stage);
    CallValidator().apply(stage);
    StageInterfaceValidator().apply(stage);
  }
  GlobalInterfaceValidator().apply(*module_);
  return *this;
}

std::string PipelineRun::own_dump(Stage::Type type) {
  // at() throws std::out_of_range if generate() has not run for this stage.
  Stage &s = stage(type);
  // A temporary stage holding only the stage's own statements, so DumpTree prints none of the
  // copied ones.
  Stage view(type);
  view.content.body.assign(std::next(last_copied.at(&s)), s.content.body.end());
  return DumpTree(false).apply(view);
}

std::string PipelineRun::diagnostics() {
  std::string text;
  for (Stage &stage : module_->stages) {
    // The sort is done in place, so the stage's diagnostics stay reordered afterwards.
    sort_diagnostics(stage.diagnostics);
    for (const Diagnostic &diagnostic : stage.diagnostics)
      if (diagnostic.source != -2)
        text += Qel::format("%s:%d: %s\n", module_->source_map.get_name(static_cast<unsigned>(diagnostic.source)),
                            static_cast<int>(diagnostic.line), diagnostic.message);
  }
  return text;
}

std::string diagnose(const std::string &source, const Features &features) {
  return PipelineRun(source, features).generate().validate().diagnostics();
}

}  // namespace QelTest
