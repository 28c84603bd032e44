/*
 * These functions answer, for a built-in function, variable or type or a reserved word, which
 * desktop and ES versions first have it and which extension flag brings it sooner on desktop. Each
 * lookup builds its name table once, on its first call, in a function-local static, and returns a
 * pointer into that table. The pointers therefore stay valid for the rest of the process. A name
 * absent from a table yields null. Variables check two stage-specific entries before the shared
 * table.
 */
#include "gl/glsl/builtin_availability.h"

#include <unordered_map>

namespace Qel::GL::SL {

namespace {

using Table = std::unordered_map<std::string, Availability>;

// Returns the address of the stored entry, which stays valid because each table is a const static
// that is never altered after it is built.
const Availability *find(const Table &table, const std::string &name) {
  auto found = table.find(name);
  return found != table.end() ? &found->second : nullptr;
}

// emplace keeps the first entry for a name, so a name listed twice keeps its earlier availability.
void add(Table &table, std::initializer_list<const char *> names, const Availability &availability) {
  for (const char *name : names)
    table.emplace(name, availability);
}

// Short name for table entries that no ES version has.
const Version never = never_in_es;

}  // namespace

const Availability *find_builtin_function(const std::string &name) {
  // Built once under the language's thread-safe rules for initialising function-local statics.
  static const Table table = [] {
    Table t;
    // GLSL ES 1.00 has the derivatives only through OES_standard_derivatives.
    add(t, {"dFdx", "dFdy", "fwidth"}, {{1, 10}, {3, 0}});
    add(t, {"outerProduct", "transpose"}, {{1, 20}, {3, 0}});
    add(t, {"sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "trunc", "round", "roundEven", "isnan", "isinf",
            "textureSize", "texelFetch"},
        {{1, 30}, {3, 0}});
    add(t, {"inverse"}, {{1, 40}, {3, 0}});
    add(t, {"determinant"}, {{1, 50}, {3, 0}});
    add(t, {"EmitVertex", "EndPrimitive"}, {{1, 50}, {3, 20}});
    // The third field is the Features member that, when set, makes these functions available on
    // desktop before {4, 0}.
    add(t, {"bitfieldExtract", "bitfieldInsert", "bitfieldReverse", "bitCount", "findLSB", "findMSB"},
        {{4, 0}, {3, 10}, &Features::arb_gpu_shader5});
    add(t, {"fma", "interpolateAtCentroid", "interpolateAtSample", "interpolateAtOffset"},
        {{4, 0}, {3, 20}, &Features::arb_gpu_shader5});
    // Desktop only: never_in_es marks that no ES version has it.
    add(t, {"textureQueryLod"}, {{4, 0}, never});
    add(t, {"imageLoad", "imageStore"}, {{4, 20}, {3, 10}, &Features::arb_shader_image_load_store});
    add(t, {"imageSize"}, {{4, 30}, {3, 10}});
    add(t, {"textureQueryLevels"}, {{4, 30}, never});
    add(t, {"textureSamples", "imageSamples", "dFdxFine", "dFdyFine", "fwidthFine", "dFdxCoarse", "dFdyCoarse",
            "fwidthCoarse"},
        {{4, 50}, never});
    return t;
  }();
  return find(table, name);
}

const Availability *find_builtin_variable(const std::string &name, Stage::Type stage) {
  static const Table table = [] {
    Table t;
    // gl_PointCoord is the one variable here whose ES entry is {1, 0}.
    add(t, {"gl_PointCoord"}, {{1, 20}, {1, 0}});
    add(t, {"gl_FragDepth"}, {{1, 10}, {3, 0}});
    add(t, {"gl_VertexID"}, {{1, 30}, {3, 0}, &Features::ext_gpu_shader4});
    add(t, {"gl_ClipDistance"}, {{1, 30}, never});
    add(t, {"gl_InstanceID"}, {{1, 40}, {3, 0}});
    add(t, {"gl_PrimitiveID", "gl_PrimitiveIDIn", "gl_Layer"}, {{1, 50}, {3, 20}});
    add(t, {"gl_SampleID", "gl_SamplePosition"}, {{4, 0}, {3, 20}});
    return t;
  }();
  // A fragment stage reads the layer from 4.30 on; a geometry stage writes it from 1.50.
  static const Availability fragment_layer{{4, 30}, {3, 20}};
  static const Availability geometry_invocation{{4, 0}, {3, 20}, &Features::arb_gpu_shader5};
  // Checked before the table so a fragment stage gets the later entry. For example, gl_Layer
  // yields desktop {4, 30} in a fragment stage and the table's {1, 50} elsewhere.
  if (name == "gl_Layer" && stage == Stage::FRAGMENT)
    return &fragment_layer;
  // gl_InvocationID has an entry only for geometry stages. In any other stage it is absent from
  // the table, so the lookup yields null.
  if (name == "gl_InvocationID" && stage == Stage::GEOMETRY)
    return &geometry_invocation;
  return find(table, name);
}

const Availability *find_builtin_type(const std::string &name) {
  static const Table table = [] {
    Table t;
    add(t, {"sampler1D", "sampler1DShadow"}, {{1, 10}, never});
    add(t, {"sampler2DShadow", "sampler3D"}, {{1, 10}, {3, 0}});
    add(t, {"mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4"},
        {{1, 20}, {3, 0}});
    add(t, {"uint", "uvec2", "uvec3", "uvec4", "samplerCubeShadow", "isampler2D", "isampler3D", "isamplerCube",
            "isampler2DArray", "usampler2D", "usampler3D", "usamplerCube", "usampler2DArray"},
        {{1, 30}, {3, 0}});
    add(t, {"isampler1D", "isampler1DArray", "usampler1D", "usampler1DArray"}, {{1, 30}, never});
    // Array samplers carry ext_texture_array as the flag that brings them on desktop before {1,
    // 30}.
    add(t, {"sampler2DArray", "sampler2DArrayShadow"}, {{1, 30}, {3, 0}, &Features::ext_texture_array});
    add(t, {"sampler1DArray", "sampler1DArrayShadow"}, {{1, 30}, never, &Features::ext_texture_array});
    add(t, {"sampler2DMS", "isampler2DMS", "usampler2DMS"}, {{1, 50}, {3, 10}});
    add(t, {"sampler2DMSArray", "isampler2DMSArray", "usampler2DMSArray"}, {{1, 50}, {3, 20}});
    add(t, {"samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray", "usamplerCubeArray"},
        {{4, 0}, {3, 20}});
    add(t, {"image2D", "image3D", "imageCube", "image2DArray"},
        {{4, 20}, {3, 10}, &Features::arb_shader_image_load_store});
    add(t, {"imageCubeArray"}, {{4, 20}, {3, 20}, &Features::arb_shader_image_load_store});
    add(t, {"image1D", "image1DArray", "image2DMS", "image2DMSArray"},
        {{4, 20}, never, &Features::arb_shader_image_load_store});
    return t;
  }();
  return find(table, name);
}

const Availability *find_reserved_word(const std::string &name) {
  static const Table table = [] {
    Table t;
    // Keywords and words reserved for future use, from the first version that has them.
    add(t, {"asm", "class", "union", "enum", "typedef", "template", "this", "goto", "inline", "noinline",
            "volatile", "public", "static", "extern", "external", "interface", "long", "short", "double",
            "half", "fixed", "unsigned", "input", "output", "hvec2", "hvec3", "hvec4", "dvec2", "dvec3",
            "dvec4", "fvec2", "fvec3", "fvec4", "sampler2DRect", "sampler3DRect", "sampler2DRectShadow",
            "sizeof", "cast", "namespace", "using", "switch", "default", "case", "common", "partition",
            "active", "filter", "packed", "attribute", "varying"},
        {{1, 10}, {1, 0}});
    add(t, {"invariant"}, {{1, 20}, {1, 0}});
    add(t, {"lowp", "mediump", "highp", "precision", "superp", "flat"}, {{1, 30}, {1, 0}});
    add(t, {"centroid"}, {{1, 20}, {3, 0}});
    add(t, {"smooth", "noperspective", "samplerBuffer", "sampler1DArrayShadow"}, {{1, 30}, {3, 0}});
    // Forms the 33 image names from three prefixes and eleven shapes, all reserved from {1, 30}
    // and ES {3, 0}. These entries live in this table only, apart from the types table where some
    // of the names become types later.
    for (const char *prefix : {"image", "iimage", "uimage"})
      for (const char *kind : {"1D", "2D", "3D", "Cube", "2DRect", "1DArray", "2DArray", "CubeArray", "Buffer",
                               "2DMS", "2DMSArray"})
        t.emplace(std::string(prefix) + kind, Availability{{1, 30}, {3, 0}});
    add(t, {"isamplerBuffer", "usamplerBuffer", "layout", "shared"}, {{1, 40}, {3, 0}});
    add(t, {"sample", "patch", "subroutine", "dmat2", "dmat3", "dmat4", "dmat2x2", "dmat2x3", "dmat2x4",
            "dmat3x2", "dmat3x3", "dmat3x4", "dmat4x2", "dmat4x3", "dmat4x4"},
        {{4, 0}, {3, 0}});
    add(t, {"precise"}, {{4, 0}, {3, 10}});
    add(t, {"resource", "coherent", "restrict", "readonly", "writeonly", "atomic_uint"}, {{4, 20}, {3, 0}});
    add(t, {"buffer"}, {{4, 30}, {3, 10}});
    return t;
  }();
  return find(table, name);
}

}  // namespace Qel::GL::SL
