/*
 * Maps the shader tree's type declarations to SPIR-V type ids, writing each type instruction into
 * the globals section once and reusing its id afterwards. Scalars and vectors of 32-bit components
 * go through a cache keyed by kind, signedness and count. Pointer and array types have caches of
 * their own keyed by their operands, while other types are first matched against already declared
 * equivalent types. Array strides, member offsets, matrix strides and majorness come from
 * MemoryRequirementsCalculator and the members' layout qualifiers, so structs of equal shape but
 * different layout become distinct types. The extended_layout flag, set by a Scoped guard while a
 * struct's members are resolved, carries the struct's alignment into its members' array types.
 */
#include <stdexcept>

#include "core/except.h"
#include "gl/glsl/except.h"
#include "gl/glsl/memory_requirements_calculator.h"
#include "gl/glsl/spirv_codes.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/spirv_scoped.h"
#include "gl/glsl/tree_utils.h"
#include "gl/glsl/type_comparer.h"
#include "gl/glsl/type_queries.h"

namespace Qel::GL::SL {

using namespace SpirV;

namespace {

// Rounds value up to a multiple of alignment, and an alignment of zero leaves the value unchanged.
// For example, 20 with alignment 16 gives (20 + 15) / 16 * 16 = 32.
std::uint32_t round_up(std::uint32_t value, std::uint32_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// Only types without a base type qualify. Void and bool qualify at any size, while int and float
// need size 32. These are exactly the kinds get_standard_type_id can emit.
bool is_32_bit_scalar(const BasicTypeDeclaration &type) {
  if (type.base_type)
    return false;
  if (type.kind == BasicTypeDeclaration::VOID || type.kind == BasicTypeDeclaration::BOOL)
    return true;
  return (type.kind == BasicTypeDeclaration::INT || type.kind == BasicTypeDeclaration::FLOAT) && type.size == 32;
}

// The type under any number of array layers.
TypeDeclaration *strip_arrays(TypeDeclaration *type) {
  // exact_cast yields null for anything but a BasicTypeDeclaration, which ends the loop, so a
  // struct or image element is returned as found.
  while (auto *basic = exact_cast<BasicTypeDeclaration>(type)) {
    if (basic->kind != BasicTypeDeclaration::ARRAY)
      break;
    type = basic->base_type;
  }
  return type;
}

}  // namespace

// The one-letter detail tells scalar kinds apart in the cache. Sign matters only for INT, so
// signed and unsigned ints get separate ids. Any other kind throws invalid_argument.
SpirVGenerator::TypeKey::TypeKey(BasicTypeDeclaration::Kind kind, bool sign) : type_id(0) {
  switch (kind) {
  case BasicTypeDeclaration::VOID:
    detail = 'v';
    break;
  case BasicTypeDeclaration::BOOL:
    detail = 'b';
    break;
  case BasicTypeDeclaration::INT:
    detail = sign ? 'i' : 'u';
    break;
  case BasicTypeDeclaration::FLOAT:
    detail = 'f';
    break;
  default:
    throw std::invalid_argument("TypeKey::TypeKey");
  }
}

// Returns the id of a 32-bit scalar or, for count above one, of a vector of count such scalars,
// emitting the type on first request. A vector first resolves its scalar recursively, so the
// scalar is declared before the vector that names it. For example, FLOAT with count 3 first yields
// the float id, then keys the vector on that id and 3.
std::uint32_t SpirVGenerator::get_standard_type_id(BasicTypeDeclaration::Kind kind, std::uint32_t count,
                                                   bool sign) {
  if (kind != BasicTypeDeclaration::VOID && kind != BasicTypeDeclaration::BOOL && kind != BasicTypeDeclaration::INT &&
      kind != BasicTypeDeclaration::FLOAT)
    throw std::invalid_argument("SpirVGenerator::get_standard_type_id");
  std::uint32_t scalar_id = count > 1 ? get_standard_type_id(kind, 1, sign) : 0;
  TypeKey key = count > 1 ? TypeKey(scalar_id, count) : TypeKey(kind, sign);
  // emplace with id 0 both looks up and reserves the slot. On a hit the cached id is returned and
  // nothing is written.
  auto [i, inserted] = standard_type_ids.emplace(key, 0);
  if (!inserted)
    return i->second;

  std::uint32_t id = i->second = next_free_id();
  // Ints and floats written here are always 32 bits wide. Other widths are emitted by
  // visit(BasicTypeDeclaration) instead.
  if (count > 1)
    writer.write_op(content.globals, OP_TYPE_VECTOR, id, scalar_id, count);
  else if (kind == BasicTypeDeclaration::VOID)
    writer.write_op(content.globals, OP_TYPE_VOID, id);
  else if (kind == BasicTypeDeclaration::BOOL)
    writer.write_op(content.globals, OP_TYPE_BOOL, id);
  else if (kind == BasicTypeDeclaration::INT)
    writer.write_op(content.globals, OP_TYPE_INT, id, 32, sign ? 1 : 0);
  else
    writer.write_op(content.globals, OP_TYPE_FLOAT, id, 32);
  return id;
}

// Looks only at the signed scalar key, so for INT it matches the signed int id and not the
// unsigned one. It is false for a kind that was never emitted. write_constant uses it to recognise
// the bool type.
bool SpirVGenerator::is_standard_type(std::uint32_t id, BasicTypeDeclaration::Kind kind) const {
  auto i = standard_type_ids.find(TypeKey(kind, true));
  return i != standard_type_ids.end() && i->second == id;
}

// Cached per pair of pointee id and storage class, so each combination is declared once.
std::uint32_t SpirVGenerator::get_pointer_type_id(std::uint32_t type_id, std::uint32_t storage) {
  auto [i, inserted] = pointer_type_ids.emplace(std::make_pair(type_id, storage), 0);
  if (inserted) {
    i->second = next_free_id();
    writer.write_op(content.globals, OP_TYPE_POINTER, i->second, storage, type_id);
  }
  return i->second;
}

std::uint32_t SpirVGenerator::get_array_type_id(TypeDeclaration &element, std::uint32_t length_id,
                                                bool extended_alignment, bool row_major) {
  // The element id is resolved first, which may emit the element type before the array that refers
  // to it.
  std::uint32_t element_id = get_type_id(&element);
  // Row-major matrices take another stride, so their arrays are types of their own.
  auto key = std::make_pair(element_id,
                            length_id | (extended_alignment ? ID_MARKER : 0) | (row_major ? ID_MARKER << 1 : 0));
  auto [i, inserted] = array_type_ids.emplace(key, 0);
  if (!inserted)
    return i->second;

  std::uint32_t id = i->second = next_free_id();
  // A length id of zero means the variable had no size expression, giving a runtime-sized array.
  if (length_id)
    writer.write_op(content.globals, OP_TYPE_ARRAY, id, element_id, length_id);
  else
    writer.write_op(content.globals, OP_TYPE_RUNTIME_ARRAY, id, element_id);

  // The stride is the element size padded to its alignment, and under extended alignment further
  // padded to 16. If the calculator reports size 12 and alignment 16, the stride is 16. A size of
  // 4 with alignment 4 gives 4, or 16 under extended alignment.
  MemoryRequirementsCalculator memory(extended_alignment, row_major);
  element.visit(memory);
  std::uint32_t stride = round_up(memory.size, memory.alignment);
  if (extended_alignment)
    stride = round_up(stride, 16);
  writer.write_decoration(id, DEC_ARRAY_STRIDE, stride);
  return id;
}

// An array declaration gets its length from the variable's array_size, evaluated to a constant id.
// Its stride flags come from the current extended_layout and the variable's row_major qualifier.
// An array type with no base type raises key_error with its name. Every other declaration uses the
// declared type's id.
std::uint32_t SpirVGenerator::get_variable_type_id(VariableDeclaration &variable) {
  auto *array = exact_cast<BasicTypeDeclaration>(variable.type_declaration);
  if (array && array->kind == BasicTypeDeclaration::ARRAY) {
    if (!array->base_type)
      throw key_error(array->name);
    std::uint32_t length_id = variable.array_size ? evaluate_constant(*variable.array_size, variable) : 0;
    return get_array_type_id(*array->base_type, length_id, extended_layout,
                             has_layout_qualifier(variable.layout.get(), "row_major"));
  }
  return get_type_id(variable.type_declaration);
}

namespace {

// Equal structs laid out differently, such as one struct in a std140 and in a std430
// block, are different SPIR-V types.
bool have_same_layout(TypeDeclaration &a, TypeDeclaration &b) {
  auto *first = exact_cast<StructDeclaration>(strip_arrays(&a));
  auto *second = exact_cast<StructDeclaration>(strip_arrays(&b));
  // After arrays are stripped, anything but a pair of structs imposes no layout here and counts as
  // the same.
  if (!first || !second)
    return true;
  if (first->extended_alignment != second->extended_alignment ||
      first->members.body.size() != second->members.body.size())
    return false;
  // Members are walked pairwise, and the earlier size check keeps j in range.
  for (auto i = first->members.body.begin(), j = second->members.body.begin(); i != first->members.body.end();
       ++i, ++j) {
    auto *x = exact_cast<VariableDeclaration>(i->get());
    auto *y = exact_cast<VariableDeclaration>(j->get());
    // A pair in which either side is not a variable declaration is skipped.
    if (!x || !y)
      continue;
    const Layout *p = x->layout.get();
    const Layout *q = y->layout.get();
    // A missing offset reads as -1 on both sides, so two members without offsets compare equal.
    if (get_layout_value(p, "offset", -1) != get_layout_value(q, "offset", -1) ||
        has_layout_qualifier(p, "row_major") != has_layout_qualifier(q, "row_major"))
      return false;
    // Recursion covers nested struct members and arrays of structs.
    if (x->type_declaration && y->type_declaration && !have_same_layout(*x->type_declaration, *y->type_declaration))
      return false;
  }
  return true;
}

}  // namespace

// Scans every declared id, linearly, for a type that TypeComparer finds equal and that has the
// same layout. On a match it registers type under that entry's id and type id instead of emitting
// a new type, and it returns right after the registration.
bool SpirVGenerator::find_equivalent_type(TypeDeclaration &type) {
  for (const auto &[node, declaration] : declared_ids) {
    auto *other = dynamic_cast<TypeDeclaration *>(node);
    if (!other)
      continue;
    TypeComparer comparer;
    comparer.apply(type, *other);
    if (comparer.result && have_same_layout(type, *other)) {
      Declaration found = declaration;
      insert_id(type, found.id, found.type_id);
      return true;
    }
  }
  return false;
}

void SpirVGenerator::visit(BasicTypeDeclaration &type) {
  BasicTypeDeclaration *candidate = &type;
  // For a vector, its component is tested instead. A component that is not a BasicTypeDeclaration
  // leaves candidate null, so the vector falls through to the general path.
  if (type.kind == BasicTypeDeclaration::VECTOR)
    candidate = exact_cast<BasicTypeDeclaration>(type.base_type);
  if (candidate && is_32_bit_scalar(*candidate)) {
    std::uint32_t count = type.kind == BasicTypeDeclaration::VECTOR ? type.size : 1;
    // A declared vec4 of 32-bit floats and one built elsewhere thus share one standard id,
    // registered with a type id of 0.
    std::uint32_t id = get_standard_type_id(candidate->kind, count, candidate->sign);
    insert_id(type, id, 0);
    writer.write_name(id, type.name);
    return;
  }
  if (find_equivalent_type(type))
    return;
  // Aliases and arrays that matched nothing get no id here, since arrays are typed per variable by
  // get_variable_type_id.
  if (type.kind == BasicTypeDeclaration::ALIAS || type.kind == BasicTypeDeclaration::ARRAY)
    return;

  // What remains are ints and floats of other widths, vectors of non-standard components, and
  // matrices, while any other kind throws internal_error.
  std::uint32_t id = allocate_id(type, 0);
  writer.write_name(id, type.name);
  switch (type.kind) {
  case BasicTypeDeclaration::INT:
    writer.write_op(content.globals, OP_TYPE_INT, id, type.size, type.sign ? 1 : 0);
    break;
  case BasicTypeDeclaration::FLOAT:
    writer.write_op(content.globals, OP_TYPE_FLOAT, id, type.size);
    break;
  case BasicTypeDeclaration::VECTOR:
    // get_type_id on the component emits it first if needed.
    writer.write_op(content.globals, OP_TYPE_VECTOR, id, get_type_id(type.base_type), type.size);
    break;
  case BasicTypeDeclaration::MATRIX:
    // Only the low 16 bits of size are written as the matrix column count.
    writer.write_op(content.globals, OP_TYPE_MATRIX, id, get_type_id(type.base_type), type.size & 0xFFFF);
    break;
  default:
    throw internal_error("unknown basic type");
  }
}

// Maps a layout format name to the number written as the format operand of OpTypeImage. The empty
// name maps to 0, and an unknown name throws invalid_argument.
std::uint32_t SpirVGenerator::get_format(const std::string &name) {
  static const std::map<std::string, std::uint32_t> formats = {
      {"", 0},           {"rgba32f", 1},      {"rgba16f", 2},      {"r32f", 3},         {"rgba8", 4},
      {"rgba8_snorm", 5}, {"rg32f", 6},        {"rg16f", 7},        {"r16f", 9},         {"rgba16", 10},
      {"rg16", 12},      {"rg8", 13},         {"r16", 14},         {"r8", 15},          {"rgba16_snorm", 16},
      {"rg16_snorm", 17}, {"rg8_snorm", 18},   {"r16_snorm", 19},   {"r8_snorm", 20}};
  auto i = formats.find(name);
  if (i == formats.end())
    throw std::invalid_argument("SpirVGenerator::get_format");
  return i->second;
}

// For a sampled image, the declaration's own id names the sampled-image type and a fresh id names
// the bare image. image_type_ids records that pair. A storage image uses the declaration's id for
// the image itself.
void SpirVGenerator::visit(ImageTypeDeclaration &type) {
  if (find_equivalent_type(type))
    return;
  std::uint32_t id = allocate_id(type, 0);
  std::uint32_t format = get_format(type.format);
  std::uint32_t image_id = type.sampled ? next_free_id() : id;

  // OpTypeImage has eight operands after the opcode word, hence the word count of 9.
  writer.begin_op(content.globals, OP_TYPE_IMAGE, 9);
  writer.write(image_id);
  writer.write(get_type_id(type.base_type));
  writer.write(type.dimensions - 1);
  writer.write(type.shadow);
  writer.write(type.array);
  writer.write(type.multisample);
  // The Sampled operand is 1 for an image used with a sampler and 2 for a storage image.
  writer.write(type.sampled ? 1 : 2);
  writer.write(format);
  writer.end_op(OP_TYPE_IMAGE);

  if (type.sampled) {
    writer.write_name(id, type.name);
    writer.write_op(content.globals, OP_TYPE_SAMPLED_IMAGE, id, image_id);
    // A second registration under the same id raises key_error.
    if (!image_type_ids.emplace(id, image_id).second)
      throw key_error(type.name);
  }

  if (type.dimensions == ImageTypeDeclaration::ONE)
    add_capability(type.sampled ? CAP_SAMPLED_1D : CAP_IMAGE_1D);
  if (type.dimensions == ImageTypeDeclaration::CUBE && type.array)
    add_capability(type.sampled ? CAP_SAMPLED_CUBE_ARRAY : CAP_IMAGE_CUBE_ARRAY);
  if (type.multisample && !type.sampled)
    add_capability(CAP_STORAGE_IMAGE_MULTISAMPLE);
  // The table entries from rg32f onward need the extended-formats capability.
  if (format >= 6 && format <= 20)
    add_capability(CAP_STORAGE_IMAGE_EXTENDED_FORMATS);
}

// Emits a struct only after its members' types: each member type id is resolved first, which may
// write further type instructions, and OpTypeStruct follows with them. Named blocks get the Block
// decoration. Members of a block named gl_… are decorated as built-ins instead of with offsets and
// matrix layouts.
void SpirVGenerator::visit(StructDeclaration &strct) {
  if (find_equivalent_type(strct))
    return;
  std::uint32_t id = allocate_id(strct, 0);
  writer.write_name(id, strct.block_name.empty() ? strct.name : strct.block_name);
  if (!strct.block_name.empty())
    writer.write_decoration(id, DEC_BLOCK);

  bool builtin = strct.block_name.starts_with("gl_");
  // While the members are resolved, extended_layout follows this struct's alignment, so member
  // arrays get the matching stride. The guard restores the flag afterwards, also on a throw.
  Scoped<bool> layout(extended_layout, strct.extended_alignment);
  std::vector<std::uint32_t> member_types;
  // index counts only variable declarations, so it matches each id's position in member_types and
  // the member numbers in OpTypeStruct.
  std::uint32_t index = 0;
  for (const RefPtr<Statement> &statement : strct.members.body) {
    auto *member = exact_cast<VariableDeclaration>(statement.get());
    if (!member)
      continue;
    member_types.push_back(get_variable_type_id(*member));
    writer.write_member_name(id, index, member->name);
    if (builtin)
      writer.write_member_decoration(id, index, DEC_BUILTIN, get_builtin_semantic(member->name));
    else
      write_member_decorations(id, index, *member);
    if (is_flat_member(strct, *member))
      writer.write_member_decoration(id, index, DEC_FLAT);
    ++index;
  }

  writer.begin_op(content.globals, OP_TYPE_STRUCT);
  writer.write(id);
  for (std::uint32_t member_type : member_types)
    writer.write(member_type);
  writer.end_op(OP_TYPE_STRUCT);
}

// Integers pass between stages uninterpolated, which a fragment input has to say.
bool SpirVGenerator::is_flat_member(const StructDeclaration &strct, VariableDeclaration &member) {
  // Only members of a block whose instance variable has an in or out interface can be flat. A
  // struct without a block instance never is.
  const VariableDeclaration *instance = strct.block_declaration;
  if (!instance || (instance->interface != "in" && instance->interface != "out"))
    return false;
  if (member.interpolation == "flat")
    return true;
  // Arrays are stripped first, so an array of ints is flat like an int. Members whose type is not
  // basic are not flat.
  auto *type = exact_cast<BasicTypeDeclaration>(strip_arrays(member.type_declaration));
  const BasicTypeDeclaration *element = type ? get_element_type(*type) : nullptr;
  return element && element->kind == BasicTypeDeclaration::INT;
}

// Copies the offset, column_major and row_major qualifiers to member decorations in their written
// order and ignores all other qualifiers. A matrix member, or an array of matrices, then gets a
// MatrixStride computed for the current extended_layout and its own row_major qualifier.
void SpirVGenerator::write_member_decorations(std::uint32_t id, std::uint32_t index, VariableDeclaration &member) {
  if (member.layout)
    for (const Layout::Qualifier &qualifier : member.layout->qualifiers) {
      if (qualifier.name == "offset")
        writer.write_member_decoration(id, index, DEC_OFFSET, static_cast<std::uint32_t>(qualifier.value));
      else if (qualifier.name == "column_major")
        writer.write_member_decoration(id, index, DEC_COL_MAJOR);
      else if (qualifier.name == "row_major")
        writer.write_member_decoration(id, index, DEC_ROW_MAJOR);
    }
  auto *matrix = exact_cast<BasicTypeDeclaration>(strip_arrays(member.type_declaration));
  // A matrix without a base type gets no stride decoration.
  if (matrix && matrix->kind == BasicTypeDeclaration::MATRIX && matrix->base_type) {
    MemoryRequirementsCalculator memory(extended_layout);
    bool row_major = has_layout_qualifier(member.layout.get(), "row_major");
    writer.write_member_decoration(id, index, DEC_MATRIX_STRIDE, memory.get_matrix_stride(*matrix, row_major));
  }
}

}  // namespace Qel::GL::SL
