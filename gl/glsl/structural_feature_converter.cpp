#include "gl/glsl/structural_feature_converter.h"

#include "gl/glsl/node_remover.h"
#include "gl/glsl/tree_utils.h"
#include "strings/format.h"

namespace Qel::GL::SL {

void StructuralFeatureConverter::visit_stage() {
  if (!supports_stage(stage->type)) {
    add_error(format("Stage %s is not supported", Stage::get_stage_name(stage->type)));
    return;
  }
  stage->content.visit(*this);
  NodeRemover().apply(*stage, nodes_to_remove);
}

void StructuralFeatureConverter::visit(Block &block) {
  if (&block != &stage->content) {
    TraversingVisitor::visit(block);
    return;
  }
  BlockScope scope(current_block, &block);
  for (insertion_point = block.body.begin(); insertion_point != block.body.end(); ++insertion_point)
    (*insertion_point)->visit(*this);
}

void StructuralFeatureConverter::visit(VariableDeclaration &variable) {
  if (variable.block_declaration)
    convert_interface_block(variable);
  // gl_FragDepth is an output of its own.
  if ((variable.interface == "in" || variable.interface == "out") && !supports_unified_interface_syntax() &&
      stage->type == Stage::FRAGMENT && variable.interface == "out" && variable.name.rfind("gl_", 0) != 0) {
    if (!frag_out) {
      frag_out = &variable;
      nodes_to_remove.insert(&variable);
    } else {
      // Only one output can become gl_FragColor.
      add_error("EXT_gpu_shader4 required for multiple fragment shader outputs");
    }
  }
  TraversingVisitor::visit(variable);
}

void StructuralFeatureConverter::convert_interface_block(VariableDeclaration &instance) {
  bool push = has_layout_qualifier(instance.layout.get(), "push_constant");
  if (supports_interface_blocks(instance.interface) && (!push || features.target_api == VULKAN))
    return;
  // The parser names an unnamed instance "<interface> <block>".
  if (instance.name.find(' ') == std::string::npos) {
    add_error("ARB_uniform_buffer_object required for interface block instances");
    return;
  }
  Block &members = instance.block_declaration->members;
  for (RefPtr<Statement> &member : members.body)
    if (auto variable = dynamic_cast<VariableDeclaration *>(member.get()))
      variable->interface = instance.interface;
  stage->content.body.splice(insertion_point, members.body);
  nodes_to_remove.insert(&instance);
  nodes_to_remove.insert(instance.block_declaration);
}

void StructuralFeatureConverter::visit(RefPtr<Expression> &expression) {
  r_replacement.reset();
  expression->visit(*this);
  if (r_replacement)
    expression = r_replacement;
  r_replacement.reset();
}

void StructuralFeatureConverter::visit(VariableReference &reference) {
  if (frag_out && reference.declaration == frag_out) {
    reference.name = "gl_FragColor";
    reference.declaration = nullptr;
  }
  r_reference_removed = reference.declaration && nodes_to_remove.count(reference.declaration);
}

void StructuralFeatureConverter::visit(MemberAccess &access) {
  r_reference_removed = false;
  visit(access.left);
  // A member of a flattened block is now a variable of its own.
  if (auto reference = dynamic_cast<VariableReference *>(access.left.get());
      reference && reference->declaration && nodes_to_remove.count(reference->declaration)) {
    RefPtr<VariableReference> member(new VariableReference);
    member->name = access.member;
    r_replacement = member;
  }
}

void StructuralFeatureConverter::visit(Assignment &assignment) {
  TraversingVisitor::visit(assignment);
  if (frag_out && assignment.target.declaration == frag_out)
    assignment.target.declaration = nullptr;
}

void StructuralFeatureConverter::visit(FunctionCall &call) {
  if (call.declaration && call.declaration->source == -1) {
    const ImageTypeDeclaration *image = nullptr;
    if (call.name.rfind("texture", 0) == 0 && !call.arguments.empty())
      image = dynamic_cast<const ImageTypeDeclaration *>(call.arguments.front()->type);
    if (image && !supports_unified_sampling_functions())
      rename_texture_function(call, *image);
    else if (!supports_builtin_function(call.name))
      add_error(format("Function %s is not supported", call.name));
  }
  for (RefPtr<Expression> &argument : call.arguments)
    visit(argument);
}

bool StructuralFeatureConverter::supports_builtin_function(const std::string &name) {
  // The integer bit functions came with GLSL 4.00, the explicit derivative precision with 4.50.
  static const std::set<std::string> bit_functions = {"bitfieldExtract", "bitfieldInsert", "bitfieldReverse",
                                                      "bitCount",        "findLSB",        "findMSB"};
  static const std::set<std::string> derivative_functions = {"dFdxFine",   "dFdyFine",   "fwidthFine",
                                                             "dFdxCoarse", "dFdyCoarse", "fwidthCoarse"};
  if (bit_functions.count(name))
    return check_version({4, 0}) || check_extension(&Features::arb_gpu_shader5);
  if (derivative_functions.count(name))
    return check_version({4, 50});
  return true;
}

void StructuralFeatureConverter::rename_texture_function(FunctionCall &call, const ImageTypeDeclaration &image) {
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
    if (image.dimensions == ImageTypeDeclaration::ONE || image.dimensions == ImageTypeDeclaration::TWO)
      check_extension(&Features::ext_texture_array);
  }
  call.name = name + suffix;
}

}  // namespace Qel::GL::SL
