// Each module drawn from its own text, from the compiler's GLSL 4.50 and from its SPIR-V
// must give the same pixels: the rows are programs written outside the project on which
// the compiler's output computed other values than its source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/glsl/except.h"
#include "tests/gl/core/differential_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {

struct MeaningCase {
  const char *name;
  const char *module;
  QelTest::UniformValues uniforms;
};

// The vertex stages cover the 8 x 8 target with one triangle.
const MeaningCase meaning_cases[] = {
    // The GLSL output writes scale*rotation*p (vector times matrix first) and a+b+c for the source scale*(rotation*p) and a+(b+c): another value.
    {"formatter-parentheses", R"(uniform vec3 scale;
uniform mat3 rotation;
uniform vec3 p;
uniform float a;
uniform float b;
uniform float c;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  color = vec4(scale * (rotation * p), a + (b + c));
}
)",
     {{"scale", {1.0f, 2.0f, 3.0f}}, {"rotation", {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}}, {"p", {0.5f, 0.25f, 2.0f}}, {"a", {1e8f}}, {"b", {-1e8f}}, {"c", {1.5f}}}},
    // a >> 1u on an int is written uint(a)>>1u: for a = -8 the result is 2147483644, GLSL gives -4. "icolor <<= 4u" on an ivec3 is refused.
    {"shift-int-by-uint", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
layout(location=0) out vec4 o;
uniform int a;
void main() { o = vec4(float(a >> 1u)); }
)",
     {{"a", {-8.0f}}}},
    // The folded 10.0 + 0.00001049041748046875 is written 10.00001 (8 significant digits), another float: (a - u) * 1048576 reads 10 with u = 10, the source 11. SPIR-V carries the float itself and is right.
    {"float-literal-round-trip", R"(#pragma QEL stage(vertex)
void main() {
  gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0);
}
#pragma QEL stage(fragment)
layout(location=0) out vec4 color;
layout(location=0) uniform float u;
void main() {
  float a = 10.0 + 0.00001049041748046875;
  float b = 1000000000.0 + 64.0;
  color = vec4((a - u) * 1048576.0, float(int(b) - 1000000000), 0.0, 1.0);
}
)",
     {{"u", {10.0f}}}},
    // The folded value prints as -2147483648; the combined text then fails to compile again (conversion of 2147483648).
    {"int-min-literal", R"(uniform int k;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  int m = -2147483647 - 1;
  color = vec4(float(k + m));
}
)",
     {{"k", {5.0f}}}},
    // Unused-variable removal deletes "acc = u * 2.0;" before break; the loop that breaks then leaves acc = 0 or 3u instead of 2u (GLSL and SPIR-V).
    {"removal-before-break", R"(uniform float u;
uniform int n;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  float acc = 0.0;
  for (int i = 0; i < n; i++)
  {
    if (float(i) > u)
    {
      acc = u * 2.0;
      break;
    }
    acc = u * 3.0;
  }
  color = vec4(acc);
}
)",
     {{"u", {1.5f}}, {"n", {4.0f}}}},
    // The same as removal-before-break with continue.
    {"removal-before-continue", R"(uniform float u;
uniform int n;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  float acc = 0.0;
  for (int i = 0; i < n; i++)
  {
    if (float(i) > u)
    {
      acc = u * float(i);
      continue;
    }
    acc = u * 3.0;
  }
  color = vec4(acc);
}
)",
     {{"u", {1.5f}}, {"n", {4.0f}}}},
    // The branch of a true constant moved into the loop body hid the outer n from the statements after it.
    {"eliminated-branch-capture", R"(const bool use_map = true;
uniform float u;
uniform int lights;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  vec3 n = normalize(vec3(u, 1.0, 0.0));
  vec3 c = vec3(0.0);
  for (int i = 0; i < lights; i++)
  {
    if (use_map)
    {
      vec3 n = normalize(vec3(1.0, u, float(i)));
      c += n * 0.5;
      c += n;
    }
    c += n;
  }
  color = vec4(c + n, 1.0);
}
)",
     {{"u", {0.75f}}, {"lights", {3.0f}}}},
    // The same capture without specialisation: a constant-true if inside a block that hides x.
    {"eliminated-branch-capture-2", R"(uniform float u;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  float x = sin(u);
  color = vec4(0.0);
  if (u > 0.5)
  {
    if (true)
    {
      float x = cos(u);
      color.r = x;
      color.a = x*x;
    }
    color.g = x;
    color.b = x*x;
  }
}
)",
     {{"u", {0.75f}}}},
    // f() (not inlined) writes t, g() reads it: the inlined g() is hoisted before the statement and reads t before f runs.
    {"inliner-evaluation-order", R"(uniform float u;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
float t;
float f()
{
  for (int i = 0; i < 1; i++)
    t = u * 2.0;
  return 1.0;
}
float g()
{
  return t;
}
void main()
{
  t = 0.5;
  color = vec4(f(), g(), 0.0, 1.0);
}
)",
     {{"u", {0.75f}}}},
    // The same in one expression f() + g().
    {"inliner-evaluation-order-2", R"(uniform float u;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
float t;
float f()
{
  for (int i = 0; i < 1; i++)
    t = u * 2.0;
  return 1.0;
}
float g()
{
  return t;
}
void main()
{
  t = 0.5;
  color = vec4(f() + g());
}
)",
     {{"u", {0.75f}}}},
    // The assignment inside && runs only when u > 0.5, but the output drops "a = 0.0" and writes color.r = 1.0 always.
    {"conditional-assignment", R"(uniform float u;
#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
void main()
{
  float a = 0.0;
  bool t = u > 0.5 && (a = 1.0) > 0.0;
  color = vec4(a, float(t), 0.0, 1.0);
}
)",
     {{"u", {0.25f}}}},
    // The unused local r is deleted with its initialiser, and with it the call of f, which writes t (out) and the global g: px0 reads (0, 0, 0, 1) on every target, the source gives (0.5, 2, 0, 1).
    {"initializer-side-effects", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
layout(location=0) out vec4 color;
float g;
vec2 f(out vec3 a) { a = vec3(gl_FragCoord.x); g = 2.0; return vec2(1.0); }
void main() {
  g = 0.0;
  vec3 t = vec3(0.0);
  vec2 r = f(t);
  color = vec4(t.x, g, 0.0, 1.0);
}
)",
     {{}}},
    // Under investigation: a generated program with an inlined call taking an inout swizzle argument (t.yx) in a loop with an early return drew other pixels than its source on GLSL 4.50 and 3.30; this smaller form may or may not show it. Draw it both ways.
    {"inout-swizzle-early-return", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
layout(location=0) out vec4 color;
int f(inout vec2 a) {
  for (int i = 0; i < 3; ++i) a *= 2.0;
  if (true) return -8;
  a = vec2(0.0);
  return 1;
}
void main() {
  vec2 t = vec2(gl_FragCoord.x, 1.0);
  int r = f(t.yx);
  color = vec4(t, float(r), 1.0);
}
)",
     {{}}},
    // A struct taken apart into its members kept its constructor call as a statement: the
    // call ran twice. Found by the differential rendering test.
    {"dismantled-struct-initializer", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
struct S { float f; int n; };
float g;
float f()
{
  for (int i = 0; i < 1; i++)
    g += 1.0;
  return g;
}
void main()
{
  g = 0.0;
  S s = S(f(), 2);
  color = vec4(s.f, g, float(s.n), 1.0);
}
)",
     {}},
    // An assignment to an unread variable whose value holds another assignment inside
    // "&&" was deleted with it. Found by the differential rendering test.
    {"assignment-holding-conditional-assignment", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
uniform float u;
void main()
{
  int k = 1;
  bool b = false;
  b = u > 0.5 && (k = 5) > 2;
  color = vec4(float(k), 0.0, 0.0, 1.0);
}
)",
     {{"u", {0.75f}}}},
    // a went into b's value and b into the color in one run: b's value then read gc
    // past the write of 7, unchecked (b read 14 for k = 3). Found by the differential
    // rendering test.
    {"value-replaced-inside-a-moved-value", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
uniform int k;
int gc;
void main()
{
  gc = k;
  int a = gc;
  float b = float(a) * 2.0;
  gc = 7;
  color = vec4(b, float(a), float(gc), 1.0);
}
)",
     {{"k", {3.0f}}}},
};

class CompiledMeaning : public QelTest::GLTest {};

TEST_F(CompiledMeaning, DrawsWhatTheSourceDraws) {
  for (const MeaningCase &c : meaning_cases) {
    QelTest::DifferentialDrawing drawing;
    try {
      drawing = QelTest::draw_both_ways(c.module, c.uniforms);
    } catch (const Qel::GL::SL::invalid_shader_source &error) {
      ADD_FAILURE() << c.name << ": " << error.what();
      continue;
    }
    ASSERT_FALSE(drawing.source.empty()) << c.name;
    EXPECT_EQ(QelTest::pixel_difference(drawing.source, drawing.compiled), "")
        << c.name << "\n" << drawing.compiled_fragment;
    if (QelTest::spirv_drawable()) {
      EXPECT_EQ(QelTest::pixel_difference(drawing.source, QelTest::draw_spirv(c.module, c.uniforms)), "")
          << c.name << " in SPIR-V";
    }
  }
}

}  // namespace
