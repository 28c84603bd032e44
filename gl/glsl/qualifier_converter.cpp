/*
 * Adapts each variable's layout, interpolation and sampling qualifiers to what the target version,
 * API and extensions offer, walking the stage content from visit_stage. Layout qualifiers pass one
 * by one through keep_location or keep_binding, which store a dropped value in the stage's maps.
 * The stage also receives the clip-distance count.
 */
#include "gl/glsl/qualifier_converter.h"

#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_queries.h"
#include "strings/format.h"

namespace Qel::GL::SL {

void QualifierConverter::visit_stage() {
  stage->content.visit(*this);
}

void QualifierConverter::visit(VariableDeclaration &variable) {
  if (variable.layout) {
    auto &qualifiers = variable.layout->qualifiers;
    // Erasing returns the next element, so the iterator is only advanced by hand when the
    // qualifier stays. Qualifiers other than location and binding always stay.
    for (auto i = qualifiers.begin(); i != qualifiers.end();) {
      bool keep = true;
      if (i->name == "location")
        keep = keep_location(variable, *i);
      else if (i->name == "binding")
        keep = keep_binding(variable, *i);
      i = keep ? i + 1 : qualifiers.erase(i);
    }
    // With every qualifier gone the layout is dropped whole, and the version check below applies
    // only to layouts that remain.
    if (qualifiers.empty())
      variable.layout.reset();
    // GLSL ES has layouts from 3.00 on; there is no ES version 1.40 to require.
    else if (!check_api({3, 0}, {1, 40}))
      add_error(variable, "Layout qualifiers require GLSL 1.40");
  }

  convert_interpolation(variable);
  // Sampling qualifiers the target lacks are cleared silently rather than reported.
  if (variable.sampling == "centroid" && !supports_centroid_sampling())
    variable.sampling.clear();
  else if (variable.sampling == "sample" && !supports_sample_sampling())
    variable.sampling.clear();

  // Only a literal array size is counted: gl_ClipDistance[4] sets n_clip_distances to 4, while an
  // unsized or computed size leaves it unchanged.
  if (variable.name == "gl_ClipDistance")
    if (auto size = exact_cast<const Literal>(variable.array_size.get()))
      stage->n_clip_distances = static_cast<std::uint32_t>(size->value.value<std::int32_t>());

  TraversingVisitor::visit(variable);
}

bool QualifierConverter::keep_location(VariableDeclaration &variable, const Layout::Qualifier &location) {
  if (variable.block_declaration)
    return supports_interface_block_location();
  const std::string &interface = variable.interface;
  bool vertex_input = interface == "in" && stage->type == Stage::VERTEX;
  bool fragment_output = interface == "out" && stage->type == Stage::FRAGMENT;
  // Without explicit attribute locations the value moves to stage->locations and the qualifier
  // goes. A fragment output before 1.30 without EXT_gpu_shader4 may only drop location 0; any
  // other value is an error.
  if (vertex_input || fragment_output) {
    if (supports_explicit_attrib_location())
      return true;
    // From 1.30 on the program binds named outputs itself; older outputs need the extension.
    if (vertex_input || (fragment_output && check_version({1, 30})) || check_extension(&Features::ext_gpu_shader4))
      stage->locations[variable.name] = location.value;
    else if (location.value != 0)
      add_error(variable, "EXT_gpu_shader4 required for multiple fragment shader outputs");
    return false;
  }
  // Other interface variables keep their location only where the target supports it; variables
  // outside in, out and uniform keep it unconditionally.
  if (interface == "in" || interface == "out")
    return supports_interface_location();
  if (interface == "uniform")
    return supports_uniform_location();
  return true;
}

void QualifierConverter::convert_interpolation(VariableDeclaration &variable) {
  const std::string &interpolation = variable.interpolation;
  if (interpolation.empty())
    return;
  // Perspective-correct interpolation is what a varying without qualifier gets anyway.
  if (interpolation == "smooth") {
    // Dropping smooth changes nothing, so it is never an error.
    if (!check_api({3, 0}, {1, 30}, &Features::ext_gpu_shader4))
      variable.interpolation.clear();
    return;
  }
  // OpenGL ES has no linear interpolation in screen space.
  bool offered = !(interpolation == "noperspective" && is_es()) && check_api({3, 0}, {1, 30}, &Features::ext_gpu_shader4);
  // An integer varying the target lacks is reported as such already.
  if (offered || (interpolation == "flat" && holds_integers(variable.type_declaration)))
    return;
  // A generated input stands for the output it was made from.
  const VariableDeclaration &place =
      variable.source == 0 && variable.linked_declaration ? *variable.linked_declaration : variable;
  // For a generated input the error names its linked output, and it is skipped when that output
  // carries the same qualifier.
  if (&place == &variable || place.interpolation != interpolation)
    add_error(place, format("Interpolation qualifier %s is not supported", interpolation));
}

bool QualifierConverter::keep_binding(VariableDeclaration &variable, const Layout::Qualifier &binding) {
  // Without binding support the qualifier always goes. A block's binding is stored under its block
  // name and an image-typed variable's binding under the variable name; any other binding is lost.
  if (supports_binding())
    return true;
  if (variable.block_declaration)
    stage->uniform_block_bindings[variable.block_declaration->block_name] = binding.value;
  else if (exact_cast<const ImageTypeDeclaration>(get_ultimate_base_type(variable.type_declaration)))
    stage->texture_bindings[variable.name] = binding.value;
  return false;
}

}  // namespace Qel::GL::SL
