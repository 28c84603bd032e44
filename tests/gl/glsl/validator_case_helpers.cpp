#include "validator_case_helpers.h"

#include <iterator>

namespace QelTest {

using Qel::GL::OPENGL;
using Qel::GL::VULKAN;

// Every message of the validators once, with the lines it stands at. Line 1 of each
// source is its first stage pragma.
const ValidatorCase validator_cases[] = {
    // Layout qualifiers.
    {"#pragma QEL stage(vertex)\n"
     "layout(location) in vec3 p;\n"
     "void main() { gl_Position = vec4(p, 1.0); }\n",
     "x.glsl:2: Layout qualifier 'location' requires a value\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform U { layout(row_major=1) mat4 m; } u;\n"
     "void main() { gl_Position = u.m[0]; }\n",
     "x.glsl:2: Layout qualifier 'row_major' does not allow a value\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform U { layout(location=0) vec4 c; } u;\n"
     "void main() { gl_Position = u.c; }\n",
     "x.glsl:2: Layout qualifier 'location' not allowed on interface block member\n", Peer::REFUSES, OPENGL},
    // Descriptor sets belong to the SPIR-V target.
    {"#pragma QEL stage(vertex)\n"
     "layout(set=0, binding=1) uniform sampler2D tex;\n"
     "void main() { gl_Position = texture(tex, vec2(0.0)); }\n",
     "x.glsl:2: Layout qualifier 'set' not allowed when targeting OpenGL\n", Peer::STRICTER, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "layout(push_constant, binding=0) uniform P { vec4 c; } p;\n"
     "void main() { gl_Position = p.c; }\n",
     "x.glsl:2: Layout qualifier 'push_constant' not allowed together with 'binding' or 'set'\n", Peer::NOT_GLSL,
     VULKAN},

    // Functions, calls and subscripts.
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "void main() { gl_Position = position; }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 color;\n"
     "vec4 f();\n"
     "void main() { color = f(); }\n",
     "x.glsl:7: Call to undefined function 'f'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "int main(int foo) { return 1; }\n",
     "x.glsl:2: Function 'main' cannot take parameters\n"
     "x.glsl:2: Function 'main' must return 'void'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "int f(int x) { return x <= 0 ? 0 : f(x - 1) + 1; }\n"
     "void main() { gl_Position = position * float(f(3)); }\n",
     "x.glsl:3: Recursive call to function 'f'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "in vec4 position;\n"
     "float g(float x);\n"
     "float f(float x) { return x > 1.0 ? g(x * 0.5) : x; }\n"
     "float g(float x) { return f(x - 1.0); }\n"
     "void main() { gl_Position = position * f(3.0); }\n",
     "x.glsl:4: Recursive call to function 'g'\n"
     "x.glsl:5: Recursive call to function 'f'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { vec4 v = vec4(1.0); v[7] = 2.0; gl_Position = v; }\n",
     "x.glsl:2: Index 7 out of range for 'vec4'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform float a[3];\n"
     "uniform mat3 m;\n"
     "void main() { gl_Position = vec4(m[3] * a[-1], a[3]); }\n",
     "x.glsl:4: Index 3 out of range for 'mat3'\n"
     "x.glsl:4: Index -1 out of range for 'float[]'\n"
     "x.glsl:4: Index 3 out of range for 'float[]'\n",
     Peer::REFUSES, OPENGL},

    // Type declarations.
    {"#pragma QEL stage(vertex)\n"
     "typedef vector(2) sampler2D svec2;\n"
     "typedef void voids[];\n"
     "typedef image(dimensions=2, sampled) vec4 vsampler;\n"
     "void main() { gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Invalid base type 'sampler2D' for vector type 'svec2'\n"
     "x.glsl:3: Invalid base type 'void' for array type 'voids'\n"
     "x.glsl:4: Invalid base type 'vec4' for image type 'vsampler'\n",
     Peer::NOT_GLSL, OPENGL},

    // Variable declarations.
    {"#pragma QEL stage(vertex)\n"
     "struct S { const float x; };\n"
     "void main() { gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Constant qualifier not allowed on struct member\n"
     "x.glsl:2: Constant variable must have an initializer\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "flat in int i;\n"
     "void main() { gl_Position = vec4(float(i)); }\n",
     "x.glsl:2: Interpolation qualifier not allowed on vertex input\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(fragment)\n"
     "flat out int o;\n"
     "void main() { o = 1; }\n",
     "x.glsl:2: Interpolation qualifier not allowed on fragment output\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(fragment)\n"
     "out vec4 c;\n"
     "void main() { flat int x = 1; c = vec4(float(x)); }\n",
     "x.glsl:3: Interpolation qualifier not allowed on non-interpolated variable\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(tess_eval)\n"
     "layout(triangles) in;\n"
     "flat patch out vec4 p;\n"
     "void main() { p = vec4(1.0); gl_Position = vec4(0.0); }\n",
     "x.glsl:3: Per-patch variables only allowed on tessellation control output or tessellation evaluation input\n"
     "x.glsl:3: Interpolation qualifier not allowed on per-patch variable\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform U { in float x; } u;\n"
     "void main() { gl_Position = vec4(u.x); }\n",
     "x.glsl:2: Mismatched interface qualifier 'in' inside 'uniform' block\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "struct S { uniform float x; };\n"
     "void main() { gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Interface qualifier not allowed on struct member\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform float x;\n"
     "void main() { gl_Position = vec4(x); }\n",
     "x.glsl:2: Interface qualifier 'uniform' not allowed on non-opaque variable in global scope\n", Peer::NOT_GLSL,
     VULKAN},
    {"#pragma QEL stage(fragment)\n"
     "in sampler2D s;\n"
     "out vec4 c;\n"
     "void main() { c = vec4(1.0); }\n",
     "x.glsl:2: Type 'sampler2D' only allowed with uniform interface\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(fragment)\n"
     "out vec4 c;\n"
     "void main() { sampler2D s; c = vec4(1.0); }\n",
     "x.glsl:3: Type 'sampler2D' not allowed on local variable\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "in B { vec4 x; } b;\n"
     "void main() { gl_Position = b.x; }\n",
     "x.glsl:2: Interface block not allowed on vertex shader input\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(fragment)\n"
     "out B { vec4 c; } b;\n"
     "void main() { b.c = vec4(1.0); }\n",
     "x.glsl:2: Interface block not allowed on fragment shader output\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { void x; gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Type 'void' not allowed on variable\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "out B { bool f; } b;\n"
     "out bool g;\n"
     "void main() { b.f = true; g = true; gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Type 'bool' not allowed in an interface block\n"
     "x.glsl:3: Type 'bool' not allowed on interface variable\n",
     Peer::REFUSES, OPENGL},
    // GLSL refuses this too, but glslangValidator lets an unused member pass.
    {"#pragma QEL stage(vertex)\n"
     "buffer S { float a[]; float b; } s;\n"
     "void main() { gl_Position = vec4(s.b); }\n",
     "x.glsl:2: Unsized array is only allowed at the end of a storage block\n", Peer::STRICTER, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform float w[];\n"
     "uniform int n;\n"
     "void main() { gl_Position = vec4(w[n]); }\n",
     "x.glsl:2: Array must have a size\n", Peer::REFUSES, OPENGL},
    // GLSL allows an initialiser on a global; it makes no constant here.
    {"#pragma QEL stage(vertex)\n"
     "float g = 1.0;\n"
     "void main() { gl_Position = vec4(g); }\n",
     "x.glsl:2: Initializer not allowed on non-constant global variable\n", Peer::STRICTER, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "struct S { float x = 1.0; };\n"
     "void main() { gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Initializer not allowed on struct member\n", Peer::REFUSES, OPENGL},

    // Layouts a stage type needs.
    {"#pragma QEL stage(tess_control)\n"
     "void main() { }\n",
     "x.glsl:2: No vertex count qualifier found on output\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(tess_eval)\n"
     "void main() { gl_Position = vec4(0.0); }\n",
     "x.glsl:2: No primitive type qualifier found on input\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(geometry)\n"
     "void main() { }\n",
     "x.glsl:2: No primitive type qualifier found on input\n"
     "x.glsl:2: No primitive type qualifier found on output\n"
     "x.glsl:2: No vertex count qualifier found on output\n",
     Peer::REFUSES, OPENGL},
    // GLSL takes a workgroup of one invocation.
    {"#pragma QEL stage(compute)\n"
     "void main() { }\n",
     "x.glsl:2: No workgroup size qualifier found\n", Peer::STRICTER, OPENGL},

    // Identifiers.
    {"#pragma QEL stage(vertex)\n"
     "void main() {\n"
     "  float x = 1.0;\n"
     "  float x = 2.0;\n"
     "  gl_Position = vec4(x);\n"
     "}\n",
     "x.glsl:4: Multiple definition of 'x'\n"
     "x.glsl:3: Previous definition is here\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "float f(float a);\n"
     "int f(float a) { return 1; }\n"
     "void main() { gl_Position = vec4(0.0); }\n",
     "x.glsl:3: Conflicting return type 'int' for function 'f'\n"
     "x.glsl:2: Previously declared as returning 'float'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform U { vec4 a; } u1;\n"
     "uniform U { vec4 b; } u2;\n"
     "void main() { gl_Position = u1.a + u2.b; }\n",
     "x.glsl:3: Multiple definition of interface block 'uniform U'\n"
     "x.glsl:2: Previous definition is here\n"
     "x.glsl:3: Mismatched structure for uniform 'U'\n"
     "x.glsl:2: Previously declared here\n",
     Peer::REFUSES, OPENGL},

    // References.
    {"#pragma QEL stage(vertex)\n"
     "struct S { vec4 c; };\n"
     "out S s;\n"
     "void main() { s.c = vec4(1.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "out vec4 c;\n"
     "void main() { c = s.c; }\n",
     "<generated>:1: Use of undeclared type 'S'\n", Peer::NOT_GLSL, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "struct S { float a; };\n"
     "void main() { S s; s.a = 1.0; gl_Position = vec4(s.b); }\n",
     "x.glsl:3: Use of undeclared member 'b'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(y); }\n",
     "x.glsl:2: Use of undeclared variable 'y'\n", Peer::REFUSES, OPENGL},
    // glslang's linker does not match inputs to outputs by name; OpenGL's does.
    {"#pragma QEL stage(vertex)\n"
     "void main() { gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "in vec3 n;\n"
     "out vec4 c;\n"
     "void main() { c = vec4(n, 1.0); }\n",
     "x.glsl:6: Use of unlinked input variable 'n'\n", Peer::STRICTER, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "float f(float a) { return a; }\n"
     "void main() { gl_Position = vec4(f(vec2(1.0)), 0.0, 1.0); g(1.0); }\n",
     "x.glsl:3: No matching overload found for 'f(vec2)'\n"
     "x.glsl:3: Call to undeclared function 'g'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { vec2 v = vec2(1.0, 2.0, 3.0); gl_Position = vec4(v, 0.0, 1.0); }\n",
     "x.glsl:2: No matching constructor found for 'vec2(float, float, float)'\n", Peer::REFUSES, OPENGL},

    // Expressions.
    {"#pragma QEL stage(vertex)\n"
     "void main() { int i = 1.5; gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Initializing a variable of type 'int' with an expression of incompatible type 'float'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform float a;\n"
     "const float b = a;\n"
     "void main() { gl_Position = vec4(b); }\n",
     "x.glsl:3: Reference to non-constant variable 'a' in a constant expression\n", Peer::REFUSES, OPENGL},
    // Specialization constants exist for SPIR-V only.
    {"#pragma QEL stage(vertex)\n"
     "layout(constant_id=3) const int n = 2;\n"
     "struct S { float a[n]; };\n"
     "void main() { gl_Position = vec4(0.0); }\n",
     "x.glsl:3: Reference to specialization constant 'n' in a fixed constant expression\n", Peer::NOT_GLSL,
     OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "int d;\n"
     "const int c = (d = 2);\n"
     "void main() { gl_Position = vec4(float(c)); }\n",
     "x.glsl:3: Assignment in constant expression\n"
     "x.glsl:3: Reference to non-constant variable 'd' in a constant expression\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { float x = 1.0; (x + 1.0) = 2.0; gl_Position = vec4(x); }\n",
     "x.glsl:2: Target of assignment is not an lvalue\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { float x; x = true; gl_Position = vec4(x); }\n",
     "x.glsl:2: Assignment to variable of type 'float' from expression of incompatible type 'bool'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { vec3 v = vec3(1.0); v += mat2(1.0); gl_Position = vec4(v, 1.0); }\n",
     "x.glsl:2: No matching operator '+' found for 'vec3' and 'mat2'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { bool b = true; bool c = -b; gl_Position = vec4(0.0); }\n",
     "x.glsl:2: No matching operator '-' found for 'bool'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "const int k = 1++;\n"
     "void main() { gl_Position = vec4(float(k)); }\n",
     "x.glsl:2: Use of '++' in a constant expression\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { int i = 1; (i + 1)++; gl_Position = vec4(0.0); }\n",
     "x.glsl:2: Operand of '++' is not an lvalue\n", Peer::REFUSES, OPENGL},
    // Uniforms, constants and stage inputs are read-only; an "in" parameter is the
    // function's own copy.
    {"#pragma QEL stage(vertex)\n"
     "uniform vec4 u;\n"
     "layout(std140) uniform B { float b; };\n"
     "const float c = 1.0;\n"
     "in vec4 position;\n"
     "float f(in float x) { x += 1.0; return x; }\n"
     "void main() { u.y = 1.0; b = 2.0; c = 3.0; position = u; u++; gl_Position = position * f(b); }\n",
     "x.glsl:7: Target of assignment is not an lvalue\n"
     "x.glsl:7: Target of assignment is not an lvalue\n"
     "x.glsl:7: Target of assignment is not an lvalue\n"
     "x.glsl:7: Target of assignment is not an lvalue\n"
     "x.glsl:7: Operand of '++' is not an lvalue\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { vec4 v = vec4(1.0); -v = vec4(2.0); gl_Position = v; }\n",
     "x.glsl:2: Target of assignment is not an lvalue\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { int i = 1; ++i = 2; i++ = 3; gl_Position = vec4(float(i)); }\n",
     "x.glsl:2: Target of assignment is not an lvalue\n"
     "x.glsl:2: Target of assignment is not an lvalue\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { int i = 1; (-i)++; ~i += 2; gl_Position = vec4(float(i)); }\n",
     "x.glsl:2: Operand of '++' is not an lvalue\n"
     "x.glsl:2: Target of assignment is not an lvalue\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { float f = 1.0; gl_Position = vec4(f[0]); }\n",
     "x.glsl:2: Can't index element of 'float' with 'int'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { vec4 v = vec4(1.0); gl_Position = v.xgzw; }\n",
     "x.glsl:2: Flavour of swizzle component 'g' is inconsistent with 'x'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() { vec3 v = vec3(1.0); gl_Position = vec4(v.w); }\n",
     "x.glsl:2: Access to component 'w' which is not present in 'vec3'\n", Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "void main() {\n"
     "  if (1) gl_Position = vec4(0.0);\n"
     "  for (int i = 0; i; ++i) gl_Position = vec4(1.0);\n"
     "  gl_Position = vec4(1 ? 1.0 : 2.0);\n"
     "  gl_Position = vec4(true ? 1.0 : vec2(1.0), 1.0, 1.0);\n"
     "}\n",
     "x.glsl:3: Condition is not a boolean\n"
     "x.glsl:4: Loop condition is not a boolean\n"
     "x.glsl:5: Ternary operator condition is not a boolean\n"
     "x.glsl:6: Ternary operator has incompatible types 'float' and 'vec2'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "vec2 f() { return 1.0; }\n"
     "float g() { return; }\n"
     "void main() { gl_Position = vec4(f(), g(), 1.0); }\n",
     "x.glsl:2: Return expression type 'float' is incompatible with declared return type 'vec2'\n"
     "x.glsl:3: Return statement without an expression in a function not returning 'void'\n",
     Peer::REFUSES, OPENGL},

    // Flow control.
    {"#pragma QEL stage(vertex)\n"
     "void main() {\n"
     "  gl_Position = vec4(0.0);\n"
     "  return;\n"
     "  gl_Position = vec4(1.0);\n"
     "  gl_Position = vec4(2.0);\n"
     "}\n",
     "x.glsl:5: Unreachable code detected\n", Peer::ACCEPTS, OPENGL},
    // GLSL leaves the value undefined.
    {"#pragma QEL stage(vertex)\n"
     "float f(float x) {\n"
     "  if (x > 0.0) return 1.0;\n"
     "}\n"
     "void main() { gl_Position = vec4(f(1.0)); }\n",
     "x.glsl:2: Missing return statement at the end of a function not returning 'void'\n", Peer::STRICTER, OPENGL},

    // Stage interfaces.
    {"#pragma QEL stage(vertex)\n"
     "layout(location=1) out vec3 n;\n"
     "void main() { n = vec3(1.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(location=2) in vec3 n;\n"
     "out vec4 c;\n"
     "void main() { c = vec4(n, 1.0); }\n",
     "x.glsl:5: Mismatched location 2 for 'in n'\n"
     "x.glsl:2: Linked to 'out n' with location 1\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "out vec3 n;\n"
     "void main() { n = vec3(1.0); gl_Position = vec4(0.0); }\n"
     "#pragma QEL stage(fragment)\n"
     "in vec4 n;\n"
     "out vec4 c;\n"
     "void main() { c = n; }\n",
     "x.glsl:5: Mismatched type 'vec4' for 'in n'\n"
     "x.glsl:2: Linked to 'out n' with type 'vec3'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(tess_control)\n"
     "layout(vertices=3) out;\n"
     "patch out vec4 p;\n"
     "void main() { p = vec4(1.0); }\n"
     "#pragma QEL stage(tess_eval)\n"
     "layout(triangles) in;\n"
     "in vec4 p;\n"
     "void main() { gl_Position = p; }\n",
     "x.glsl:7: Mismatched sampling qualifier '' for 'in p'\n"
     "x.glsl:3: Linked to 'out p' qualified as 'patch'\n",
     Peer::REFUSES, OPENGL},
    // Vertex inputs may alias in GLSL.
    {"#pragma QEL stage(vertex)\n"
     "layout(location=0) in mat4 m;\n"
     "layout(location=2) in vec4 b;\n"
     "void main() { gl_Position = m * b; }\n",
     "x.glsl:3: Overlapping location 2 for 'in b'\n"
     "x.glsl:2: Previously used here for 'in m'\n",
     Peer::STRICTER, OPENGL},

    // Uniforms across stages.
    {"#pragma QEL stage(vertex)\n"
     "layout(location=1) uniform float u;\n"
     "void main() { gl_Position = vec4(u); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(location=2) uniform float u;\n"
     "out vec4 c;\n"
     "void main() { c = vec4(u); }\n",
     "x.glsl:5: Mismatched location 2 for uniform 'u'\n"
     "x.glsl:2: Previously declared here with location 1\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "layout(set=0, binding=0) uniform sampler2D t;\n"
     "void main() { gl_Position = texture(t, vec2(0.0)); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(set=1, binding=0) uniform sampler2D t;\n"
     "out vec4 c;\n"
     "void main() { c = texture(t, vec2(0.0)); }\n",
     "x.glsl:5: Mismatched descriptor set 1 for uniform 't'\n"
     "x.glsl:2: Previously declared here with descriptor set 0\n",
     Peer::NOT_GLSL, VULKAN},
    {"#pragma QEL stage(vertex)\n"
     "layout(binding=1) uniform sampler2D t;\n"
     "void main() { gl_Position = texture(t, vec2(0.0)); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(binding=2) uniform sampler2D t;\n"
     "out vec4 c;\n"
     "void main() { c = texture(t, vec2(0.0)); }\n",
     "x.glsl:5: Mismatched binding 2 for uniform 't'\n"
     "x.glsl:2: Previously declared here with binding 1\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "uniform float w;\n"
     "void main() { gl_Position = vec4(w); }\n"
     "#pragma QEL stage(fragment)\n"
     "uniform int w;\n"
     "out vec4 c;\n"
     "void main() { c = vec4(float(w)); }\n",
     "x.glsl:5: Mismatched type 'int' for uniform 'w'\n"
     "x.glsl:2: Previously declared here with type 'float'\n",
     Peer::REFUSES, OPENGL},
    {"#pragma QEL stage(vertex)\n"
     "layout(location=0) uniform float a;\n"
     "layout(location=0) uniform float b;\n"
     "void main() { gl_Position = vec4(a, b, 0.0, 1.0); }\n",
     "x.glsl:3: Overlapping location 0 for 'uniform b'\n"
     "x.glsl:2: Previously used here for 'uniform a'\n"
     "x.glsl:3: Overlapping location 0 for 'b'\n"
     "x.glsl:2: Previously used here for 'a'\n",
     Peer::REFUSES, OPENGL},
    // Two samplers of one type may share a unit in GLSL.
    {"#pragma QEL stage(vertex)\n"
     "layout(binding=0) uniform sampler2D a;\n"
     "void main() { gl_Position = texture(a, vec2(0.0)); }\n"
     "#pragma QEL stage(fragment)\n"
     "layout(binding=0) uniform sampler2D b;\n"
     "out vec4 c;\n"
     "void main() { c = texture(b, vec2(0.0)); }\n",
     "x.glsl:5: Overlapping binding 0 for 'b'\n"
     "x.glsl:2: Previously used here for 'a'\n",
     Peer::STRICTER, OPENGL},
};

// std::size counts the array at compile time, so adding or removing a case needs no change here.
const std::size_t validator_case_count = std::size(validator_cases);

}  // namespace QelTest
