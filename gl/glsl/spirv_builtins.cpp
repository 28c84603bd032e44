/*
 * Emits SPIR-V for calls to GLSL built-in functions. generate_builtin_call picks a row of
 * builtin_functions by the call name and the codes of its argument types, and adds the row's
 * capability. It then either hands the call to the row's handler or writes one core or extended
 * instruction with its operands in the row's order. The handlers cover calls whose operands need
 * rearranging or extra instructions: dot, matrixCompMult, texture queries, sampling, fetches,
 * stores and interpolation. Each leaves the result's id in result_id, or 0 when the call yields
 * none.
 */
#include "core/except.h"
#include "core/variant.h"
#include "gl/glsl/except.h"
#include "gl/glsl/spirv_codes.h"
#include "gl/glsl/spirv_generator.h"
#include "gl/glsl/type_queries.h"

namespace Qel::GL::SL {

using namespace SpirV;

namespace {

// Extended instruction set name used by write_interpolate; the table rows spell the same name
// inline.
constexpr const char GLSL450[] = "GLSL.std.450";

}  // namespace

// One table row. arg_types holds one code per argument (f float, i signed int, u unsigned int, b
// bool), and an empty string matches any arguments. extinst names the extended instruction set and
// is empty for a core opcode. arg_order lists 1-based argument positions in writing order. A
// nonzero capability is added, and a handler, when set, replaces the generic writing.
struct SpirVGenerator::BuiltinFunctionInfo {
  // Sized for the longest name, interpolateAtCentroid with 21 characters, plus the terminator.
  char function[22];
  // At most four codes, matching the four entries of arg_order.
  char arg_types[5];
  char extinst[13];
  std::uint32_t opcode;
  std::uint8_t arg_order[4];
  std::uint32_t capability;
  void (SpirVGenerator::*handler)(FunctionCall &, const std::vector<std::uint32_t> &);
};

// Rows are scanned in order and the first match wins, so overloads of one name sit together with
// distinct codes. A row with empty codes, such as texture, matches whatever the arguments are. The
// empty row ends the scan and has neither opcode nor handler. mix with a bool selector lists its
// arguments as 3, 2, 1, so the selector is written first and the two values follow in swapped
// order.
const SpirVGenerator::BuiltinFunctionInfo SpirVGenerator::builtin_functions[] = {
    {"radians", "f", "GLSL.std.450", 11, {1}, 0, nullptr},
    {"degrees", "f", "GLSL.std.450", 12, {1}, 0, nullptr},
    {"sin", "f", "GLSL.std.450", 13, {1}, 0, nullptr},
    {"cos", "f", "GLSL.std.450", 14, {1}, 0, nullptr},
    {"tan", "f", "GLSL.std.450", 15, {1}, 0, nullptr},
    {"asin", "f", "GLSL.std.450", 16, {1}, 0, nullptr},
    {"acos", "f", "GLSL.std.450", 17, {1}, 0, nullptr},
    {"atan", "f", "GLSL.std.450", 18, {1}, 0, nullptr},
    {"atan", "ff", "GLSL.std.450", 25, {1, 2}, 0, nullptr},
    {"sinh", "f", "GLSL.std.450", 19, {1}, 0, nullptr},
    {"cosh", "f", "GLSL.std.450", 20, {1}, 0, nullptr},
    {"tanh", "f", "GLSL.std.450", 21, {1}, 0, nullptr},
    {"asinh", "f", "GLSL.std.450", 22, {1}, 0, nullptr},
    {"acosh", "f", "GLSL.std.450", 23, {1}, 0, nullptr},
    {"atanh", "f", "GLSL.std.450", 24, {1}, 0, nullptr},
    {"pow", "ff", "GLSL.std.450", 26, {1, 2}, 0, nullptr},
    {"exp", "f", "GLSL.std.450", 27, {1}, 0, nullptr},
    {"log", "f", "GLSL.std.450", 28, {1}, 0, nullptr},
    {"exp2", "f", "GLSL.std.450", 29, {1}, 0, nullptr},
    {"log2", "f", "GLSL.std.450", 30, {1}, 0, nullptr},
    {"sqrt", "f", "GLSL.std.450", 31, {1}, 0, nullptr},
    {"inversesqrt", "f", "GLSL.std.450", 32, {1}, 0, nullptr},
    {"abs", "f", "GLSL.std.450", 4, {1}, 0, nullptr},
    {"abs", "i", "GLSL.std.450", 5, {1}, 0, nullptr},
    {"sign", "f", "GLSL.std.450", 6, {1}, 0, nullptr},
    {"sign", "i", "GLSL.std.450", 7, {1}, 0, nullptr},
    {"floor", "f", "GLSL.std.450", 8, {1}, 0, nullptr},
    {"trunc", "f", "GLSL.std.450", 3, {1}, 0, nullptr},
    {"round", "f", "GLSL.std.450", 1, {1}, 0, nullptr},
    {"roundEven", "f", "GLSL.std.450", 2, {1}, 0, nullptr},
    {"ceil", "f", "GLSL.std.450", 9, {1}, 0, nullptr},
    {"fract", "f", "GLSL.std.450", 10, {1}, 0, nullptr},
    {"mod", "ff", "", 141, {1, 2}, 0, nullptr},
    {"min", "ff", "GLSL.std.450", 37, {1, 2}, 0, nullptr},
    {"min", "ii", "GLSL.std.450", 39, {1, 2}, 0, nullptr},
    {"min", "uu", "GLSL.std.450", 38, {1, 2}, 0, nullptr},
    {"max", "ff", "GLSL.std.450", 40, {1, 2}, 0, nullptr},
    {"max", "ii", "GLSL.std.450", 42, {1, 2}, 0, nullptr},
    {"max", "uu", "GLSL.std.450", 41, {1, 2}, 0, nullptr},
    {"clamp", "fff", "GLSL.std.450", 43, {1, 2, 3}, 0, nullptr},
    {"clamp", "iii", "GLSL.std.450", 45, {1, 2, 3}, 0, nullptr},
    {"clamp", "uuu", "GLSL.std.450", 44, {1, 2, 3}, 0, nullptr},
    {"mix", "fff", "GLSL.std.450", 46, {1, 2, 3}, 0, nullptr},
    {"mix", "ffb", "", 169, {3, 2, 1}, 0, nullptr},
    {"mix", "iib", "", 169, {3, 2, 1}, 0, nullptr},
    {"mix", "uub", "", 169, {3, 2, 1}, 0, nullptr},
    {"step", "ff", "GLSL.std.450", 48, {1, 2}, 0, nullptr},
    {"smoothstep", "fff", "GLSL.std.450", 49, {1, 2, 3}, 0, nullptr},
    {"isnan", "f", "", 156, {1}, 0, nullptr},
    {"isinf", "f", "", 157, {1}, 0, nullptr},
    {"fma", "fff", "GLSL.std.450", 50, {1, 2, 3}, 0, nullptr},
    {"length", "f", "GLSL.std.450", 66, {1}, 0, nullptr},
    {"distance", "ff", "GLSL.std.450", 67, {1, 2}, 0, nullptr},
    {"dot", "ff", "", 148, {1, 2}, 0, &SpirVGenerator::write_dot},
    {"cross", "ff", "GLSL.std.450", 68, {1, 2}, 0, nullptr},
    {"normalize", "f", "GLSL.std.450", 69, {1}, 0, nullptr},
    {"faceforward", "fff", "GLSL.std.450", 70, {1, 2, 3}, 0, nullptr},
    {"reflect", "ff", "GLSL.std.450", 71, {1, 2}, 0, nullptr},
    {"refract", "fff", "GLSL.std.450", 72, {1, 2, 3}, 0, nullptr},
    {"matrixCompMult", "ff", "", 0, {}, 0, &SpirVGenerator::write_matrix_comp_mult},
    {"outerProduct", "ff", "", 147, {1, 2}, 0, nullptr},
    {"transpose", "f", "", 84, {1}, 0, nullptr},
    {"determinant", "f", "GLSL.std.450", 33, {1}, 0, nullptr},
    {"inverse", "f", "GLSL.std.450", 34, {1}, 0, nullptr},
    {"lessThan", "ff", "", 184, {1, 2}, 0, nullptr},
    {"lessThan", "ii", "", 177, {1, 2}, 0, nullptr},
    {"lessThan", "uu", "", 176, {1, 2}, 0, nullptr},
    {"lessThanEqual", "ff", "", 188, {1, 2}, 0, nullptr},
    {"lessThanEqual", "ii", "", 179, {1, 2}, 0, nullptr},
    {"lessThanEqual", "uu", "", 178, {1, 2}, 0, nullptr},
    {"greaterThan", "ff", "", 186, {1, 2}, 0, nullptr},
    {"greaterThan", "ii", "", 173, {1, 2}, 0, nullptr},
    {"greaterThan", "uu", "", 172, {1, 2}, 0, nullptr},
    {"greaterThanEqual", "ff", "", 190, {1, 2}, 0, nullptr},
    {"greaterThanEqual", "ii", "", 175, {1, 2}, 0, nullptr},
    {"greaterThanEqual", "uu", "", 174, {1, 2}, 0, nullptr},
    {"equal", "ff", "", 180, {1, 2}, 0, nullptr},
    {"equal", "ii", "", 170, {1, 2}, 0, nullptr},
    {"equal", "uu", "", 170, {1, 2}, 0, nullptr},
    {"notEqual", "ff", "", 182, {1, 2}, 0, nullptr},
    {"notEqual", "ii", "", 171, {1, 2}, 0, nullptr},
    {"notEqual", "uu", "", 171, {1, 2}, 0, nullptr},
    {"any", "b", "", 154, {1}, 0, nullptr},
    {"all", "b", "", 155, {1}, 0, nullptr},
    {"not", "b", "", 168, {1}, 0, nullptr},
    {"bitfieldExtract", "iii", "", 202, {1, 2, 3}, 0, nullptr},
    {"bitfieldExtract", "uii", "", 203, {1, 2, 3}, 0, nullptr},
    {"bitfieldInsert", "iiii", "", 201, {1, 2, 3, 4}, 0, nullptr},
    {"bitfieldInsert", "uuii", "", 201, {1, 2, 3, 4}, 0, nullptr},
    {"bitfieldReverse", "i", "", 204, {1}, 0, nullptr},
    {"bitfieldReverse", "u", "", 204, {1}, 0, nullptr},
    {"bitCount", "i", "", 205, {1}, 0, nullptr},
    {"bitCount", "u", "", 205, {1}, 0, nullptr},
    {"findLSB", "i", "GLSL.std.450", 73, {1}, 0, nullptr},
    {"findLSB", "u", "GLSL.std.450", 73, {1}, 0, nullptr},
    {"findMSB", "i", "GLSL.std.450", 74, {1}, 0, nullptr},
    {"findMSB", "u", "GLSL.std.450", 75, {1}, 0, nullptr},
    {"textureSize", "", "", 0, {}, CAP_IMAGE_QUERY, &SpirVGenerator::write_texture_query},
    {"textureQueryLod", "", "", 0, {}, CAP_IMAGE_QUERY, &SpirVGenerator::write_texture_query},
    {"textureQueryLevels", "", "", 0, {}, CAP_IMAGE_QUERY, &SpirVGenerator::write_texture_query},
    {"textureSamples", "", "", 0, {}, CAP_IMAGE_QUERY, &SpirVGenerator::write_texture_query},
    {"texture", "", "", 0, {}, 0, &SpirVGenerator::write_texture_sample},
    {"textureLod", "", "", 0, {}, 0, &SpirVGenerator::write_texture_sample},
    {"texelFetch", "", "", 0, {}, 0, &SpirVGenerator::write_texel_fetch},
    {"imageSize", "", "", 0, {}, CAP_IMAGE_QUERY, &SpirVGenerator::write_texture_query},
    {"imageSamples", "", "", 0, {}, CAP_IMAGE_QUERY, &SpirVGenerator::write_texture_query},
    {"imageLoad", "", "", 0, {}, 0, &SpirVGenerator::write_texel_fetch},
    {"imageStore", "", "", 0, {}, 0, &SpirVGenerator::write_image_store},
    {"EmitVertex", "", "", 218, {}, 0, nullptr},
    {"EndPrimitive", "", "", 219, {}, 0, nullptr},
    {"dFdx", "f", "", 207, {1}, 0, nullptr},
    {"dFdy", "f", "", 208, {1}, 0, nullptr},
    {"dFdxFine", "f", "", 210, {1}, CAP_DERIVATIVE_CONTROL, nullptr},
    {"dFdyFine", "f", "", 211, {1}, CAP_DERIVATIVE_CONTROL, nullptr},
    {"dFdxCoarse", "f", "", 213, {1}, CAP_DERIVATIVE_CONTROL, nullptr},
    {"dFdyCoarse", "f", "", 214, {1}, CAP_DERIVATIVE_CONTROL, nullptr},
    {"fwidth", "f", "", 209, {1}, 0, nullptr},
    {"fwidthFine", "f", "", 212, {1}, CAP_DERIVATIVE_CONTROL, nullptr},
    {"fwidthCoarse", "f", "", 215, {1}, CAP_DERIVATIVE_CONTROL, nullptr},
    {"interpolateAtCentroid", "", "", 0, {}, CAP_INTERPOLATION_FUNCTION, &SpirVGenerator::write_interpolate},
    {"interpolateAtSample", "", "", 0, {}, CAP_INTERPOLATION_FUNCTION, &SpirVGenerator::write_interpolate},
    {"interpolateAtOffset", "", "", 0, {}, CAP_INTERPOLATION_FUNCTION, &SpirVGenerator::write_interpolate},
    {"", "", "", 0, {}, 0, nullptr}};

namespace {

// Builds the code string that is compared with arg_types: one character per argument of basic
// type, taken from its element type, so a vector of floats gives 'f' like a float. Arguments of
// other types, such as samplers, add nothing. An element kind outside the four codes gives '?',
// which no code string in the table contains.
std::string argument_codes(const FunctionCall &call) {
  std::string codes;
  for (const RefPtr<Expression> &argument : call.arguments) {
    const auto *type = exact_cast<const BasicTypeDeclaration>(argument->type);
    if (!type)
      continue;
    const BasicTypeDeclaration *element = get_element_type(*type);
    if (!element)
      codes += '?';
    else if (element->kind == BasicTypeDeclaration::INT)
      codes += element->sign ? 'i' : 'u';
    else if (element->kind == BasicTypeDeclaration::FLOAT)
      codes += 'f';
    else if (element->kind == BasicTypeDeclaration::BOOL)
      codes += 'b';
    else
      codes += '?';
  }
  return codes;
}

// Throws std::bad_cast when the argument's type is not an image type.
ImageTypeDeclaration &image_type(const Expression &argument) {
  return dynamic_cast<ImageTypeDeclaration &>(*argument.type);
}

}  // namespace

void SpirVGenerator::generate_builtin_call(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  // For example, min(vec3, float) gives "ff" and stops at the first min row, while min(ivec2,
  // ivec2) gives "ii".
  std::string codes = argument_codes(call);
  const BuiltinFunctionInfo *info = builtin_functions;
  // A call that matches no row ends at the sentinel; its zero opcode and missing handler make the
  // call fail with internal_error below.
  for (; info->function[0]; ++info)
    if (call.name == info->function && (!info->arg_types[0] || codes == info->arg_types))
      break;

  // The capability is added before dispatch, so rows served by a handler get their capability as
  // well.
  if (info->capability)
    add_capability(info->capability);
  if (info->handler) {
    (this->*info->handler)(call, arguments);
    return;
  }
  // A row without a handler must name an opcode; zero marks rows that work only through a handler,
  // and the end of the table.
  if (!info->opcode)
    throw internal_error("unknown builtin function " + call.name);

  std::uint32_t type_id = get_type_id(call.type);
  std::vector<std::uint32_t> operands = arguments;
  // The extended instructions and OpFMod want every operand of the result's type where
  // GLSL lets a scalar stand for a vector (mod, mix, clamp, min, max, step, smoothstep);
  // refract's ratio and the bit-field offsets and counts are scalars in both.
  const auto *result = exact_cast<const BasicTypeDeclaration>(call.type);
  // Spreading applies to extended instructions other than refract and to OP_F_MOD. With a vector
  // result, each float or int scalar argument becomes a vector of result->size copies; e.g.
  // clamp(vec3, float, float) turns arguments 2 and 3 into three-component composites. Vector and
  // bool arguments keep their ids.
  const bool spreads = info->extinst[0] ? call.name != "refract" : info->opcode == OP_F_MOD;
  if (spreads && result && result->kind == BasicTypeDeclaration::VECTOR)
    for (std::size_t i = 0; i < operands.size(); ++i) {
      const auto *argument = exact_cast<const BasicTypeDeclaration>(call.arguments[i]->type);
      if (argument && (argument->kind == BasicTypeDeclaration::FLOAT || argument->kind == BasicTypeDeclaration::INT))
        operands[i] = write_construct(type_id, std::vector<std::uint32_t>(result->size, arguments[i]));
    }
  std::uint32_t id;
  // An extended instruction is written as OP_EXT_INST followed by the imported set id and the
  // row's instruction number; a core instruction uses the row opcode directly.
  if (info->extinst[0]) {
    std::uint32_t set = import_extended_instructions(info->extinst);
    id = begin_expression(OP_EXT_INST, type_id, 0);
    writer.write(set);
    writer.write(info->opcode);
  } else
    id = begin_expression(info->opcode, type_id, 0);
  // Operands follow arg_order, where position k writes operand k - 1; e.g. mix(vec3, vec3, bvec3)
  // writes operands 3, 2, 1. More than four arguments, an order with fewer positions than the call
  // has arguments, or a position past the argument count throws internal_error.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::uint32_t k = i < 4 ? info->arg_order[i] : 0;
    if (!k || k > arguments.size())
      throw internal_error("invalid builtin function info");
    writer.write(operands[k - 1]);
  }
  // Closes with the same opcode that was opened above.
  end_expression(info->extinst[0] ? OP_EXT_INST : info->opcode);
  result_id = id;
}

void SpirVGenerator::write_dot(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  std::uint32_t type_id = get_type_id(call.type);
  // Only the first argument's type is checked to choose between the vector and scalar forms.
  auto &type = dynamic_cast<BasicTypeDeclaration &>(*call.arguments[0]->type);
  // OpDot takes vectors only; two scalars simply multiply.
  result_id = write_expression(type.kind == BasicTypeDeclaration::VECTOR ? OP_DOT : OP_F_MUL, type_id, arguments[0],
                               arguments[1]);
}

void SpirVGenerator::write_matrix_comp_mult(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  if (arguments.size() != 2)
    throw internal_error("invalid matrixCompMult call");
  auto &matrix = dynamic_cast<BasicTypeDeclaration &>(*call.arguments[0]->type);
  std::uint32_t column_type = get_type_id(matrix.base_type);
  // The low 16 bits of size serve as the column count. Each column is extracted from both matrices
  // and multiplied with OP_F_MUL at the column type, and the columns are rebuilt into a value of
  // the call's type.
  std::uint32_t count = matrix.size & 0xFFFF;
  std::vector<std::uint32_t> a = write_extract_components(column_type, arguments[0], count);
  std::vector<std::uint32_t> b = write_extract_components(column_type, arguments[1], count);
  for (std::uint32_t i = 0; i < count; ++i)
    a[i] = write_expression(OP_F_MUL, column_type, a[i], b[i]);
  result_id = write_construct(get_type_id(call.type), a);
}

std::uint32_t SpirVGenerator::get_image_operand(FunctionCall &call, std::uint32_t argument) {
  // A sampled image type's value is a combined image and sampler, so OP_IMAGE extracts the bare
  // image using the image type registered for it in image_type_ids. An unregistered type throws
  // key_error, and a non-sampled image is returned as it is.
  ImageTypeDeclaration &type = image_type(*call.arguments[0]);
  if (!type.sampled)
    return argument;
  auto image = image_type_ids.find(get_type_id(&type));
  if (image == image_type_ids.end())
    throw key_error(type.name);
  return write_expression(OP_IMAGE, image->second, argument);
}

void SpirVGenerator::write_texture_query(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  static const std::map<std::string, std::uint32_t> opcodes = {
      {"textureSize", OP_IMAGE_QUERY_SIZE_LOD}, {"imageSize", OP_IMAGE_QUERY_SIZE},
      {"textureQueryLod", OP_IMAGE_QUERY_LOD},  {"textureQueryLevels", OP_IMAGE_QUERY_LEVELS},
      {"textureSamples", OP_IMAGE_QUERY_SAMPLES}, {"imageSamples", OP_IMAGE_QUERY_SAMPLES}};
  auto opcode = opcodes.find(call.name);
  if (opcode == opcodes.end() || arguments.empty())
    throw internal_error("invalid texture query call");
  // textureQueryLod keeps the combined sampled image, while the size, level and sample queries
  // take the bare image. Every argument after the first, such as textureSize's level, is passed
  // through unchanged.
  std::uint32_t image = opcode->second == OP_IMAGE_QUERY_LOD ? arguments[0] : get_image_operand(call, arguments[0]);
  std::uint32_t id = begin_expression(opcode->second, get_type_id(call.type), 0);
  writer.write(image);
  for (std::size_t i = 1; i < arguments.size(); ++i)
    writer.write(arguments[i]);
  end_expression(opcode->second);
  result_id = id;
}

void SpirVGenerator::write_texture_sample(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  if (arguments.size() < 2)
    throw internal_error("invalid texture sampling call");
  std::uint32_t float_type = get_standard_type_id(BasicTypeDeclaration::FLOAT, 1, true);
  // lod stays 0, meaning no explicit level, only for texture calls in a fragment stage. Other
  // stages get a constant 0.0 level, since SPIR-V allows implicit-level sampling only in fragment
  // shaders. textureLod passes its last argument as the level.
  std::uint32_t lod = 0;
  if (call.name == "textureLod")
    lod = arguments.back();
  else if (current_stage->type != Stage::FRAGMENT)
    lod = get_constant_id(float_type, Variant(0.0f));

  ImageTypeDeclaration &type = image_type(*call.arguments[0]);
  std::uint32_t depth = 0;
  // A shadow sampler needs a depth reference: texture's third argument when present, otherwise the
  // last coordinate component, e.g. component 2 of a vec3 coordinate. textureLod always takes it
  // from the coordinate.
  if (type.shadow) {
    if (arguments.size() > 2 && call.name == "texture")
      depth = arguments[2];
    else {
      auto &coordinate = dynamic_cast<BasicTypeDeclaration &>(*call.arguments[1]->type);
      std::uint32_t component_type = get_type_id(coordinate.base_type);
      depth = write_expression(OP_COMPOSITE_EXTRACT, component_type, arguments[1], coordinate.size - 1);
    }
  }
  // The shadow flag and the presence of an explicit level choose among the four sample opcodes;
  // the level follows IMAGE_OPERAND_LOD in the operand list.
  std::uint32_t opcode = type.shadow ? (lod ? OP_IMAGE_SAMPLE_DREF_EXPLICIT_LOD : OP_IMAGE_SAMPLE_DREF_IMPLICIT_LOD)
                                     : (lod ? OP_IMAGE_SAMPLE_EXPLICIT_LOD : OP_IMAGE_SAMPLE_IMPLICIT_LOD);
  std::uint32_t id = begin_expression(opcode, get_type_id(call.type), 0);
  writer.write(arguments[0]);
  writer.write(arguments[1]);
  if (depth)
    writer.write(depth);
  if (lod) {
    writer.write(IMAGE_OPERAND_LOD);
    writer.write(lod);
  }
  end_expression(opcode);
  result_id = id;
}

void SpirVGenerator::write_texel_fetch(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  bool fetch = call.name == "texelFetch";
  if (!fetch && call.name != "imageLoad")
    throw internal_error("invalid texture fetch call");
  if (arguments.empty())
    throw internal_error("invalid texture fetch call");
  ImageTypeDeclaration &type = image_type(*call.arguments[0]);
  // texelFetch always has three arguments, the third being a level, or a sample index for a
  // multisample image. imageLoad has two, plus a sample index for a multisample image; e.g.
  // imageLoad on a multisample image expects three.
  std::size_t expected = fetch ? 3 : 2 + type.multisample;
  if (arguments.size() != expected)
    throw internal_error("invalid texture fetch call");

  std::uint32_t opcode = fetch ? OP_IMAGE_FETCH : OP_IMAGE_READ;
  std::uint32_t image = get_image_operand(call, arguments[0]);
  std::uint32_t id = begin_expression(opcode, get_type_id(call.type), 0);
  writer.write(image);
  writer.write(arguments[1]);
  // The sample index is always the last argument, so the same branch serves texelFetch and
  // imageLoad.
  if (type.multisample) {
    writer.write(IMAGE_OPERAND_SAMPLE);
    writer.write(arguments.back());
  } else if (fetch) {
    writer.write(IMAGE_OPERAND_LOD);
    writer.write(arguments[2]);
  }
  end_expression(opcode);
  result_id = id;
}

void SpirVGenerator::write_image_store(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  if (arguments.empty())
    throw internal_error("invalid texture store call");
  ImageTypeDeclaration &type = image_type(*call.arguments[0]);
  // The arguments are image, coordinate, an optional sample, then data: the data is always last
  // and the sample, if present, third. The instruction has no result, so it is written straight
  // into the function body and result_id becomes 0.
  if (arguments.size() != (type.multisample ? 4u : 3u))
    throw internal_error("invalid texture store call");
  writer.begin_op(content.function_body, OP_IMAGE_WRITE);
  writer.write(arguments[0]);
  writer.write(arguments[1]);
  writer.write(arguments.back());
  if (type.multisample) {
    writer.write(IMAGE_OPERAND_SAMPLE);
    writer.write(arguments[2]);
  }
  writer.end_op(OP_IMAGE_WRITE);
  result_id = 0;
}

void SpirVGenerator::write_interpolate(FunctionCall &call, const std::vector<std::uint32_t> &arguments) {
  static const std::map<std::string, std::uint32_t> instructions = {
      {"interpolateAtCentroid", 76}, {"interpolateAtSample", 77}, {"interpolateAtOffset", 78}};
  auto instruction = instructions.find(call.name);
  // Interpolation takes the input variable itself rather than its value. The first argument must
  // therefore be a plain reference to an input declaration, whose declared id is written in place
  // of arguments[0]. Any further arguments follow unchanged.
  auto *reference = call.arguments.empty() ? nullptr : exact_cast<VariableReference>(call.arguments[0].get());
  if (instruction == instructions.end() || !reference || !reference->declaration ||
      reference->declaration->interface != "in")
    throw internal_error("invalid interpolate call");
  std::uint32_t set = import_extended_instructions(GLSL450);
  std::uint32_t id = begin_expression(OP_EXT_INST, get_type_id(call.type), 0);
  writer.write(set);
  writer.write(instruction->second);
  writer.write(get_declaration(reference->declaration).id);
  for (std::size_t i = 1; i < arguments.size(); ++i)
    writer.write(arguments[i]);
  end_expression(OP_EXT_INST);
  result_id = id;
}

}  // namespace Qel::GL::SL
