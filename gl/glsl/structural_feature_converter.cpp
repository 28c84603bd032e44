/*
 * Walks one stage and rewrites or reports what the target version and API lack. visit_stage checks
 * the stage and its version, then visits the top-level statements with insertion_point on the
 * current one, so that members of a flattened interface block can be spliced in before it.
 * Declarations to drop are only collected in nodes_to_remove and removed after the walk, because
 * references met later still look them up there. Expression visits pass results upward through the
 * r_ fields: a child sets a replacement or a count of leading components, and
 * visit(RefPtr<Expression>&) applies them to the slot that holds it. Declarations with a negative
 * source belong to the built-in module and go unchecked, and an error message is reported only
 * once.
 */
#include "gl/glsl/structural_feature_converter.h"

#include "gl/glsl/node_remover.h"
#include "gl/glsl/operator.h"
#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_queries.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Minor is kept in hundredths, so Version(3, 30) prints "3.30" and Version(1, 0) prints "1.00".
std::string version_text(const Version &version) {
  return format("%d.%02d", static_cast<int>(version.major), static_cast<int>(version.minor));
}

// Follows base_type through basic types to the first one that has none, such as a vector's scalar;
// a type of another kind met on the way is returned as it is.
const TypeDeclaration *scalar_type(const TypeDeclaration *type) {
  while (auto basic = exact_cast<const BasicTypeDeclaration>(type)) {
    if (!basic->base_type)
      return basic;
    type = basic->base_type;
  }
  return type;
}

// False when the scalar is not a basic type, such as an image, as well as when it is of another
// kind.
bool has_scalar_kind(const Expression &expression, BasicTypeDeclaration::Kind kind) {
  auto scalar = exact_cast<const BasicTypeDeclaration>(scalar_type(expression.type));
  return scalar && scalar->kind == kind;
}

}  // namespace

void StructuralFeatureConverter::visit_stage() {
  if (!supports_stage(stage->type)) {
    add_error(format("Stage %s is not supported", Stage::get_stage_name(stage->type)));
    return;
  }
  // The source's own "#version" says which language it is written in. Desktop GLSL has
  // no 1.00, 3.00, 3.10 or 3.20: those are OpenGL ES's, which desktop 1.10 and 3.30 contain.
  Version &required = stage->required_features.glsl_version;
  // The version as written is kept for the message, because required may be raised below.
  const Version written = required;
  // For example 3.10 becomes 3.30 and 1.00 becomes 1.10; required is a reference, so the stage's
  // own record is raised.
  if (features.target_api == OPENGL && (required == Version(1, 0) || (required >= Version(3, 0) && required <= Version(3, 20))))
    required = required == Version(1, 0) ? Version(1, 10) : Version(3, 30);
  // The error shows the written version, so a 3.00 source rejected for a 1.50 target reads "3.00",
  // not "3.30".
  if (required > features.glsl_version)
    add_error(format("Version %s is above the target's %s", version_text(written), version_text(features.glsl_version)));
  // Nodes are removed only after the whole walk: later references still look their declarations up
  // in nodes_to_remove, and removing the current top-level statement would invalidate
  // insertion_point.
  stage->content.visit(*this);
  NodeRemover().apply(*stage, nodes_to_remove);
}

void StructuralFeatureConverter::visit(Block &block) {
  // Nested blocks are walked normally; only the stage's top level tracks insertion_point.
  if (&block != &stage->content) {
    TraversingVisitor::visit(block);
    return;
  }
  BlockScope scope(current_block, &block);
  // Statements spliced before insertion_point end up behind the loop, so the loop does not visit
  // them; a list splice keeps the iterator valid.
  for (insertion_point = block.body.begin(); insertion_point != block.body.end(); ++insertion_point)
    (*insertion_point)->visit(*this);
}

void StructuralFeatureConverter::visit(FunctionDeclaration &function) {
  // A negative source marks the built-in module; the previous flag is restored on exit rather than
  // cleared.
  bool outer = in_builtin;
  in_builtin = in_builtin || function.source < 0;
  if (!in_builtin)
    check_type(function, function.return_type_declaration);
  // in_function makes parameters and locals skip the interface handling in
  // visit(VariableDeclaration).
  in_function = true;
  TraversingVisitor::visit(function);
  in_function = false;
  in_builtin = outer;
}

void StructuralFeatureConverter::visit(VariableDeclaration &variable) {
  // Only the stage's own declarations are checked here; built-ins are checked where they are used.
  if (!in_builtin && variable.source >= 0) {
    check_type(variable, variable.type_declaration);
    if (!in_function)
      convert_integer_interface(variable);
    check_image_format(variable);
  }
  // Unlike the checks above, block conversion also runs for declarations from the built-in module.
  if (variable.block_declaration)
    convert_interface_block(variable);
  // gl_FragDepth is an output of its own.
  if (!in_function && variable.interface == "out" && !supports_unified_interface_syntax() &&
      stage->type == Stage::FRAGMENT && variable.name.rfind("gl_", 0) != 0) {
    // The first user-declared fragment output is taken for gl_FragColor and its declaration
    // dropped; references to it are renamed in visit(VariableReference).
    if (!frag_out) {
      frag_out = &variable;
      nodes_to_remove.insert(&variable);
    } else {
      // Only one output can become gl_FragColor.
      add_error(variable, "EXT_gpu_shader4 required for multiple fragment shader outputs");
    }
  }
  TraversingVisitor::visit(variable);
}

void StructuralFeatureConverter::convert_interface_block(VariableDeclaration &instance) {
  // Push constant blocks are kept only on Vulkan; on other APIs they are flattened like blocks the
  // target cannot have.
  bool push = has_layout_qualifier(instance.layout.get(), "push_constant");
  if (supports_interface_blocks(instance.interface) && (!push || features.target_api == VULKAN))
    return;
  // Storage blocks have no form without themselves: their members are no plain variables.
  if (instance.interface == "buffer") {
    add_error(instance, "Storage blocks are not supported");
    return;
  }
  // The parser names an unnamed instance "<interface> <block>".
  if (instance.name.find(' ') == std::string::npos) {
    add_error(instance, "ARB_uniform_buffer_object required for interface block instances");
    return;
  }
  // Each member takes the instance's interface, so that it becomes, for example, a plain uniform
  // of its own.
  Block &members = instance.block_declaration->members;
  for (RefPtr<Statement> &member : members.body)
    if (auto variable = exact_cast<VariableDeclaration>(member.get()))
      variable->interface = instance.interface;
  // splice moves every member before the current statement and leaves the block's body empty;
  // accesses through the instance become plain references in visit(MemberAccess).
  stage->content.body.splice(insertion_point, members.body);
  nodes_to_remove.insert(&instance);
  nodes_to_remove.insert(instance.block_declaration);
}

void StructuralFeatureConverter::convert_integer_interface(VariableDeclaration &variable) {
  bool input = variable.interface == "in";
  bool output = variable.interface == "out";
  // Only non-block, non-gl_ variables whose type holds integers are concerned.
  if ((!input && !output) || variable.block_declaration || variable.name.rfind("gl_", 0) == 0 ||
      !holds_integers(variable.type_declaration))
    return;
  // A generated input stands for the output it was made from.
  const VariableDeclaration &place =
      variable.source == 0 && variable.linked_declaration ? *variable.linked_declaration : variable;
  // Integer vertex inputs are checked against 3.00 and 1.30 or EXT_gpu_shader4, and varyings
  // against the versions alone.
  if (input && stage->type == Stage::VERTEX) {
    if (!check_api({3, 0}, {1, 30}, &Features::ext_gpu_shader4))
      add_error_once(place, "Integer vertex inputs are not supported");
  } else if (output && stage->type == Stage::FRAGMENT) {
    // Before the unified syntax the output becomes gl_FragColor, a vec4.
    if (!supports_unified_interface_syntax())
      add_error_once(place, "Integer fragment outputs are not supported");
  } else if (!check_api({3, 0}, {1, 30})) {
    // Reported once per message, so a stage with several integer varyings gets one error.
    add_error_once(place, "Integer varyings are not supported");
  } else if (variable.interpolation.empty()) {
    // Integers are never interpolated; both sides say so, as ES requires.
    variable.interpolation = "flat";
  }
}

void StructuralFeatureConverter::check_image_format(const VariableDeclaration &variable) {
  // Goes by the type at the end of the base chain; only non-sampled ES images with a declared
  // format are checked.
  auto image = exact_cast<const ImageTypeDeclaration>(get_ultimate_base_type(variable.type_declaration));
  if (!is_es() || !image || image->sampled || image->format.empty())
    return;
  // OpenGL ES reads and writes one image only in the 32-bit single-channel formats; the
  // language here has no readonly or writeonly to say which of the two an image is for.
  static const std::set<std::string> read_write_formats = {"r32f", "r32i", "r32ui"};
  // For example, rgba8 is rejected and r32f is accepted.
  if (!read_write_formats.count(image->format))
    add_error(variable, format("Image format %s is not supported for reading and writing", image->format));
}

// Keyed on the message text alone: the same message at another place is dropped, so a type used in
// ten places gives one error.
void StructuralFeatureConverter::add_error_once(const Node &place, const std::string &message) {
  if (reported.insert(message).second)
    add_error(place, message);
}

void StructuralFeatureConverter::check_type(const Node &place, TypeDeclaration *type) {
  // The walk stops at the first type that was already checked, since its bases were checked along
  // with it.
  while (type && checked_types.insert(type).second) {
    TypeDeclaration *base = nullptr;
    const std::string *name = &type->name;
    if (auto basic = exact_cast<BasicTypeDeclaration>(type)) {
      base = basic->base_type;
    } else if (auto image = exact_cast<ImageTypeDeclaration>(type)) {
      // A format variant is the image type it was made from.
      if (image->base_image)
        name = &image->base_image->name;
      base = image->base_type;
    }
    // Types missing from the built-in table, such as structs, need nothing.
    const Availability *availability = find_builtin_type(*name);
    if (availability && !check_availability(*availability))
      add_error_once(place, format("Type %s is not supported", *name));
    type = base;
  }
}

void StructuralFeatureConverter::check_builtin_variable(const Node &place, const std::string &name) {
  const Availability *availability = find_builtin_variable(name, stage->type);
  if (availability && !check_availability(*availability))
    add_error_once(place, format("Variable %s is not supported", name));
}

void StructuralFeatureConverter::visit(RefPtr<Expression> &expression) {
  // The r_ fields are cleared first, so a value left by an earlier sibling cannot apply to this
  // expression.
  r_replacement.reset();
  r_leading_components = 0;
  expression->visit(*this);
  // The replacement is applied before the swizzle, so the leading components wrap whatever now
  // stands in the slot.
  if (r_replacement)
    expression = r_replacement;
  r_replacement.reset();
  // For example, a reference to a vec3 output, already renamed, becomes gl_FragColor.xyz typed as
  // vec3.
  if (r_leading_components)
    expression = leading_components(expression, r_leading_components, r_leading_type);
  // Cleared after use so that the enclosing expression's visit does not apply it again.
  r_leading_components = 0;
  // The checks below run on the rewritten expression and are skipped inside built-ins.
  if (in_builtin)
    return;
  if (expression->type)
    check_type(*expression, expression->type);
  // The remainder and the bit operators came with the integer operations of 1.30.
  static const std::set<std::string> integer_operators = {"%",  "<<",  ">>",  "&",  "|",  "^",  "~",
                                                          "%=", "<<=", ">>=", "&=", "|=", "^="};
  if (expression->oper && integer_operators.count(expression->oper->token) &&
      !check_api({3, 0}, {1, 30}, &Features::ext_gpu_shader4))
    add_error_once(*expression, format("Operator %s is not supported", expression->oper->token));
}

void StructuralFeatureConverter::visit(VariableReference &reference) {
  // Source -1 marks a built-in variable, which is checked against the stage's table.
  if (!in_builtin && reference.declaration && reference.declaration->source == -1)
    check_builtin_variable(reference, reference.name);
  // The declaration is cleared so that resolving the stage again binds the name to the built-in
  // gl_FragColor.
  if (frag_out && reference.declaration == frag_out) {
    reference.name = "gl_FragColor";
    reference.declaration = nullptr;
    // A narrower output is the leading components of gl_FragColor, as it would be of the
    // colour buffer: what the others hold is undefined either way.
    auto basic = exact_cast<const BasicTypeDeclaration>(frag_out->type_declaration);
    // A float gets 1 component and a vec2 or vec3 gets its size; a vec4 keeps 0 and is used whole.
    if (basic && basic->kind == BasicTypeDeclaration::FLOAT)
      r_leading_components = 1;
    else if (basic && basic->kind == BasicTypeDeclaration::VECTOR && basic->size < 4)
      r_leading_components = basic->size;
    r_leading_type = frag_out->type_declaration;
  }
  // Stays false for the renamed output, whose declaration is now null.
  r_reference_removed = reference.declaration && nodes_to_remove.count(reference.declaration);
}

RefPtr<Expression> StructuralFeatureConverter::leading_components(const RefPtr<Expression> &vector,
                                                                   std::uint32_t count, TypeDeclaration *type) {
  // For example, count 2 gives the group "xy" with components 0 and 1, and the swizzle takes the
  // vector's source and line.
  RefPtr<Swizzle> swizzle(new Swizzle);
  swizzle->source = vector->source;
  swizzle->line = vector->line;
  swizzle->oper = &Operator::get_operator(".", Operator::POSTFIX);
  swizzle->left = vector;
  swizzle->component_group = std::string("xyzw", count);
  swizzle->count = count;
  for (std::uint8_t i = 0; i < count && i < 4; ++i)
    swizzle->components[i] = i;
  swizzle->type = type;
  return swizzle;
}

void StructuralFeatureConverter::visit(MemberAccess &access) {
  r_reference_removed = false;
  // The left side is visited first; its visit resets r_replacement, so this access's replacement
  // can only be set afterwards.
  visit(access.left);
  // For example, the gl_Position of gl_in[i].gl_Position is checked as a built-in variable.
  if (!in_builtin && access.member.rfind("gl_", 0) == 0)
    check_builtin_variable(access, access.member);
  // A member of a flattened block is now a variable of its own.
  if (auto reference = exact_cast<VariableReference>(access.left.get());
      reference && reference->declaration && nodes_to_remove.count(reference->declaration)) {
    // The new reference has only a name and is bound when the stage is resolved again; an access
    // to member color through an unnamed block's instance becomes plain color.
    RefPtr<VariableReference> member(new VariableReference);
    member->name = access.member;
    r_replacement = member;
  }
}

void StructuralFeatureConverter::visit(Assignment &assignment) {
  TraversingVisitor::visit(assignment);
  // The target keeps a declaration pointer of its own, apart from the reference's, so it is
  // cleared as well and no link to the removed output remains.
  if (frag_out && assignment.target.declaration == frag_out)
    assignment.target.declaration = nullptr;
}

void StructuralFeatureConverter::visit(FunctionCall &call) {
  bool vec4_shadow_lookup = false;
  // Only calls to built-ins are checked or renamed.
  if (!in_builtin && call.declaration && call.declaration->source == -1) {
    const ImageTypeDeclaration *image = nullptr;
    // The table's texture functions have no old per-dimension names.
    if (call.name.rfind("texture", 0) == 0 && !call.arguments.empty() && !find_builtin_function(call.name))
      image = exact_cast<const ImageTypeDeclaration>(call.arguments.front()->type);
    // For example, texture on a sampler2D becomes texture2D before unified sampling, while
    // textureLod stays an error outside vertex stages.
    if (image && !supports_unified_sampling_functions()) {
      // The old explicit-level lookups exist in vertex stages only.
      if (call.name.find("Lod") != std::string::npos && stage->type != Stage::VERTEX)
        add_error_once(call, format("Function %s is not supported", call.name));
      else {
        rename_texture_function(call, *image);
        // Under the old names shadow lookups return a vec4, so the result is cut to its first
        // component below.
        vec4_shadow_lookup = image->shadow;
      }
    } else if (!supports_builtin_function(call)) {
      add_error_once(call, format("Function %s is not supported", call.name));
    }
  }
  // Arguments are visited before r_leading_components is set, because each argument's visit clears
  // it.
  for (RefPtr<Expression> &argument : call.arguments)
    visit(argument);
  // The old depth-comparing lookups give the result in every component of a vec4, where
  // the unified ones give the float.
  if (vec4_shadow_lookup) {
    // call.type is the float that the unified lookup returns, so the .x swizzle gets that type.
    r_leading_components = 1;
    r_leading_type = call.type;
  }
}

bool StructuralFeatureConverter::supports_builtin_function(const FunctionCall &call) {
  // Integer overloads of these came with the unsigned types, a boolean selector for mix later.
  static const std::set<std::string> integer_overloads = {"abs", "sign", "min", "max", "clamp"};
  static const Availability integer_overload{{1, 30}, {3, 0}};
  static const Availability boolean_mix{{4, 50}, {3, 10}};
  // A function in the table goes by its entry; a function not there may still be an overload that
  // needs a later version.
  const Availability *availability = find_builtin_function(call.name);
  if (!availability && !call.arguments.empty()) {
    // For example, min(int, int) takes the integer overload's requirement and mix(vec3, vec3,
    // bvec3) takes the boolean one.
    if (integer_overloads.count(call.name) && has_scalar_kind(*call.arguments.front(), BasicTypeDeclaration::INT))
      availability = &integer_overload;
    else if (call.name == "mix" && call.arguments.size() == 3 &&
             has_scalar_kind(*call.arguments.back(), BasicTypeDeclaration::BOOL))
      availability = &boolean_mix;
  }
  // A function with no requirement found is taken as supported.
  return !availability || check_availability(*availability);
}

void StructuralFeatureConverter::rename_texture_function(FunctionCall &call, const ImageTypeDeclaration &image) {
  // The part after "texture" is kept: "textureProjLod" on a sampler2D gives "texture2DProjLod",
  // and "texture" on a samplerCubeShadow gives "shadowCube".
  std::string suffix = call.name.substr(7);
  std::string name = image.shadow ? "shadow" : "texture";
  switch (image.dimensions) {
  case ImageTypeDeclaration::ONE:
    name += "1D";
    break;
  case ImageTypeDeclaration::TWO:
    name += "2D";
    break;
  case ImageTypeDeclaration::THREE:
    name += "3D";
    break;
  case ImageTypeDeclaration::CUBE:
    name += "Cube";
    break;
  }
  if (image.array) {
    name += "Array";
    // 1D and 2D arrays record EXT_texture_array; cube arrays are not checked here.
    if (image.dimensions == ImageTypeDeclaration::ONE || image.dimensions == ImageTypeDeclaration::TWO)
      check_extension(&Features::ext_texture_array);
  }
  call.name = name + suffix;
}

}  // namespace Qel::GL::SL
