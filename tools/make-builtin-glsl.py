#!/usr/bin/env python3
"""Writes gl/builtin/_builtin.glsl, the shading language's built-in module.

The overload families are spelled out one prototype per overload, which is too long
and repetitive to keep by hand. Run from anywhere:
    tools/make-builtin-glsl.py            rewrites the file
    tools/make-builtin-glsl.py --stdout   prints the text instead
"""

import os
import sys

FLOATS = ["float", "vec2", "vec3", "vec4"]
INTS = ["int", "ivec2", "ivec3", "ivec4"]
UINTS = ["uint", "uvec2", "uvec3", "uvec4"]
BOOLS = ["bool", "bvec2", "bvec3", "bvec4"]
SIZES = [2, 3, 4]


def mat(columns, rows):
    return "mat%d" % columns if columns == rows else "mat%dx%d" % (columns, rows)


# Shapes as (columns, rows), in the order the typedefs declare them.
MATRIX_SHAPES = [(2, 2), (3, 2), (4, 2), (2, 3), (3, 3), (4, 3), (2, 4), (3, 4), (4, 4)]

# Sampled types: (name, dimensions, arrayed, shadow, multisample, coordinates of a
# lookup without the layer, coordinates with it, integer size result).
SAMPLERS = [
    ("sampler1D", "1", False, False, False, "float", "float", "int"),
    ("sampler2D", "2", False, False, False, "vec2", "vec2", "ivec2"),
    ("sampler3D", "3", False, False, False, "vec3", "vec3", "ivec3"),
    ("samplerCube", "cube", False, False, False, "vec3", "vec3", "ivec2"),
    ("sampler1DArray", "1", True, False, False, "float", "vec2", "ivec2"),
    ("sampler2DArray", "2", True, False, False, "vec2", "vec3", "ivec3"),
    ("samplerCubeArray", "cube", True, False, False, "vec3", "vec4", "ivec3"),
    ("sampler1DShadow", "1", False, True, False, "float", "vec3", "int"),
    ("sampler2DShadow", "2", False, True, False, "vec2", "vec3", "ivec2"),
    ("sampler1DArrayShadow", "1", True, True, False, "float", "vec3", "ivec2"),
    ("sampler2DArrayShadow", "2", True, True, False, "vec2", "vec4", "ivec3"),
    ("samplerCubeShadow", "cube", False, True, False, "vec3", "vec4", "ivec2"),
    ("samplerCubeArrayShadow", "cube", True, True, False, "vec3", "vec4", "ivec3"),
    ("sampler2DMS", "2", False, False, True, None, None, "ivec2"),
    ("sampler2DMSArray", "2", True, False, True, None, None, "ivec3"),
]

# The integer-valued sampled types GLSL gives beside the float ones without depth
# compare: (prefix, element type, texel type of a lookup).
INTEGER_TEXELS = [("i", "int", "ivec4"), ("u", "uint", "uvec4")]


def integer_samplers():
    """The SAMPLERS rows of the integer types, named with their prefix, each with its texel type."""
    return [((prefix + row[0],) + row[1:], texel)
            for prefix, _, texel in INTEGER_TEXELS for row in SAMPLERS if not row[3]]


def lookup_samplers():
    """Every sampled type's row with the texel type its lookups return."""
    return [(row, "float" if row[3] else "vec4") for row in SAMPLERS] + integer_samplers()


# Integer texel coordinates of texelFetch, for the types that have it.
FETCH_COORDINATES = {
    "sampler1D": "int", "sampler2D": "ivec2", "sampler3D": "ivec3",
    "sampler1DArray": "ivec2", "sampler2DArray": "ivec3",
    "sampler2DMS": "ivec2", "sampler2DMSArray": "ivec3",
}

# Storage images: (name, dimensions, arrayed, multisample, integer coordinates).
IMAGES = [
    ("image1D", "1", False, False, "int"),
    ("image2D", "2", False, False, "ivec2"),
    ("image3D", "3", False, False, "ivec3"),
    ("imageCube", "cube", False, False, "ivec3"),
    ("image1DArray", "1", True, False, "ivec2"),
    ("image2DArray", "2", True, False, "ivec3"),
    ("imageCubeArray", "cube", True, False, "ivec3"),
    ("image2DMS", "2", False, True, "ivec2"),
    ("image2DMSArray", "2", True, True, "ivec3"),
]


def image_size_type(dimensions, arrayed):
    count = {"1": 1, "2": 2, "3": 3, "cube": 2}[dimensions] + (1 if arrayed else 0)
    return "int" if count == 1 else "ivec%d" % count


def typedefs():
    out = []
    for n in SIZES:
        out.append("typedef vector(%d) float vec%d;" % (n, n))
    for columns, rows in MATRIX_SHAPES:
        out.append("typedef vector(%d) vec%d %s;" % (columns, rows, mat(columns, rows)))
    for n in SIZES:
        out.append("typedef mat%d mat%dx%d;" % (n, n, n))
    for prefix, element in (("i", "int"), ("u", "uint"), ("b", "bool")):
        for n in SIZES:
            out.append("typedef vector(%d) %s %svec%d;" % (n, element, prefix, n))
    for name, dimensions, arrayed, shadow, multisample, *_ in SAMPLERS:
        attributes = ["dimensions=%s%s" % (dimensions, "[]" if arrayed else "")]
        if shadow:
            attributes.append("shadow")
        attributes.append("sampled")
        if multisample:
            attributes.append("multisample")
        out.append("typedef image(%s) float %s;" % (", ".join(attributes), name))
    for name, dimensions, arrayed, multisample, _ in IMAGES:
        attributes = ["dimensions=%s%s" % (dimensions, "[]" if arrayed else "")]
        if multisample:
            attributes.append("multisample")
        out.append("typedef image(%s) float %s;" % (", ".join(attributes), name))
    for prefix, element, _ in INTEGER_TEXELS:
        for name, dimensions, arrayed, shadow, multisample, *_ in SAMPLERS:
            if shadow:
                continue
            attributes = ["dimensions=%s%s" % (dimensions, "[]" if arrayed else ""), "sampled"]
            if multisample:
                attributes.append("multisample")
            out.append("typedef image(%s) %s %s%s;" % (", ".join(attributes), element, prefix, name))
    return out


def proto(result, name, *parameters):
    """One prototype; parameters are (type, name) pairs."""
    return "%s %s(%s);" % (result, name, ", ".join("%s %s" % p for p in parameters))


def each(types, result, name, *names):
    """One prototype per type, every parameter of that type."""
    return [proto(result or t, name, *[(t, n) for n in names]) for t in types]


def matching_bool(t):
    return BOOLS[[FLOATS, INTS, UINTS][[t in FLOATS, t in INTS, t in UINTS].index(True)].index(t)]


def functions():
    out = []
    out.append("// Angle and trigonometry functions")
    for f in ("radians", "degrees"):
        out += each(FLOATS, None, f, "degrees" if f == "radians" else "radians")
    for f in ("sin", "cos", "tan", "asin", "acos"):
        out += each(FLOATS, None, f, "angle" if f in ("sin", "cos", "tan") else "x")
    out += each(FLOATS, None, "atan", "y", "x")
    out += each(FLOATS, None, "atan", "y_over_x")
    for f in ("sinh", "cosh", "tanh", "asinh", "acosh", "atanh"):
        out += each(FLOATS, None, f, "x")

    out.append("// Exponential functions")
    out += each(FLOATS, None, "pow", "x", "y")
    for f in ("exp", "log", "exp2", "log2", "sqrt", "inversesqrt"):
        out += each(FLOATS, None, f, "x")

    out.append("// Common functions")
    for f in ("abs", "sign"):
        out += each(FLOATS, None, f, "x")
        out += each(INTS, None, f, "x")
    for f in ("floor", "trunc", "round", "roundEven", "ceil", "fract"):
        out += each(FLOATS, None, f, "x")
    out += each(FLOATS, None, "mod", "x", "y")
    for f in ("min", "max"):
        for types in (FLOATS, INTS, UINTS):
            out += each(types, None, f, "x", "y")
    for types in (FLOATS, INTS, UINTS):
        out += each(types, None, "clamp", "x", "minVal", "maxVal")
    out += each(FLOATS, None, "mix", "x", "y", "a")
    for types in (FLOATS, INTS, UINTS):
        out += [proto(t, "mix", (t, "x"), (t, "y"), (matching_bool(t), "a")) for t in types]
    out += each(FLOATS, None, "step", "edge", "x")
    out += each(FLOATS, None, "smoothstep", "edge0", "edge1", "x")
    for f in ("isnan", "isinf"):
        out += [proto(matching_bool(t), f, (t, "x")) for t in FLOATS]
    out += each(FLOATS, None, "fma", "a", "b", "c")

    out.append("// Common functions taking a scalar in place of a vector")
    for n in SIZES:
        v = "vec%d" % n
        out.append("%s mod(%s x, float y) { return mod(x, %s(y)); }" % (v, v, v))
    for f in ("min", "max"):
        for prefix, scalar in (("", "float"), ("i", "int"), ("u", "uint")):
            for n in SIZES:
                v = "%svec%d" % (prefix, n)
                out.append("%s %s(%s x, %s y) { return %s(x, %s(y)); }" % (v, f, v, scalar, f, v))
    for prefix, scalar in (("", "float"), ("i", "int"), ("u", "uint")):
        for n in SIZES:
            v = "%svec%d" % (prefix, n)
            out.append("%s clamp(%s x, %s minVal, %s maxVal) { return clamp(x, %s(minVal), %s(maxVal)); }"
                       % (v, v, scalar, scalar, v, v))
    for n in SIZES:
        v = "vec%d" % n
        out.append("%s mix(%s x, %s y, float a) { return mix(x, y, %s(a)); }" % (v, v, v, v))
    for n in SIZES:
        v = "vec%d" % n
        out.append("%s step(float edge, %s x) { return step(%s(edge), x); }" % (v, v, v))
    for n in SIZES:
        v = "vec%d" % n
        out.append("%s smoothstep(float edge0, float edge1, %s x) { return smoothstep(%s(edge0), %s(edge1), x); }"
                   % (v, v, v, v))

    out.append("// Geometric functions")
    out += each(FLOATS, "float", "length", "x")
    out += each(FLOATS, "float", "distance", "p0", "p1")
    out += each(FLOATS, "float", "dot", "x", "y")
    out.append(proto("vec3", "cross", ("vec3", "x"), ("vec3", "y")))
    out += each(FLOATS, None, "normalize", "x")
    out += each(FLOATS, None, "faceforward", "N", "I", "Nref")
    out += each(FLOATS, None, "reflect", "I", "N")
    out += [proto(t, "refract", (t, "I"), (t, "N"), ("float", "eta")) for t in FLOATS]

    out.append("// Matrix functions")
    matrices = [mat(c, r) for c, r in MATRIX_SHAPES]
    out += each(matrices, None, "matrixCompMult", "x", "y")
    out += [proto(mat(c, r), "outerProduct", ("vec%d" % r, "c"), ("vec%d" % c, "r")) for c, r in MATRIX_SHAPES]
    out += [proto(mat(r, c), "transpose", (mat(c, r), "m")) for c, r in MATRIX_SHAPES]
    out += [proto("float", "determinant", ("mat%d" % n, "m")) for n in SIZES]
    out += [proto("mat%d" % n, "inverse", ("mat%d" % n, "m")) for n in SIZES]

    out.append("// Vector relational functions")
    for f in ("lessThan", "lessThanEqual", "greaterThan", "greaterThanEqual", "equal", "notEqual"):
        for prefix in ("", "i", "u"):
            out += [proto("bvec%d" % n, f, ("%svec%d" % (prefix, n), "x"), ("%svec%d" % (prefix, n), "y")) for n in SIZES]
    for f in ("any", "all"):
        out += [proto("bool", f, ("bvec%d" % n, "x")) for n in SIZES]
    out += [proto("bvec%d" % n, "not", ("bvec%d" % n, "x")) for n in SIZES]

    out.append("// Integer functions")
    for types in (INTS, UINTS):
        out += [proto(t, "bitfieldExtract", (t, "value"), ("int", "offset"), ("int", "bits")) for t in types]
    for types in (INTS, UINTS):
        out += [proto(t, "bitfieldInsert", (t, "base"), (t, "insert"), ("int", "offset"), ("int", "bits"))
                for t in types]
    for types in (INTS, UINTS):
        out += each(types, None, "bitfieldReverse", "value")
    for f in ("bitCount", "findLSB", "findMSB"):
        for types in (INTS, UINTS):
            out += [proto(INTS[types.index(t)], f, (t, "value")) for t in types]

    out.append("// Texture query functions")
    samplers = lookup_samplers()
    for (name, _, _, _, multisample, _, _, size), _ in samplers:
        if multisample:
            out.append(proto(size, "textureSize", (name, "sampler")))
        else:
            out.append(proto(size, "textureSize", (name, "sampler"), ("int", "lod")))
    for (name, _, _, _, multisample, coordinates, _, _), _ in samplers:
        if not multisample:
            out.append(proto("vec2", "textureQueryLod", (name, "sampler"), (coordinates, "P")))
    for (name, _, _, _, multisample, _, _, _), _ in samplers:
        if not multisample:
            out.append(proto("int", "textureQueryLevels", (name, "sampler")))
    for (name, _, _, _, multisample, _, _, _), _ in samplers:
        if multisample:
            out.append(proto("int", "textureSamples", (name, "sampler")))

    out.append("// Texture lookup functions")
    for (name, _, _, _, multisample, _, coordinates, _), texel in samplers:
        if multisample:
            continue
        if name == "samplerCubeArrayShadow":
            out.append(proto(texel, "texture", (name, "sampler"), (coordinates, "P"), ("float", "compare")))
        else:
            out.append(proto(texel, "texture", (name, "sampler"), (coordinates, "P")))
    for (name, _, _, shadow, multisample, _, coordinates, _), texel in samplers:
        if not shadow and not multisample:
            out.append(proto(texel, "textureLod", (name, "sampler"), (coordinates, "P"), ("float", "lod")))
    for (name, _, _, _, multisample, _, _, _), texel in samplers:
        fetched = name.lstrip("iu")
        if fetched in FETCH_COORDINATES:
            last = "sample" if multisample else "lod"
            out.append(proto(texel, "texelFetch", (name, "sampler"), (FETCH_COORDINATES[fetched], "P"), ("int", last)))

    out.append("// Image functions")
    for name, dimensions, arrayed, _, _ in IMAGES:
        out.append(proto(image_size_type(dimensions, arrayed), "imageSize", (name, "image")))
    for name in ("image2DMS", "image2DMSArray"):
        out.append(proto("int", "imageSamples", (name, "image")))
    for name, _, _, multisample, coordinates in IMAGES:
        sample = [("int", "sample")] if multisample else []
        out.append(proto("vec4", "imageLoad", (name, "image"), (coordinates, "P"), *sample))
    for name, _, _, multisample, coordinates in IMAGES:
        sample = [("int", "sample")] if multisample else []
        out.append(proto("void", "imageStore", (name, "image"), (coordinates, "P"), *sample, ("vec4", "data")))
    return out


def fragment_functions():
    out = []
    for f in ("dFdx", "dFdy", "dFdxFine", "dFdyFine", "dFdxCoarse", "dFdyCoarse",
              "fwidth", "fwidthFine", "fwidthCoarse"):
        out += each(FLOATS, None, f, "p")
    out += each(FLOATS, None, "interpolateAtCentroid", "interpolant")
    out += [proto(t, "interpolateAtSample", (t, "interpolant"), ("int", "sample")) for t in FLOATS]
    out += [proto(t, "interpolateAtOffset", (t, "interpolant"), ("vec2", "offset")) for t in FLOATS]
    return out


PER_VERTEX_MEMBERS = ["  vec4 gl_Position;", "  float gl_PointSize;", "  float gl_ClipDistance[];"]


def per_vertex(interface, instance):
    end = "} %s;" % instance if instance else "};"
    return ["%s gl_PerVertex" % interface, "{"] + PER_VERTEX_MEMBERS + [end]


def stages():
    out = []
    out += ["#pragma QEL stage(vertex)",
            "in int gl_VertexID;",
            "in int gl_InstanceID;"]
    out += per_vertex("out", None)
    out += ["", "#pragma QEL stage(tess_control)"]
    out += per_vertex("in", "gl_in[]")
    out += ["in int gl_PatchVerticesIn;",
            "in int gl_PrimitiveID;",
            "in int gl_InvocationID;"]
    out += per_vertex("out", "gl_out[]")
    out += ["patch out float gl_TessLevelOuter[4];",
            "patch out float gl_TessLevelInner[2];"]
    out += ["", "#pragma QEL stage(tess_eval)"]
    out += per_vertex("in", "gl_in[]")
    out += ["in int gl_PatchVerticesIn;",
            "in int gl_PrimitiveID;",
            "in vec3 gl_TessCoord;",
            "patch in float gl_TessLevelOuter[4];",
            "patch in float gl_TessLevelInner[2];"]
    out += per_vertex("out", None)
    out += ["", "#pragma QEL stage(geometry)"]
    out += per_vertex("in", "gl_in[]")
    out += ["in int gl_PrimitiveIDIn;",
            "in int gl_InvocationID;"]
    out += per_vertex("out", None)
    out += ["out int gl_PrimitiveID;",
            "out int gl_Layer;",
            "void EmitVertex();",
            "void EndPrimitive();"]
    out += ["", "#pragma QEL stage(fragment)",
            "// BEGIN BUILTIN FRAGMENT FUNCTIONS"]
    out += fragment_functions()
    out += ["// END BUILTIN FRAGMENT FUNCTIONS",
            "in vec4 gl_FragCoord;",
            "in bool gl_FrontFacing;",
            "in float gl_ClipDistance[];",
            "in vec2 gl_PointCoord;",
            "in int gl_PrimitiveID;",
            "in int gl_SampleID;",
            "in vec2 gl_SamplePosition;",
            "in int gl_Layer;",
            "out float gl_FragDepth;"]
    out += ["", "#pragma QEL stage(compute)",
            "in uvec3 gl_NumWorkGroups;",
            "in uvec3 gl_WorkGroupID;",
            "in uvec3 gl_LocalInvocationID;",
            "in uvec3 gl_GlobalInvocationID;",
            "in uint gl_LocalInvocationIndex;"]
    return out


def text():
    lines = ["// The built-in module: types, constants and functions every shader sees, and the",
             "// built-in variables of each stage. Written by tools/make-builtin-glsl.py.", ""]
    lines += typedefs()
    lines += ["", "const float PI = 3.1415926535;", "", "// BEGIN BUILTIN FUNCTIONS"]
    lines += functions()
    lines += ["// END BUILTIN FUNCTIONS", ""]
    lines += stages()
    return "\n".join(lines) + "\n"


def main():
    if sys.argv[1:] == ["--stdout"]:
        sys.stdout.write(text())
        return
    if sys.argv[1:]:
        sys.exit("usage: make-builtin-glsl.py [--stdout]")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "gl", "builtin", "_builtin.glsl"), "w") as f:
        f.write(text())


if __name__ == "__main__":
    main()
