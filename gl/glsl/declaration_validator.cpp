/*
 * Checks the declarations of one stage against the target's rules and reports each violation
 * through error. The traversal carries context in fields: scope_type, the current variable, the
 * enclosing interface block and the interface layout. A Restore guard sets each of these for the
 * extent of one visit, so nested visits see their context and the outer value comes back on
 * return. check_qualifier judges each layout qualifier against that context and records primitive,
 * vertex-count and workgroup qualifiers as they are seen. After the traversal, check_stage_layouts
 * reports the ones the stage type needs but lacks, so apply must set features and stage before
 * visiting.
 */
#include "gl/glsl/declaration_validator.h"

#include <set>

#include "gl/glsl/builtin_availability.h"
#include "gl/glsl/tree_utils.h"
#include "strings/format.h"

namespace Qel::GL::SL {

namespace {

// Saves the field, sets the new value, and restores the saved value on scope exit, exception paths
// included. Copying is deleted so the field cannot be restored twice.
template <typename T>
class Restore {
public:
  Restore(T &field, T value) : field(field), saved(field) { field = value; }
  ~Restore() { field = saved; }
  Restore(const Restore &) = delete;
  Restore &operator=(const Restore &) = delete;

private:
  T &field;
  T saved;
};

// Image format names accepted as layout qualifiers on image variables.
const std::set<std::string> image_formats = {
    "rgba32f",      "rgba16f",     "rg32f",      "rg16f",     "r32f",      "r16f",
    "rgba16",       "rgba8",       "rg16",       "rg8",       "r16",       "r8",
    "rgba16_snorm", "rgba8_snorm", "rg16_snorm", "rg8_snorm", "r16_snorm", "r8_snorm"};

const BasicTypeDeclaration *as_basic(const TypeDeclaration *type) {
  return exact_cast<const BasicTypeDeclaration>(type);
}

bool is_basic_kind(const TypeDeclaration *type, BasicTypeDeclaration::Kind kind) {
  const BasicTypeDeclaration *basic = as_basic(type);
  return basic && basic->kind == kind;
}

const ImageTypeDeclaration *image_base(const VariableDeclaration &variable) {
  return exact_cast<const ImageTypeDeclaration>(get_ultimate_base_type(variable.type_declaration));
}

// Array layers are stripped first, so an array of mat4 counts as a matrix.
bool is_matrix(const TypeDeclaration *type) {
  while (is_basic_kind(type, BasicTypeDeclaration::ARRAY))
    type = as_basic(type)->base_type;
  return is_basic_kind(type, BasicTypeDeclaration::MATRIX);
}

bool holds_struct(const TypeDeclaration *type) {
  while (is_basic_kind(type, BasicTypeDeclaration::ARRAY))
    type = as_basic(type)->base_type;
  return exact_cast<const StructDeclaration>(type);
}

// Compares by address, so only the actual last member node matches.
bool is_last_member(const StructDeclaration &block, const VariableDeclaration &member) {
  return !block.members.body.empty() && block.members.body.back().get() == &member;
}

}  // namespace

const char *DeclarationValidator::describe_declaration(ScopeType scope) {
  switch (scope) {
  case GLOBAL:
    return "global variable";
  case STRUCT:
    return "struct member";
  case INTERFACE_BLOCK:
    return "interface block member";
  case FUNCTION_PARAM:
    return "function parameter";
  case FUNCTION:
    return "local variable";
  }
  // Reached only for a value outside the enum.
  return "variable";
}

void DeclarationValidator::apply(Stage &s, const Features &target) {
  features = target;
  stage = &s;
  s.content.visit(*this);
  check_stage_layouts();
}

void DeclarationValidator::check_stage_layouts() {
  // Errors go at main() if the stage has it, else at the first top-level node whose source number
  // is at least 1.
  Node *place = nullptr;
  if (auto main = stage->functions.find("main()"); main != stage->functions.end())
    place = main->second;
  for (auto i = stage->content.body.begin(); !place && i != stage->content.body.end(); ++i)
    if ((*i)->source >= 1)
      place = i->get();
  // Without either the errors stand at the content block, source 0, line 1.
  Node &at = place ? *place : stage->content;

  // Vertex and fragment stages need no layout qualifier, so they fall to default.
  switch (stage->type) {
  case Stage::TESS_CONTROL:
    if (!have_output_vertex_count)
      error(at, "No vertex count qualifier found on output");
    break;
  case Stage::TESS_EVAL:
    if (!have_input_primitive)
      error(at, "No primitive type qualifier found on input");
    break;
  case Stage::GEOMETRY:
    if (!have_input_primitive)
      error(at, "No primitive type qualifier found on input");
    if (!have_output_primitive)
      error(at, "No primitive type qualifier found on output");
    if (!have_output_vertex_count)
      error(at, "No vertex count qualifier found on output");
    break;
  case Stage::COMPUTE:
    if (!have_workgroup_size)
      error(at, "No workgroup size qualifier found");
    break;
  default:
    break;
  }
}

// A variable is tested first, so a member inside a block is described as a member, not as the
// block.
std::string DeclarationValidator::default_description() const {
  if (variable)
    return describe_declaration(scope_type);
  if (iface_block)
    return "interface block";
  if (iface_layout)
    return format("interface '%s'", iface_layout->interface);
  return "unknown declaration";
}

// An empty result means allowed; otherwise the result completes the phrase "not allowed on ...".
// requires_value is set alongside, and the caller uses it only when the qualifier is allowed.
std::string DeclarationValidator::check_qualifier(const Layout::Qualifier &qualifier, bool &requires_value) {
  const std::string &name = qualifier.name;
  const Stage::Type type = stage->type;
  const bool layout_in = iface_layout && iface_layout->interface == "in";
  const bool layout_out = iface_layout && iface_layout->interface == "out";
  const bool uniform_block = iface_block && iface_block->interface == "uniform";
  const std::string refused = default_description();
  requires_value = false;

  if (name == "location") {
    requires_value = true;
    return variable && scope_type == GLOBAL ? "" : refused;
  }
  // On a variable, binding and set are allowed only for global uniform images. `layout(binding=0)
  // uniform float x;` gives "variable of non-opaque type".
  if (name == "binding" || name == "set") {
    requires_value = true;
    if (variable) {
      if (variable->interface == "uniform" && scope_type == GLOBAL && image_base(*variable))
        return "";
      return variable->interface == "uniform" ? "variable of non-opaque type" : "non-uniform variable";
    }
    if (iface_block)
      return iface_block->interface == "uniform" || iface_block->interface == "buffer" ? ""
                                                                                        : "non-uniform interface block";
    return refused;
  }
  if (name == "constant_id") {
    requires_value = true;
    if (!variable || scope_type != GLOBAL)
      return refused;
    if (!variable->constant)
      return "non-constant variable";
    // The INT kind covers both int and uint, so both are accepted; float and vector constants are
    // refused with their type name.
    if (is_basic_kind(variable->type_declaration, BasicTypeDeclaration::BOOL) ||
        is_basic_kind(variable->type_declaration, BasicTypeDeclaration::INT))
      return "";
    return format("variable of type '%s'",
                  variable->type_declaration ? variable->type_declaration->name : variable->type);
  }
  if (name == "offset") {
    requires_value = true;
    return variable && scope_type == INTERFACE_BLOCK && uniform_block ? "" : refused;
  }
  if (name == "align") {
    requires_value = true;
    // Allowed in any uniform block scope, on the block's members.
    return scope_type == INTERFACE_BLOCK && uniform_block ? "" : refused;
  }
  if (name == "points") {
    if (type != Stage::GEOMETRY || !(layout_in || layout_out))
      return refused;
    (layout_in ? have_input_primitive : have_output_primitive) = true;
    return "";
  }
  if (name == "triangles" || name == "lines" || name == "lines_adjacency" || name == "triangles_adjacency" ||
      name == "quads" || name == "isolines") {
    // triangles suits tessellation evaluation or geometry input, quads and isolines only
    // tessellation evaluation, and lines, lines_adjacency and triangles_adjacency only geometry.
    bool allowed = name == "triangles"                      ? type == Stage::TESS_EVAL || type == Stage::GEOMETRY
                   : name == "quads" || name == "isolines" ? type == Stage::TESS_EVAL
                                                            : type == Stage::GEOMETRY;
    if (!allowed || !layout_in)
      return refused;
    have_input_primitive = true;
    return "";
  }
  if (name == "line_strip" || name == "triangle_strip") {
    if (type != Stage::GEOMETRY || !layout_out)
      return refused;
    have_output_primitive = true;
    return "";
  }
  if (name == "invocations") {
    requires_value = true;
    return type == Stage::GEOMETRY && layout_in ? "" : refused;
  }
  if (name == "max_vertices" || name == "vertices") {
    requires_value = true;
    // vertices belongs to tessellation control output and max_vertices to geometry output; both
    // count as the output vertex count.
    if (type != (name == "vertices" ? Stage::TESS_CONTROL : Stage::GEOMETRY) || !layout_out)
      return refused;
    have_output_vertex_count = true;
    return "";
  }
  if (name == "cw" || name == "ccw" || name == "equal_spacing" || name == "fractional_even_spacing" ||
      name == "fractional_odd_spacing")
    return type == Stage::TESS_EVAL && layout_in ? "" : refused;
  if (name == "std140" || name == "std430")
    // Storage blocks take these too: std430 is made for them.
    return iface_block && !variable && (uniform_block || iface_block->interface == "buffer") ? "" : refused;
  if (name == "column_major" || name == "row_major") {
    // On a block it is the majority of every matrix member that does not give its own.
    if (iface_block && !variable)
      return uniform_block || iface_block->interface == "buffer" ? "" : refused;
    if (!variable || scope_type != INTERFACE_BLOCK)
      return refused;
    // On a struct member it is the majority of the struct's matrices.
    return is_matrix(variable->type_declaration) || holds_struct(variable->type_declaration) ? ""
                                                                                           : "non-matrix variable";
  }
  if (name == "push_constant")
    return iface_block && !variable && uniform_block ? "" : refused;
  if (name == "local_size_x" || name == "local_size_y" || name == "local_size_z") {
    requires_value = true;
    if (type != Stage::COMPUTE || !layout_in)
      return refused;
    have_workgroup_size = true;
    return "";
  }
  if (image_formats.count(name)) {
    if (!variable)
      return refused;
    const ImageTypeDeclaration *image = image_base(*variable);
    if (!image)
      return "non-image variable";
    // A sampled image takes no format qualifier, even a listed one.
    return image->sampled ? "sampled image" : "";
  }
  // Any unrecognised name is refused.
  return refused;
}

void DeclarationValidator::visit(Layout &layout) {
  bool push_constant = false;
  bool binding_or_set = false;
  for (const Layout::Qualifier &qualifier : layout.qualifiers) {
    const std::string &name = qualifier.name;
    push_constant = push_constant || name == "push_constant";
    binding_or_set = binding_or_set || name == "binding" || name == "set";
    // `set` is refused outright for a non-Vulkan target, and continue skips the other checks so
    // only one error is given.
    if (name == "set" && features.target_api != VULKAN) {
      error(layout, "Layout qualifier 'set' not allowed when targeting OpenGL");
      continue;
    }
    bool requires_value = false;
    std::string refusal = check_qualifier(qualifier, requires_value);
    // The chain gives at most one error per qualifier.
    if (!refusal.empty())
      error(layout, format("Layout qualifier '%s' not allowed on %s", name, refusal));
    else if (requires_value && !qualifier.has_value)
      error(layout, format("Layout qualifier '%s' requires a value", name));
    else if (!requires_value && qualifier.has_value)
      error(layout, format("Layout qualifier '%s' does not allow a value", name));
  }
  // The two flags are gathered over the whole list, so the conflict is found whatever the
  // qualifier order.
  if (push_constant && binding_or_set)
    error(layout, "Layout qualifier 'push_constant' not allowed together with 'binding' or 'set'");
}

void DeclarationValidator::visit(InterfaceLayout &layout) {
  // iface_layout is set only while this layout's qualifiers are checked.
  Restore<InterfaceLayout *> current(iface_layout, &layout);
  layout.layout.visit(*this);
}

void DeclarationValidator::visit(BasicTypeDeclaration &type) {
  const TypeDeclaration *base = type.base_type;
  switch (type.kind) {
  // Vectors need a bool, int or float base, matrices a vector base, and arrays any base but void.
  case BasicTypeDeclaration::VECTOR:
    if (!is_basic_kind(base, BasicTypeDeclaration::BOOL) && !is_basic_kind(base, BasicTypeDeclaration::INT) &&
        !is_basic_kind(base, BasicTypeDeclaration::FLOAT))
      error(type, format("Invalid base type '%s' for vector type '%s'", type.base, type.name));
    break;
  case BasicTypeDeclaration::MATRIX:
    if (!is_basic_kind(base, BasicTypeDeclaration::VECTOR))
      error(type, format("Invalid base type '%s' for matrix type '%s'", type.base, type.name));
    break;
  case BasicTypeDeclaration::ARRAY:
    if (is_basic_kind(base, BasicTypeDeclaration::VOID))
      error(type, format("Invalid base type '%s' for array type '%s'", type.base, type.name));
    break;
  default:
    break;
  }
}

void DeclarationValidator::visit(ImageTypeDeclaration &type) {
  if (!is_basic_kind(type.base_type, BasicTypeDeclaration::INT) &&
      !is_basic_kind(type.base_type, BasicTypeDeclaration::FLOAT))
    error(type, format("Invalid base type '%s' for image type '%s'", type.base, type.name));
}

void DeclarationValidator::check_name(Node &node, const std::string &name) {
  // SPIR-V carries names for reading only; the built-in module's are the language's own.
  if (features.target_api == VULKAN || node.source < 0)
    return;
  const Availability *reserved = find_reserved_word(name);
  // The version that reserves the word depends on the API: `reserved->es` for OpenGL ES, otherwise
  // `reserved->desktop`.
  if (reserved && features.glsl_version >= (features.target_api == OPENGL_ES ? reserved->es : reserved->desktop))
    error(node, format("Name '%s' is reserved in the target language", name));
}

void DeclarationValidator::visit(StructDeclaration &strct) {
  // A non-empty block_name makes this an interface block: its block name is checked, and its
  // members are visited with INTERFACE_BLOCK scope and that block's instance variable as
  // iface_block.
  check_name(strct, strct.block_name.empty() ? strct.name : strct.block_name);
  Restore<ScopeType> scope(scope_type, strct.block_name.empty() ? STRUCT : INTERFACE_BLOCK);
  Restore<VariableDeclaration *> block(iface_block, strct.block_name.empty() ? nullptr : strct.block_declaration);
  TraversingVisitor::visit(strct);
}

void DeclarationValidator::visit(FunctionDeclaration &function) {
  check_name(function, function.name);
  BlockScope block(current_block, &function.body);
  {
    // Parameters are checked under FUNCTION_PARAM scope and the body under FUNCTION scope.
    Restore<ScopeType> scope(scope_type, FUNCTION_PARAM);
    for (RefPtr<VariableDeclaration> &parameter : function.parameters)
      parameter->visit(*this);
  }
  Restore<ScopeType> scope(scope_type, FUNCTION);
  function.body.visit(*this);
}

void DeclarationValidator::check_interpolation(VariableDeclaration &var) {
  const std::string &iface = var.interface;
  const bool patch = var.sampling == "patch";
  // The else-if chain gives at most one of its errors; the per-patch check below can add a second.
  if (iface == "in" && stage->type == Stage::VERTEX)
    error(var, "Interpolation qualifier not allowed on vertex input");
  else if (iface == "out" && stage->type == Stage::FRAGMENT)
    error(var, "Interpolation qualifier not allowed on fragment output");
  else if ((iface != "in" && iface != "out") || scope_type == FUNCTION_PARAM || scope_type == FUNCTION)
    error(var, "Interpolation qualifier not allowed on non-interpolated variable");
  else if (patch && !(iface == "out" && stage->type == Stage::TESS_CONTROL) &&
           !(iface == "in" && stage->type == Stage::TESS_EVAL))
    error(var, "Per-patch variables only allowed on tessellation control output or tessellation evaluation input");
  if (patch && !var.interpolation.empty())
    error(var, "Interpolation qualifier not allowed on per-patch variable");
}

void DeclarationValidator::check_type(VariableDeclaration &var) {
  const std::string described = describe_declaration(scope_type);
  const TypeDeclaration *type = var.type_declaration;
  BasicTypeDeclaration::Kind kind = BasicTypeDeclaration::ALIAS;
  // Basic layers are unwrapped down to the innermost type, so kind ends as the innermost basic
  // kind: bool[4] and bvec2 both count as BOOL, and an array of images leaves type at the image.
  for (const BasicTypeDeclaration *basic = as_basic(type); basic; basic = as_basic(type)) {
    kind = basic->kind;
    type = basic->base_type;
  }

  if (auto image = exact_cast<const ImageTypeDeclaration>(type)) {
    if (scope_type == GLOBAL) {
      // Images are allowed on global uniforms and on parameters, and nowhere else.
      if (var.interface != "uniform")
        error(var, format("Type '%s' only allowed with uniform interface", image->name));
    } else if (scope_type != FUNCTION_PARAM) {
      error(var, format("Type '%s' not allowed on %s", image->name, described));
    }
    return;
  }

  // A block instance's members are checked by their own visits, so only the stage-side rule
  // applies here.
  if (var.block_declaration) {
    if (stage->type == Stage::VERTEX && var.interface == "in")
      error(var, "Interface block not allowed on vertex shader input");
    else if (stage->type == Stage::FRAGMENT && var.interface == "out")
      error(var, "Interface block not allowed on fragment shader output");
    return;
  }
  if (!var.type_declaration)
    return;
  if (kind == BasicTypeDeclaration::VOID) {
    error(var, "Type 'void' not allowed on variable");
  } else if (kind == BasicTypeDeclaration::BOOL && var.source != -1) {
    if (scope_type == INTERFACE_BLOCK)
      error(var, "Type 'bool' not allowed in an interface block");
    // A parameter's "in" or "out" says how it is passed, not that it is an interface.
    else if (!var.interface.empty() && scope_type != FUNCTION_PARAM)
      error(var, "Type 'bool' not allowed on interface variable");
  }
}

void DeclarationValidator::visit(VariableDeclaration &var) {
  const bool instance = var.block_declaration != nullptr;
  // For a block instance, variable is null while its layout is checked, so default_description
  // calls it "interface block" and its qualifiers are judged as the block's.
  Restore<VariableDeclaration *> block(iface_block, instance ? &var : iface_block);
  Restore<VariableDeclaration *> current(variable, instance ? nullptr : &var);
  const std::string described = describe_declaration(scope_type);
  // The parser names an unnamed instance "<interface> <block>".
  if (var.name.find(' ') == std::string::npos)
    check_name(var, var.name);

  if (var.layout) {
    // Layout qualifiers are accepted only on global variables and block members.
    if (scope_type == GLOBAL || scope_type == INTERFACE_BLOCK)
      var.layout->visit(*this);
    else
      error(var, format("Layout qualifier not allowed on %s", described));
  }

  if (var.constant) {
    if (scope_type == STRUCT || scope_type == INTERFACE_BLOCK)
      error(var, format("Constant qualifier not allowed on %s", described));
    if (!var.init_expression)
      error(var, "Constant variable must have an initializer");
  }

  if (!var.interpolation.empty() || !var.sampling.empty())
    check_interpolation(var);

  if (!var.interface.empty()) {
    // A member's interface must match its block's: "out" inside an "in" block is reported.
    if (iface_block && iface_block->interface != var.interface)
      error(var, format("Mismatched interface qualifier '%s' inside '%s' block", var.interface,
                        iface_block->interface));
    else if (scope_type == STRUCT || scope_type == FUNCTION)
      error(var, format("Interface qualifier not allowed on %s", described));
    else if (scope_type == GLOBAL && var.interface == "uniform" && !instance && features.target_api == VULKAN &&
             !image_base(var))
      error(var, "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope");
  }

  check_type(var);

  // GLSL sizes a tessellation stage's per-vertex inputs by gl_MaxPatchVertices itself.
  bool tessellation_input = var.interface == "in" && var.sampling != "patch" && scope_type == GLOBAL &&
                            (stage->type == Stage::TESS_CONTROL || stage->type == Stage::TESS_EVAL);
  // An unsized array is accepted only as the last member of a buffer block, apart from the
  // tessellation inputs above.
  if (var.array && !var.array_size && !tessellation_input) {
    bool storage_member = iface_block && iface_block->interface == "buffer" && scope_type == INTERFACE_BLOCK;
    if (!storage_member)
      error(var, "Array must have a size");
    else if (!is_last_member(*iface_block->block_declaration, var))
      error(var, "Unsized array is only allowed at the end of a storage block");
  }

  if (var.init_expression) {
    // The initializer's expression is visited only where an initializer is allowed, so a rejected
    // one gives a single error.
    if (scope_type == GLOBAL && !var.constant)
      error(var, format("Initializer not allowed on non-constant %s", described));
    else if (scope_type == GLOBAL || scope_type == FUNCTION)
      visit(var.init_expression);
    else
      error(var, format("Initializer not allowed on %s", described));
  }
}

}  // namespace Qel::GL::SL
