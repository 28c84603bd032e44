// Each module drawn from its own text, from the compiler's GLSL 4.50 and from its SPIR-V
// must give the same pixels: the rows are programs written outside the project on which
// the compiler's output computed other values than its source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/glsl/except.h"
#include "tests/gl/core/differential_helpers.h"
#include "tests/gl/support/fault_modules.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace compiled_meaning_test {

namespace {

struct MeaningCase {
  const char *name;
  const char *module;  // from_file: faults/<name>.glsl, drawn with a covering vertex stage
  QelTest::UniformValues uniforms;
  // The file's own vertex stage stays: it feeds the fragment stage and covers the target.
  bool own_vertex_stage = false;
};

const char *const from_file = nullptr;

const std::string stage_marker = "#pragma QEL stage(";
const std::string covering_vertex_stage =
    "#pragma QEL stage(vertex)\n"
    "void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }\n";

// The fault's module with its vertex stage, if any, replaced by one that covers the 8 x 8
// target with one triangle: the files draw from vertex inputs no test gives.
std::string drawable_fault_module(const char *name) {
  std::string module = QelTest::fault_module(name);
  std::string::size_type vertex = module.find(stage_marker + "vertex)");
  if (vertex == std::string::npos)
    return module.insert(module.find(stage_marker), covering_vertex_stage);
  std::string::size_type next = module.find(stage_marker, vertex + stage_marker.size());
  return module.replace(vertex, next == std::string::npos ? std::string::npos : next - vertex,
                        covering_vertex_stage);
}

std::string module_of(const MeaningCase &c) {
  if (c.module)
    return c.module;
  return c.own_vertex_stage ? QelTest::fault_module(c.name) : drawable_fault_module(c.name);
}

// The vertex stages of the modules here cover the 8 x 8 target with one triangle.
const MeaningCase meaning_cases[] = {
    {"formatter-parentheses", from_file,
     {{"scale", {1.0f, 2.0f, 3.0f}}, {"rotation", {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}}, {"p", {0.5f, 0.25f, 2.0f}}, {"a", {1e8f}}, {"b", {-1e8f}}, {"c", {1.5f}}}},
    {"shift-int-by-uint", from_file,
     {{"a", {-8.0f}}}},
    {"float-literal-round-trip", from_file,
     {{"u", {10.0f}}}},
    {"int-min-literal", from_file,
     {{"k", {5.0f}}}},
    {"removal-before-break", from_file,
     {{"u", {1.5f}}, {"n", {4.0f}}}},
    {"removal-before-continue", from_file,
     {{"u", {1.5f}}, {"n", {4.0f}}}},
    // The branch of a true constant moved into the loop body hid the outer n from the
    // statements after it. The fault's file has the constant as a specialisation constant,
    // which a source handed straight to the driver cannot hold.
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
    {"eliminated-branch-capture-2", from_file,
     {{"u", {0.75f}}}},
    {"inliner-evaluation-order", from_file,
     {{"u", {0.75f}}}},
    {"inliner-evaluation-order-2", from_file,
     {{"u", {0.75f}}}},
    {"conditional-assignment", from_file,
     {{"u", {0.25f}}}},
    {"initializer-side-effects", from_file,
     {{}}},
    {"inout-swizzle-early-return", from_file,
     {{}}},
    {"shadowed-array-in-constant-branch", from_file,
     {}},
    {"shadowed-array-in-inlined-function", from_file,
     {}},
    {"shadowed-array-of-other-type", from_file,
     {}},
    // The names of split elements, inlined copies and moved declarations took the names of
    // anonymous block members, functions and struct types, which the new locals hid.
    {"anonymous-block-member-name", from_file,
     {}, true},
    {"function-name-taken-by-split", from_file,
     {}},
    {"struct-name-taken-by-split", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
struct q_1 { float f; };
void main()
{
  vec2 q[2];
  q[0] = gl_FragCoord.xy;
  q[1] = gl_FragCoord.yx * 2.0;
  q_1 s[2];
  s[0] = q_1(q[0].x);
  s[1] = q_1(q[1].y);
  color = vec4(q[0], s[int(gl_FragCoord.x) & 1].f, q[1].x) * 0.01;
}
)",
     {}},
    {"function-name-taken-by-inlined-copy", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
float t_1(float x) { if (x > 3.0) return x; return x * 2.0; }
float h(float a) { float t = a * 3.0; t += a * t; return t + t * 0.5; }
void main()
{
  float t = gl_FragCoord.x;
  float r = h(t);
  color = vec4(r, t_1(r), t, t_1(gl_FragCoord.y)) * 0.01;
}
)",
     {}},
    {"block-member-hidden-by-moved-declaration", R"(#pragma QEL stage(vertex)
out VS { vec2 q; };
void main()
{
  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  q = p * 3.0 + 0.5;
  gl_Position = vec4(p * 4.0 - 1.0, 0.0, 1.0);
}
#pragma QEL stage(fragment)
in VS { vec2 q; };
out vec4 color;
void main()
{
  vec2 c = gl_FragCoord.xy;
  if (true)
  {
    vec2 q = c * 2.0;
    q += c.yx * q;
    c += q * q.yx;
  }
  color = vec4(c, q) * 0.01;
}
)",
     {}},
    // A local hid a member of an anonymous block that code moved in after it read: a value
    // copied to its one use past the local, and an inlined body whose caller's local kept
    // its name. Found by the differential rendering test.
    {"member-read-moved-past-hiding-local", R"(#pragma QEL stage(vertex)
out VS { float k; };
void main()
{
  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  k = p.x * 3.0;
  gl_Position = vec4(p * 4.0 - 1.0, 0.0, 1.0);
}
#pragma QEL stage(fragment)
layout(location=0) out vec4 color;
in VS { float k; };
layout(std140, binding=3) uniform Constants { float c; };
void main()
{
  float a = k * 2.0 + gl_FragCoord.x;
  float b = c * 2.0 + gl_FragCoord.y;
  float k = gl_FragCoord.y;
  float c = gl_FragCoord.x;
  if (gl_FragCoord.x > 3.0)
  {
    k = k * 3.0 + 1.0;
    c = c * 2.0;
  }
  color = vec4(a, k, b, c);
}
)",
     {}},
    {"member-read-inlined-under-hiding-local", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
layout(location=0) out vec4 color;
layout(std140, binding=3) uniform Constants { float q_1; };
float h(float x) { return x * 2.0 + q_1; }
void main()
{
  float q_1 = gl_FragCoord.x;
  if (gl_FragCoord.y > 2.0)
    q_1 = h(q_1);
  color = vec4(q_1, 0.0, 0.0, 1.0);
}
)",
     {}},
    // A local named like a struct type: the parser took the statements after it for
    // declarations of the type. Found by the differential rendering test.
    {"variable-named-like-struct-type", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
layout(location=0) out vec4 color;
struct a_1 { float f; int n; };
void main()
{
  vec2 a_1[2];
  a_1[0] = gl_FragCoord.xy;
  a_1[1] = gl_FragCoord.yx;
  color = vec4(a_1[0], a_1[1]);
}
)",
     {}},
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
    // A value written to a global and read only by a called function was taken as
    // overwritten by the next write after the call. Found by the shader_meaning fuzz target.
    {"global-read-by-a-call", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
int gc;
int next()
{
  for (int i = 0; i < 1; i++)
    gc += 1;
  return gc;
}
float twice()
{
  return float(next() + next());
}
void main()
{
  gc = 3;
  float a = float(next());
  gc = 5;
  float b = twice();
  gc = 9;
  color = vec4(a, b, float(gc), 1.0);
}
)",
     {}},
    // The SPIR-V stored the value before evaluating the target's subscript, and evaluated
    // the subscript of a compound assignment, of "++" and of an out argument twice or
    // after the call. Found by the shader_meaning fuzz target.
    {"subscript-before-value", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
int gc;
int next()
{
  for (int i = 0; i < 1; i++)
    gc += 1;
  return gc;
}
void set(out float x)
{
  for (int i = 0; i < 1; i++)
    gc += 1;
  x = 4.0;
}
void main()
{
  gc = 0;
  float a[3];
  float b[3];
  float c[3];
  float d[3];
  for (int i = 0; i < 3; i++)
  {
    a[i] = 0.0;
    b[i] = 0.0;
    c[i] = 0.0;
    d[i] = 1.0;
  }
  a[next() - 1] = float(next());
  b[next() - 1] += 2.0;
  gc = 0;
  set(c[next() - 1]);
  gc = 0;
  d[next()]++;
  color = vec4(a[0] + 2.0 * a[1] + 4.0 * a[2], b[0] + 2.0 * b[1] + 4.0 * b[2], c[0] + 2.0 * c[1] + 4.0 * c[2],
               d[0] + 2.0 * d[1] + 4.0 * d[2] + 8.0 * float(gc));
}
)",
     {}},
    // A function taking a pointer (inout) and one taking a value of the same type shared
    // one SPIR-V function type, which spirv-val refused and llvmpipe crashed on: in either
    // order, and for out.
    {"spirv-function-type-inout", from_file,
     {}},
    {"spirv-function-type-value-first", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
float h(vec2 a)
{
  float s = 0.0;
  for (int i = 0; i < 2; i++)
    s += a.x;
  return s;
}
float f(inout vec2 p)
{
  for (int i = 0; i < 2; i++)
    p.x += 0.125;
  return p.y;
}
void main()
{
  vec2 v = gl_FragCoord.xy * 0.03125;
  float y = f(v);
  color = vec4(h(v), y, v.x, 1.0);
}
)",
     {}},
    {"spirv-function-type-out", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
float set(out vec2 p)
{
  for (int i = 0; i < 2; i++)
    p = gl_FragCoord.yx * (0.03125 * float(i + 1));
  return 0.5;
}
float h(vec2 a)
{
  float s = 0.0;
  for (int i = 0; i < 2; i++)
    s += a.x;
  return s;
}
void main()
{
  vec2 v;
  float k = set(v);
  color = vec4(h(v), v.y, k, 1.0);
}
)",
     {}},
    // A parameter written at the end of a loop's body for the next round lost the write:
    // its value from the caller counted as no write at all. Found by the differential
    // rendering test.
    {"parameter-written-for-the-next-round", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
uniform int i0;
int gc;
void fn0(int p0)
{
  for (int j0 = 0; j0 < i0; ++j0)
  {
    gc += p0;
    p0 = i0;
  }
}
void main()
{
  gc = 1;
  fn0(5);
  fn0(5);
  color = vec4(float(gc), 0.0, 0.0, 1.0);
}
)",
     {{"i0", {3.0f}}}},
    // An integer "in" parameter came out "flat in", which the driver refuses. Found by the
    // differential rendering test.
    {"integer-in-parameter", R"(#pragma QEL stage(vertex)
void main() { gl_Position = vec4(vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0, 0.0, 1.0); }
#pragma QEL stage(fragment)
out vec4 color;
uniform int k;
int f(in int a)
{
  if (a > 2)
    return a;
  return a * 2;
}
void main()
{
  color = vec4(float(f(k)), float(f(k + 2)), 0.0, 1.0);
}
)",
     {{"k", {1.0f}}}},
};

class CompiledMeaning : public QelTest::GLTest {};

TEST_F(CompiledMeaning, DrawsWhatTheSourceDraws) {
  for (const MeaningCase &c : meaning_cases) {
    const std::string module = module_of(c);
    QelTest::DifferentialDrawing drawing;
    try {
      drawing = QelTest::draw_both_ways(module, c.uniforms);
    } catch (const Qel::GL::SL::invalid_shader_source &error) {
      ADD_FAILURE() << c.name << ": " << error.what();
      continue;
    }
    // Undrawn, as the GL errors above say: the rows after it still draw.
    if (drawing.source.empty()) {
      ADD_FAILURE() << c.name << ": not drawn";
      continue;
    }
    EXPECT_EQ(QelTest::pixel_difference(drawing.source, drawing.compiled), "")
        << c.name << "\n" << drawing.compiled_fragment;
    if (QelTest::spirv_drawable()) {
      EXPECT_EQ(QelTest::pixel_difference(drawing.source, QelTest::draw_spirv(module, c.uniforms)), "")
          << c.name << " in SPIR-V";
    }
  }
}

}  // namespace

}  // namespace compiled_meaning_test
}  // namespace
