/*
 * Implements the checks shared by the feature converter passes. apply fixes the stage and target,
 * seeds the stage's required version and runs the subclass's visit_stage, whose visits call the
 * supports_ methods. Each of those ends in check_version or check_extension, which compare against
 * the target features and, on success, raise the stage's required version to the highest seen or
 * set the required extension flag. A failed check_version or check_extension records nothing.
 * Every method uses the stage pointer that apply sets, so apply must run first.
 */
#include "gl/glsl/feature_converter.h"

#include <algorithm>

namespace Qel::GL::SL {

// A base version is chosen only when none is recorded yet, and it follows the stage's own required
// target api, not the new target; a requirement already recorded is kept.
void FeatureConverter::apply(Stage &s, const Features &target) {
  stage = &s;
  features = target;
  Version &required = stage->required_features.glsl_version;
  if (required == Version())
    required = stage->required_features.target_api == OPENGL_ES ? Version(1, 0) : Version(1, 10);
  visit_stage();
}

void FeatureConverter::add_error(const std::string &message) {
  const Node *place = nullptr;
  for (const auto &[key, function] : stage->functions)
    if (function->name == "main" && function->source >= 0)
      place = function;
  for (auto i = stage->content.body.begin(); !place && i != stage->content.body.end(); ++i)
    if ((*i)->source >= 1)
      place = i->get();
  if (place)
    add_error(*place, message);
  else
    stage->diagnostics.emplace_back(Diagnostic::ERR, 0, 0, message);
}

void FeatureConverter::add_error(const Node &node, const std::string &message) {
  stage->diagnostics.emplace_back(Diagnostic::ERR, node.source, node.line, message);
}

// With target 3.30, a check of 1.50 succeeds and raises a recorded 1.10 to 1.50; a later check of
// 1.30 still succeeds but leaves 1.50 because of std::max.
bool FeatureConverter::check_version(const Version &version) {
  if (features.glsl_version < version)
    return false;
  Version &required = stage->required_features.glsl_version;
  required = std::max(required, version);
  return true;
}

// The same member pointer is read from the target features and written into the stage's required
// features.
bool FeatureConverter::check_extension(bool Features::*flag) {
  if (!(features.*flag))
    return false;
  stage->required_features.*flag = true;
  return true;
}

// On OpenGL ES a failed version check is final and the flag is ignored. On desktop with target
// 3.30, a call with {3, 10}, {4, 10} and a flag fails the version check and then succeeds only if
// the target has that flag, which it records.
bool FeatureConverter::check_api(const Version &es, const Version &other, bool Features::*flag) {
  if (check_version(is_es() ? es : other))
    return true;
  // The extensions stand in for desktop versions only.
  return !is_es() && flag && check_extension(flag);
}

bool FeatureConverter::check_availability(const Availability &availability) {
  return check_api(availability.es, availability.desktop, availability.extension);
}

bool FeatureConverter::supports_stage(Stage::Type type) {
  switch (type) {
  case Stage::TESS_CONTROL:
  case Stage::TESS_EVAL:
    return check_api({3, 20}, {4, 0});
  case Stage::GEOMETRY:
    return check_api({3, 20}, {1, 50});
  case Stage::COMPUTE:
    return check_api({3, 10}, {4, 30});
  // Any stage not listed needs nothing beyond the base version.
  default:
    return true;
  }
}

bool FeatureConverter::supports_unified_interface_syntax() {
  return check_api({3, 0}, {1, 30});
}

bool FeatureConverter::supports_unified_sampling_functions() {
  return check_api({3, 0}, {1, 30});
}

// Any interface other than uniform and buffer needs 3.20 on ES and 1.50 on desktop, with no
// extension fallback.
bool FeatureConverter::supports_interface_blocks(const std::string &interface) {
  if (is_es()) {
    if (interface == "uniform")
      return check_version({3, 0});
    return check_version(interface == "buffer" ? Version(3, 10) : Version(3, 20));
  }
  if (interface == "buffer")
    return check_version({4, 30}) || check_extension(&Features::arb_shader_storage_buffer_object);
  if (interface == "uniform")
    return check_version({1, 50}) || check_extension(&Features::arb_uniform_buffer_object);
  return check_version({1, 50});
}

// A desktop target of 1.20 fails here even with the extension flag set, because the 1.30 check
// comes before the extension is looked at.
bool FeatureConverter::supports_explicit_attrib_location() {
  if (is_es())
    return check_version({3, 0});
  if (check_version({3, 30}))
    return true;
  // The extension needs 1.30, which the stage then asks for even without the extension.
  return check_version({1, 30}) && check_extension(&Features::arb_explicit_attrib_location);
}

bool FeatureConverter::supports_interface_location() {
  return check_api({3, 10}, {4, 10}, &Features::arb_separate_shader_objects);
}

bool FeatureConverter::supports_centroid_sampling() {
  return check_api({3, 0}, {1, 20}, &Features::ext_gpu_shader4);
}

bool FeatureConverter::supports_sample_sampling() {
  return check_api({3, 20}, {4, 0}, &Features::arb_gpu_shader5);
}

bool FeatureConverter::supports_uniform_location() {
  return check_api({3, 10}, {4, 30}, &Features::arb_explicit_uniform_location);
}

bool FeatureConverter::supports_binding() {
  return check_api({3, 10}, {4, 20});
}

bool FeatureConverter::supports_interface_block_location() {
  return check_api({3, 20}, {4, 40}, &Features::arb_enhanced_layouts);
}

}  // namespace Qel::GL::SL
