/*
 * Walks a stage's top-level statements in order, linking type names to declarations through
 * Stage::types, which add_to_types fills as declarations are met. Derived array and image types
 * are made once, cached by key in array_types and image_types, and inserted before the top-level
 * statement being visited. Inserted types are not visited in this run, so the true result tells
 * the caller to run again. A block struct is skipped where it is declared, and its members are
 * resolved when its instance variable is met.
 */
#include "gl/glsl/type_resolver.h"

#include <regex>

#include "gl/glsl/tree_utils.h"

namespace Qel::GL::SL {

namespace {

// Float and normalised formats only: integer formats keep the generic image type.
bool is_float_image_format(const std::string &name) {
  // Example: rgba8 and r32f match; rgba32ui and rgb8 do not.
  static const std::regex pattern("^(r|rg|rgba)(8|16|8_snorm|16_snorm|16f|32f)$");
  return std::regex_match(name, pattern);
}

}  // namespace

bool TypeResolver::apply(Stage &s) {
  stage = &s;
  type_map.take(stage->types);
  any_resolved = false;
  type_insert_point = stage->content.body.end();
  block_member_type_insert_point = stage->content.body.end();
  stage->content.visit(*this);
  return any_resolved;
}

// Expressions hold no declarations; their types are the expression pass's.
void TypeResolver::visit(RefPtr<Expression> &) {}

void TypeResolver::visit(Block &block) {
  for (auto i = block.body.begin(); i != block.body.end(); ++i) {
    // Only top-level positions are insertion points, so a type needed in a function body goes
    // before the whole function.
    if (!block.parent)
      type_insert_point = i;
    (*i)->visit(*this);
  }
}

void TypeResolver::resolve_type(TypeDeclaration *&target, const std::string &name, bool array,
                                const Layout *layout) {
  TypeDeclaration *type = nullptr;
  auto found = stage->types.find(name);
  if (found != stage->types.end()) {
    type = found->second;
    auto alias = alias_map.find(type);
    if (alias != alias_map.end())
      type = alias->second;
  }
  if (type) {
    // Example: image2D with layout(rgba8) becomes image2D_rgba8, and a variable that is an array
    // then gets image2D_rgba8[].
    auto image = layout && !layout->qualifiers.empty() ? exact_cast<ImageTypeDeclaration>(type) : nullptr;
    if (image) {
      for (const Layout::Qualifier &qualifier : layout->qualifiers)
        if (is_float_image_format(qualifier.name)) {
          type = get_image_type(*image, qualifier.name);
          break;
        }
    }
    if (array)
      type = get_array_type(*type);
  }
  // An unknown name gives null, which also counts as a change when a link was set before.
  if (type != target)
    any_resolved = true;
  target = type;
}

TypeDeclaration *TypeResolver::get_array_type(TypeDeclaration &element) {
  // Inside a block other than a buffer block, an array is a type apart with extended alignment:
  // float there keys (float, true).
  bool extended = iface_block && iface_block->interface != "buffer";
  auto key = std::make_pair(&element, extended);
  auto found = array_types.find(key);
  if (found != array_types.end())
    return found->second;

  auto array = new BasicTypeDeclaration;
  array->source = -2;
  array->line = 1;
  array->name = element.name + "[]";
  array->kind = BasicTypeDeclaration::ARRAY;
  array->sign = true;
  array->extended_alignment = extended;
  array->base = element.name;
  array->base_type = &element;
  insert_type(array);
  array_types[key] = array;
  return array;
}

TypeDeclaration *TypeResolver::get_image_type(ImageTypeDeclaration &image, const std::string &format) {
  if (format.empty())
    return &image;
  auto key = std::make_pair(static_cast<TypeDeclaration *>(&image), format);
  auto found = image_types.find(key);
  if (found != image_types.end())
    return found->second;

  auto variant = new ImageTypeDeclaration;
  variant->source = -2;
  variant->line = image.line;
  variant->name = image.name + "_" + format;
  variant->dimensions = image.dimensions;
  variant->array = image.array;
  variant->sampled = image.sampled;
  variant->shadow = image.shadow;
  variant->multisample = image.multisample;
  variant->base = image.base;
  variant->base_type = image.base_type;
  variant->format = format;
  variant->base_image = &image;
  insert_type(variant);
  image_types[key] = variant;
  return variant;
}

// The new type lies before the statement that needs it, so later runs meet it first.
void TypeResolver::insert_type(TypeDeclaration *type) {
  stage->content.body.insert(type_insert_point, RefPtr<Statement>(type));
  any_resolved = true;
}

void TypeResolver::add_to_types(TypeDeclaration &type) {
  type_map.emplace(stage->types, type.name, &type);
}

void TypeResolver::visit(BasicTypeDeclaration &type) {
  resolve_type(type.base_type, type.base, false);
  auto base = exact_cast<BasicTypeDeclaration>(type.base_type);
  if (type.kind == BasicTypeDeclaration::VECTOR && base && base->kind == BasicTypeDeclaration::VECTOR) {
    type.kind = BasicTypeDeclaration::MATRIX;
    // Example: a vector of 3 whose base is a vector of 4 becomes a matrix of 3 columns of 4, size
    // 3 | 4 << 16 = 262147. The kind is then MATRIX, so a later run does not do this again.
    type.size |= base->size << 16;
  } else if (type.kind == BasicTypeDeclaration::ALIAS && type.base_type) {
    alias_map[&type] = type.base_type;
  } else if (type.kind == BasicTypeDeclaration::ARRAY && type.base_type) {
    // Declared array types enter the cache, so get_array_type reuses them and does not make a
    // second float[].
    array_types[std::make_pair(type.base_type, type.extended_alignment)] = &type;
  }
  add_to_types(type);
}

void TypeResolver::visit(ImageTypeDeclaration &type) {
  resolve_type(type.base_type, type.base, false);
  if (!type.format.empty() && type.base_image)
    image_types[std::make_pair(static_cast<TypeDeclaration *>(type.base_image), type.format)] = &type;
  add_to_types(type);
}

void TypeResolver::visit(StructDeclaration &strct) {
  add_to_types(strct);
  // The members wait for the instance variable, which holds the block's interface; the position is
  // kept so member types go before this struct.
  if (!strct.block_name.empty()) {
    block_member_type_insert_point = type_insert_point;
    return;
  }
  VariableDeclaration *saved = iface_block;
  iface_block = strct.block_declaration;
  strct.members.visit(*this);
  iface_block = saved;
}

void TypeResolver::visit_block_members(StructDeclaration &strct, VariableDeclaration *instance) {
  StatementPosition saved_point = type_insert_point;
  VariableDeclaration *saved_block = iface_block;
  type_insert_point = block_member_type_insert_point;
  iface_block = instance;
  strct.members.visit(*this);
  type_insert_point = saved_point;
  iface_block = saved_block;
}

void TypeResolver::visit(VariableDeclaration &variable) {
  resolve_type(variable.type_declaration, variable.type, variable.array, variable.layout.get());
  variable.block_declaration = nullptr;

  // The ultimate base reaches the struct through an array, so an array of block instances is
  // linked as well.
  auto strct = exact_cast<StructDeclaration>(get_ultimate_base_type(variable.type_declaration));
  if (strct && !strct->block_name.empty()) {
    variable.block_declaration = strct;
    strct->block_declaration = &variable;
    strct->extended_alignment = true;
    visit_block_members(*strct, &variable);
  }

  if (iface_block) {
    if (variable.interface == iface_block->interface)
      variable.interface.clear();
    // Only a member whose type is the struct itself is marked here.
    if (auto member_struct = exact_cast<StructDeclaration>(variable.type_declaration))
      member_struct->extended_alignment = true;
  }
}

void TypeResolver::visit(FunctionDeclaration &function) {
  resolve_type(function.return_type_declaration, function.return_type, false);
  TraversingVisitor::visit(function);
}

}  // namespace Qel::GL::SL
