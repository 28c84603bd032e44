// Every operator, constructor form, built-in function and control-flow shape the SPIR-V
// generator writes must draw the same RGBA32F pixels as the GLSL the compiler writes of
// the same module. The fragment stage starts from values that differ per pixel, so that
// nothing folds away: float vectors a and b, int vectors i and j, uint vectors u and w,
// the bool vector c and the interpolated input shade.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/gl/backends/opengl/spirv_road_helpers.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace spirv_road_test {

namespace {

using QelTest::RoadDrawer;
using QelTest::RoadPixels;

// One case: an aggregate of two strings and an optional tolerance; declarations is "" for cases
// that need nothing outside main.
struct RoadCase {
  // Global declarations of the fragment stage, then statements of its main that set color.
  const char *declarations;
  // Statements placed in main after a, b, i, j, u, w and c are set; they must assign color.
  const char *body;
  // Bound passed to pixel_differences; only cases whose roads approximate a function differently
  // raise it.
  float tolerance = 1e-5f;
};

// Vertex IDs 0, 1 and 2 give p = (-1,-1), (3,-1) and (-1,3), a triangle over the whole target.
// shade at those vertices is (-0.25,-0.25,0,1), (1.75,-0.25,4,1) and (-0.25,1.75,-4,1),
// interpolated across the pixels.
const char vertex_stage[] =
    "#pragma QEL stage(vertex)\n"
    "layout(location=0) out vec4 shade;\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
    "  shade = vec4(p * 0.5 + 0.25, p.x - p.y, 1.0);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

// Sampler, shadow sampler and image take bindings 0, 1 and 2, as RoadDrawer binds them; the case's
// declarations follow, then main.
std::string module_of(const RoadCase &c) {
  // At the first pixel gl_FragCoord is (0.5, 0.5), giving a = (-0.2375, -0.5375, -0.0375, -0.8375)
  // and b = (-0.975, -0.075, -0.375, -0.275). There i truncates to (-3, -1, -5, -2), j = (1, 1, 1,
  // 1), u = (1, 2, 3, 4), w = (1, 1, 1, 1) and c = (true, false, true, false). At (7.5, 7.5), i
  // becomes (4, 6, 2, 5), so signs vary across the target. w is at least 1 everywhere.
  return "#version 450\n" + std::string(vertex_stage) +
         "#pragma QEL stage(fragment)\n"
         "layout(location=0) in vec4 shade;\n"
         "layout(location=0) out vec4 color;\n"
         "layout(binding=0) uniform sampler2D tex;\n"
         "layout(binding=1) uniform sampler2DShadow depth;\n"
         "layout(rgba32f, binding=2) uniform image2D img;\n" +
         c.declarations +
         "void main() {\n"
         "  vec4 a = gl_FragCoord.xyxy / 8.0 - vec4(0.3, 0.6, 0.1, 0.9);\n"
         "  vec4 b = gl_FragCoord.yxyx / 4.0 - vec4(1.1, 0.2, 0.5, 0.4);\n"
         "  ivec4 i = ivec4(gl_FragCoord.xyyx) - ivec4(3, 1, 5, 2);\n"
         "  ivec4 j = ivec4(gl_FragCoord.yxxy) * ivec4(3, -2, 5, 7) + 1;\n"
         "  uvec4 u = uvec4(gl_FragCoord.xyyx) * 37u + uvec4(1u, 2u, 3u, 4u);\n"
         "  uvec4 w = uvec4(gl_FragCoord.yxxy) + 1u;\n"
         "  bvec4 c = greaterThan(a, b);\n" +
         c.body + "\n}\n";
}

// Each test gets its own RoadDrawer, made after the base set-up and destroyed before the base
// tear-down.
class SpirVRoad : public QelTest::GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    // After the base set-up, because RoadDrawer's constructor requires extensions and makes GL
    // objects.
    drawer = std::make_unique<RoadDrawer>();
  }
  void TearDown() override {
    // The drawer's GL objects are deleted before the base class tears down.
    drawer.reset();
    GLTest::TearDown();
  }

  // Draws the module both ways; a failure of either road or a difference fails the test.
  void expect_same_pixels(const std::string &module_text, const std::string &label, float tolerance = 1e-5f) {
    // Both roads draw before any check, each on its own cleared target and zeroed image.
    RoadPixels glsl = drawer->draw_glsl(module_text);
    RoadPixels spirv = drawer->draw_spirv(module_text);
    // ASSERT returns from this helper only: a failing case skips its own comparisons while the
    // test's loop goes on to the next case.
    ASSERT_EQ(glsl.failure, "") << label;
    ASSERT_EQ(spirv.failure, "") << label;
    EXPECT_EQ(QelTest::pixel_differences(glsl.color, spirv.color, tolerance), "") << label;
    // The images are compared too, so imageStore cases are checked; cases that never store leave
    // both images at zero.
    EXPECT_EQ(QelTest::pixel_differences(glsl.image, spirv.image, tolerance), "") << label;
    // A draw that wrote nothing would agree with anything.
    EXPECT_TRUE(std::any_of(glsl.color.begin(), glsl.color.end(), [](float v) { return v != -1.0f; })) << label;
  }

  void expect_same_pixels(const RoadCase &c) {
    // The label is the declarations plus the body, so the output names the failing case.
    expect_same_pixels(module_of(c), std::string(c.declarations) + c.body, c.tolerance);
  }

  // Made in SetUp and reset in TearDown.
  std::unique_ptr<RoadDrawer> drawer;
};

// Divisors are kept away from zero (abs(b) + 0.5, abs(i) + 1, w ≥ 1). Operands of % are made
// non-negative with abs, since GLSL leaves % of negative operands undefined.
const RoadCase operator_cases[] = {
    {"", "color = -a;"},
    {"", "color = vec4(-i);"},
    {"", "mat2 m = mat2(a.xy, a.zw); mat2 n = -m; color = vec4(n[0], n[1]);"},
    {"", "color = vec4(!c.x, !c.y, false, true);"},
    {"", "color = vec4(~i.x, ~i.y, ~j.z, ~j.w) + vec4(float(~u.x & 255u), 0.0, 0.0, float(~w.w & 7u));"},
    {"", "vec4 v = a; ++v; v++; --v.x; color = v;"},
    {"", "ivec4 k = i; ++k; k--; --k.y; color = vec4(k);"},
    {"", "vec4 v = a; vec4 p = v++; vec4 q = --v; color = p + q * 2.0;"},
    {"", "color = a + b;"},
    {"", "color = a - b;"},
    {"", "color = a * b;"},
    {"", "color = a / (abs(b) + 0.5);"},
    {"", "color = 2.0 * a + a * 3.0 - a / 4.0 + 1.0;"},
    {"", "color = 1.0 - a.x + a - b.y;"},
    {"", "color = vec4(i + j) + vec4(i - j) * 0.5 + vec4(i * j) * 0.25;"},
    {"", "color = vec4(j / (abs(i) + 1)) + vec4(abs(j.x) % 3 + 3, abs(j.y) % (abs(i.y) + 1), abs(j.z) % 4, 0);"},
    {"", "color = vec4(u / w) + vec4(u.x % w.x, u.y % w.y, u.z % 3u, u.w % 1u);"},
    {"", "color = vec4(u * w - 5u + 3u * w);"},
    {"", "color = vec4(i << 2) + vec4(j >> 1);"},
    {"", "color = vec4(u << w) + vec4((u * 1000u) >> 3u) + vec4(u >> uvec4(1u, 2u, 3u, 4u));"},
    {"", "color = vec4(i.x & j.x, i.y | j.y, i.z ^ j.z, i.w & 6);"},
    {"", "color = vec4(u.x & w.x, u.y | w.y, u.z ^ w.z, u.w & 5u);"},
    {"", "color = vec4(a.x < b.x, a.y <= b.y, a.z > b.z, a.w >= b.w);"},
    {"", "color = vec4(i.x < j.x, i.y <= j.y, i.z > j.z, i.w >= j.w);"},
    {"", "color = vec4(u.x < w.x, u.y <= w.y, u.z > w.z, u.w >= w.w);"},
    {"", "color = vec4(a.x == b.x, i.y != j.y, u.z == w.z, c.x != c.y);"},
    {"", "color = vec4(a.xy == b.xy, i.xy != j.xy, a == a, i == ivec4(0, 1, 2, 3));"},
    {"", "mat2 m = mat2(a.xy, a.zw); color = vec4(m == mat2(b.xy, b.zw), m != mat2(b.xy, b.zw), m == m, false);"},
    {"", "color = vec4(c.x && c.y, c.x || c.z, c.y ^^ c.w, !(c.x && !c.w));"},
    {"", "mat2 m = mat2(a.xy, a.zw); color = vec4(m * b.xy, b.zw * m);"},
    {"", "mat3 m = mat3(a.xyz, b.xyz, a.wzy); vec3 v = m * b.wzy; color = vec4(v, 1.0);"},
    {"", "mat4 m = mat4(a, b, a.yzwx, b.wxyz); color = m * a + b * m;"},
    {"", "mat2 m = mat2(a.xy, a.zw) * mat2(b.xy, b.zw); color = vec4(m[0], m[1]);"},
    {"", "mat2x3 m = mat2x3(a.xyz, b.xyz); mat3x2 n = mat3x2(a.xy, b.zw, a.zw); mat2 p = n * m; color = vec4(p[0], p[1]);"},
    {"", "mat2 m = mat2(a.xy, a.zw) * 2.0 + mat2(b.xy, b.zw) - 0.5 * mat2(a.xy, a.zw) / 4.0; color = vec4(m[0], m[1]);"},
    {"", "mat2 m = mat2(a.xy, a.zw) + 1.5; mat2 n = 1.5 - mat2(b.xy, b.zw); color = vec4(m[0], n[1]);"},
    {"", "vec4 v = a; v += b; v -= 0.5; v *= b; v /= 2.0; color = v;"},
    {"", "ivec4 k = i; k += j; k -= 1; k *= j; k /= 3; int m = abs(k.x); m %= 5; color = vec4(k.xyz, m);"},
    {"", "ivec4 k = i; k <<= 1; k >>= ivec4(1, 0, 2, 1); int m = k.x; m &= j.x; m |= 8; m ^= i.y; color = vec4(k.xyz, m);"},
    {"", "uvec4 k = u; k >>= 1u; k <<= w; uint m = k.x; m &= w.x; m |= 16u; m ^= u.y; m %= 7u; color = vec4(k.xyz, m);"},
    {"", "mat2 m = mat2(a.xy, a.zw); m *= mat2(b.xy, b.zw); m += mat2(1.0); color = vec4(m[0], m[1]);"},
    {"", "vec2 v = b.xy; v *= mat2(a.xy, a.zw); color = vec4(v, 0.0, 1.0);"},
    {"", "float s = a.x; s += b.y; s *= 3.0; color = vec4(s, a.x > 0.0 ? s : -s, c.x ? a.y : b.y, 1.0);"},
    {"", "color = c.x ? a : b;"},
};

// Every case runs even after an earlier one fails; each failure carries its case's text.
TEST_F(SpirVRoad, DrawsEveryOperatorAsTheGlslRoadDoes) {
  for (const RoadCase &c : operator_cases)
    expect_same_pixels(c);
}

// Float-to-uint conversions go through abs first, since converting a negative float to uint is
// undefined. The Pair case changes only the copy q, so p must keep its values.
const RoadCase constructor_cases[] = {
    {"", "color = vec4(a.x);"},
    {"", "color = vec4(a.xy, b.zw);"},
    {"", "color = vec4(a.x, b.yz, 1.0);"},
    {"", "vec3 v = vec3(a); vec2 t = vec2(b); color = vec4(v, t.x);"},
    {"", "color = vec4(i) + vec4(u);"},
    {"", "color = vec4(ivec4(a * 4.0)) + vec4(uvec4(abs(b) * 4.0));"},
    {"", "color = vec4(uvec4(i + 8)) + vec4(ivec4(u));"},
    {"", "color = vec4(bvec4(a.x, i.y, u.z, 0.0)) + vec4(bvec4(i));"},
    {"", "color = vec4(bvec4(a)) + vec4(bvec4(u));"},
    {"", "color = vec4(float(c.x), int(c.y), uint(c.z), bool(i.x));"},
    {"", "color = vec4(float(i.x), float(u.y), int(a.z * 4.0), uint(abs(a.w) * 4.0));"},
    {"", "color = vec4(int(u.x), uint(i.x + 8), bool(u.y), bool(a.x));"},
    {"", "color = vec4(ivec2(a.xy * 3.0), uvec2(3u, w.x));"},
    {"", "mat2 m = mat2(a.x); color = vec4(m[0], m[1]);"},
    {"", "mat2 m = mat2(a.xy, a.zw); color = vec4(m[0], m[1]);"},
    {"", "mat2 m = mat2(a.xy, b.zw); color = vec4(m[1], m[0]);"},
    {"", "mat2 m = mat2(a.x, a.y, b.z, b.w); color = vec4(m[0], m[1]);"},
    {"", "mat3 m = mat3(mat4(a, b, a, b)); color = vec4(m[0], m[2].x);"},
    {"", "mat2x3 m = mat2x3(a.xyz, b.xyz); color = vec4(m[1], m[0].y);"},
    {"struct Light { vec3 direction; float power; };\n",
     "Light l = Light(a.xyz, b.x); color = vec4(l.direction * l.power, l.power);"},
    {"struct Pair { vec2 first; ivec2 second; };\n",
     "Pair p = Pair(a.xy, i.zw); Pair q = p; q.first.y = 2.0; color = vec4(p.first, vec2(q.second) + q.first);"},
};

// Every constructor case, one module and two draws each.
TEST_F(SpirVRoad, BuildsEveryConstructorFormAsTheGlslRoadDoes) {
  for (const RoadCase &c : constructor_cases)
    expect_same_pixels(c);
}

// One row or more per row of the generator's built-in table, on arguments in the domain
// where the function's result is defined.
const RoadCase builtin_cases[] = {
    {"", "color = radians(a) + degrees(b);"},
    {"", "color = sin(a) + cos(b) * 2.0 + tan(a * 0.5) * 4.0;"},
    // The GLSL road lowers asin and acos to another approximation than the SPIR-V road.
    {"", "color = asin(a * 0.9) + acos(b * 0.4) * 2.0 + atan(a) * 4.0;", 1e-3f},
    {"", "color = atan(a, b) + vec4(atan(a.x, -b.y));"},
    {"", "color = sinh(a) + cosh(b) * 2.0 + tanh(a) * 4.0;"},
    {"", "color = asinh(a) + acosh(abs(b) + 1.0) * 2.0 + atanh(a * 0.9) * 4.0;"},
    {"", "color = pow(abs(a) + 0.1, b) + exp(a) + log(abs(b) + 0.1) * 2.0;"},
    {"", "color = exp2(a) + log2(abs(b) + 0.1) * 2.0 + sqrt(abs(a)) * 4.0 + inversesqrt(abs(b) + 0.1) * 8.0;"},
    {"", "color = abs(a) + vec4(abs(i)) + sign(b) * 2.0 + vec4(sign(j)) * 4.0;"},
    {"", "color = floor(a * 3.0) + trunc(b * 3.0) * 2.0 + round(a * 3.0) * 4.0;"},
    {"", "color = roundEven(b * 5.0) + ceil(a * 3.0) * 2.0 + fract(b * 3.0) * 4.0;"},
    {"", "color = mod(a, abs(b) + 0.25) + mod(b, 0.3);"},
    {"", "color = min(a, b) + max(a, b) * 2.0 + min(a, 0.1) + max(b, 0.2);"},
    {"", "color = vec4(min(i, j)) + vec4(max(i, j)) * 2.0 + vec4(min(i, 1)) + vec4(max(j, -2));"},
    {"", "color = vec4(min(u, w)) + vec4(max(u, w)) * 2.0 + vec4(min(u, 40u));"},
    {"", "color = clamp(a, -0.2, 0.3) + clamp(b, a - 0.5, a + 0.5);"},
    {"", "color = vec4(clamp(i, -1, 2)) + vec4(clamp(j, i - 3, i + 3));"},
    {"", "color = vec4(clamp(u, 40u, 200u)) + vec4(clamp(w, uvec4(2u), uvec4(5u)));"},
    {"", "color = mix(a, b, 0.25) + mix(a, b, shade);"},
    {"", "color = mix(a, b, c) + vec4(mix(a.x, b.x, c.y));"},
    {"", "color = vec4(mix(i, j, c)) + vec4(mix(u, w, not(c)));"},
    {"", "color = step(a, b) + step(0.1, a) * 2.0 + smoothstep(-0.5, 0.5, a) * 4.0 + smoothstep(a - 0.5, a + 0.5, b);"},
    {"", "color = vec4(isnan(sqrt(a))) + vec4(isinf(exp(b * 400.0))) * 2.0;"},
    {"", "color = fma(a, b, shade);"},
    {"", "color = vec4(length(a), length(b.x), distance(a, b), distance(a.y, b.z));"},
    {"", "color = vec4(dot(a, b), dot(a.x, b.y), dot(a.xy, b.zw), dot(a.xyz, b.xyz));"},
    {"", "color = vec4(cross(a.xyz, b.xyz), 1.0) + normalize(a) + vec4(normalize(b.x));"},
    {"", "color = faceforward(a, b, a.wzyx) + reflect(a, normalize(b)) * 2.0;"},
    {"", "color = refract(normalize(a), normalize(b), 0.7) + refract(normalize(b), normalize(a), 1.4);"},
    {"", "mat2 m = matrixCompMult(mat2(a.xy, a.zw), mat2(b.xy, b.zw)); mat3x2 n = matrixCompMult(mat3x2(a.xy, a.zw, b.xy), mat3x2(b.zw, a.yx, b.wz)); color = vec4(m[0] + n[2], m[1] + n[1]);"},
    {"", "mat3x2 m = outerProduct(a.xy, b.xyz); mat4 n = outerProduct(a, b); color = vec4(m[0], m[2]) + n[1] + n[3];"},
    {"", "mat3x2 m = transpose(mat2x3(a.xyz, b.xyz)); mat4 n = transpose(mat4(a, b, a.yzwx, b.wzyx)); color = vec4(m[0], m[2]) + n[1];"},
    {"", "color = vec4(determinant(mat2(a.xy, b.zw)), determinant(mat3(a.xyz, b.xyz, shade.xyz)), determinant(mat4(a, b, shade, a.wzyx)), 1.0);"},
    {"", "mat2 m = inverse(mat2(a.xy + vec2(2.0, 0.0), b.zw + vec2(0.0, 3.0))); mat3 n = inverse(mat3(a.xyz + vec3(2.0, 0.0, 0.0), vec3(0.0, 3.0, 0.0), b.xyz + vec3(0.0, 0.0, 2.0))); color = vec4(m[0], m[1]) + vec4(n[1], n[2].z);"},
    {"", "color = vec4(lessThan(a, b)) + vec4(lessThan(i, j)) * 2.0 + vec4(lessThan(u, w * 30u)) * 4.0;"},
    {"", "color = vec4(lessThanEqual(a, b)) + vec4(lessThanEqual(i, j)) * 2.0 + vec4(lessThanEqual(u, w * 30u)) * 4.0;"},
    {"", "color = vec4(greaterThan(a, b)) + vec4(greaterThan(i, j)) * 2.0 + vec4(greaterThan(u, w * 30u)) * 4.0;"},
    {"", "color = vec4(greaterThanEqual(a, b)) + vec4(greaterThanEqual(i, j)) * 2.0 + vec4(greaterThanEqual(u, w * 30u)) * 4.0;"},
    {"", "color = vec4(equal(floor(a * 2.0), floor(b * 2.0))) + vec4(equal(i, j)) * 2.0 + vec4(equal(u / 40u, w)) * 4.0;"},
    {"", "color = vec4(notEqual(floor(a * 2.0), floor(b * 2.0))) + vec4(notEqual(i, j)) * 2.0 + vec4(notEqual(u / 40u, w)) * 4.0;"},
    {"", "color = vec4(any(c), all(c), any(not(c)), all(c.xy));"},
    {"", "color = vec4(bitfieldExtract(j, 1, 3)) + vec4(bitfieldExtract(u, 2, 4)) * 16.0;"},
    {"", "color = vec4(bitfieldInsert(i, j, 1, 3)) + vec4(bitfieldInsert(u, w, 2, 5));"},
    {"", "color = vec4(bitfieldReverse(j) >> 24) + vec4(bitfieldReverse(u) >> 24u) * 256.0;"},
    {"", "color = vec4(bitCount(j)) + vec4(bitCount(u)) * 64.0;"},
    {"", "color = vec4(findLSB(j)) + vec4(findLSB(u)) * 64.0 + vec4(findMSB(j)) * 4096.0 + vec4(findMSB(u)) * 65536.0;"},
    {"", "color = dFdx(a * a) + dFdy(b * b) * 2.0 + fwidth(a * b) * 4.0;"},
    {"", "color = dFdxFine(a * a) + dFdyFine(b * b) * 2.0 + fwidthFine(a * b) * 4.0;"},
    {"", "color = dFdxCoarse(a * a) + dFdyCoarse(b * b) * 2.0 + fwidthCoarse(a * b) * 4.0;"},
    {"", "color = vec4(vec2(textureSize(tex, 0)), vec2(textureSize(tex, 1))) + vec4(textureQueryLevels(tex));"},
    {"", "color = vec4(textureQueryLod(tex, a.xy * 0.1), textureQueryLod(tex, b.xy * 2.0));"},
    {"", "color = texture(tex, a.xy) + textureLod(tex, b.xy, 1.5) * 2.0;"},
    {"", "ivec2 p = ivec2(gl_FragCoord.xy) / 2; color = texelFetch(tex, p, 0) + texelFetch(tex, p / 2, 1) * 2.0;"},
    {"", "color = vec4(texture(depth, vec3(a.xy + 0.5, b.z * 0.5 + 0.5)), texture(depth, vec3(b.xy, a.w + 0.5)), 0.0, 1.0);"},
    {"", "ivec2 p = ivec2(gl_FragCoord.xy); imageStore(img, p, a); color = vec4(vec2(imageSize(img)), 0.0, 1.0);"},
    {"", "ivec2 p = ivec2(gl_FragCoord.xy); imageStore(img, p, b); color = imageLoad(img, p);"},
    {"", "color = interpolateAtCentroid(shade) + interpolateAtSample(shade, 0) * 2.0 + interpolateAtOffset(shade, vec2(0.25, -0.125)) * 4.0;"},
};

// Arguments stay in each function's domain, e.g. acosh(abs(b) + 1.0) and log(abs(b) + 0.1). The
// derivative cases compare neighbouring pixels of the same triangle, and the depth cases compare
// against the texels of k/15.
TEST_F(SpirVRoad, CallsEveryBuiltInFunctionAsTheGlslRoadDoes) {
  for (const RoadCase &c : builtin_cases)
    expect_same_pixels(c);
}

// Discarded pixels keep the clear value -1 in both roads. Where c.z is false color = a survives,
// so the draw still writes pixels. The early return leaves color = b where a.x < 0. The total
// cases check that calls update a module global in call order.
const RoadCase control_cases[] = {
    {"", "if (a.x > b.x) color = a; else if (a.y > b.y) color = b; else color = shade;"},
    {"", "color = vec4(0.0); if (c.x) { color.x = 1.0; if (c.y) color.y = 2.0; } color.w = 1.0;"},
    {"", "vec4 s = vec4(0.0); for (int k = 0; k < 8; ++k) { if (k == i.x) continue; if (k > j.y) break; s += a * float(k); } color = s;"},
    {"", "float s = 0.0; int k = abs(i.x); while (k > 0) { s += b.x; --k; } color = vec4(s);"},
    {"", "float s = 0.0; for (int m = 0; m < 3; ++m) for (int n = 0; n < 3; ++n) { if (n == m) break; s += float(m * n) + a.x; } color = vec4(s);"},
    {"", "color = a; if (c.z) discard;"},
    {"", "color = b; if (a.x < 0.0) return; color = a;"},
    {"float pick(float v) { if (v > 0.1) return v * 2.0; else return -v; }\n", "color = vec4(pick(a.x), pick(b.y), pick(a.z), 1.0);"},
    {"void split(vec4 v, out vec2 low, out vec2 high) { low = v.xy; high = v.zw; }\n",
     "vec2 p; vec2 q; split(a, p, q); color = vec4(q, p);"},
    {"void grow(inout vec4 v, float by) { v *= by; v.x += 1.0; }\n", "vec4 v = a; grow(v, 3.0); grow(v, b.x); color = v;"},
    {"float bump(float v) { v = v * 2.0; return v + 1.0; }\n", "float x = a.x; color = vec4(bump(x), x, bump(b.y), 1.0);"},
    {"float total;\nvoid add(float v) { total += v; }\n",
     "total = 0.0; float before = total; for (int k = 0; k < 3; ++k) { add(a.x); color.x = total; } if (c.x) add(b.y); else add(1.0); color = vec4(total, before, color.x, 1.0);"},
    {"float total;\nfloat add(float v) { total += v; return total; }\n",
     "total = a.x; float t = total; float r = c.x ? add(1.0) : add(2.0); color = vec4(t, total, r, 1.0);"},
    {"float total;\nvoid add(float v) { total += v; }\n",
     "total = 0.0; float s = total; while (s < 2.0) { add(0.5); s = total; } color = vec4(s, total, 0.0, 1.0);"},
    {"float twice(float v) { return v * 2.0; }\nfloat four(float v) { return twice(twice(v)); }\n", "color = vec4(four(a.x), twice(b.y), 0.0, 1.0);"},
    {"", "vec4 v = a; v.zx = b.yw; v.y = shade.x; color = v;"},
    {"", "vec4 v = a; v.wzyx = b; color = v + a.zzxy;"},
    {"", "vec4 v = a; v.xy += b.zw; v.w *= 2.0; color = v;"},
    {"", "float x = a.x; float y = x; if (c.x) x = b.x; else x = shade.y; color = vec4(x, y, x + y, 1.0);"},
};

// Every control-flow case, one module and two draws each.
TEST_F(SpirVRoad, FollowsEveryControlFlowShapeAsTheGlslRoadDoes) {
  for (const RoadCase &c : control_cases)
    expect_same_pixels(c);
}

// Indices vary per pixel. & 3 and abs(...) % 3 keep them in range even for negative values: at the
// first column i.x = -3, and -3 & 3 = 1 in two's complement. The cases also index values that are
// not variables, such as a + b, make(a) and a constructed mat2.
const RoadCase index_cases[] = {
    {"", "int k = i.x & 3; color = vec4((a + b)[k], a[k], b[3 - k], 1.0);"},
    {"", "vec4 v = a; int k = j.y & 3; v[k] = 2.0; color = v + vec4(v[(k + 1) & 3]);"},
    {"vec4 make(vec4 v) { return v * 2.0; }\n", "int k = i.y & 3; color = vec4(make(a)[k], make(b)[3 - k], 0.0, 1.0);"},
    {"", "int k = i.x & 1; mat2 m = mat2(a.xy, b.zw); color = vec4(m[k], mat2(b.xy, a.zw)[1 - k][k], 1.0);"},
    {"", "float t[4]; t[0] = a.x; t[1] = a.y; t[2] = b.z; t[3] = b.w; int k = j.x & 3; color = vec4(t[k], t[3 - k], 0.0, 1.0);"},
    {"struct Holder { float values[3]; vec3 v; };\n",
     "Holder h; h.values[0] = a.x; h.values[1] = b.x; h.values[2] = shade.x; h.v = a.xyz; int k = abs(i.x) % 3; color = vec4(h.values[k], h.v[k], h.v[2 - k], 1.0);"},
};

// Every indexing case, one module and two draws each.
TEST_F(SpirVRoad, IndexesValuesWithComputedIndicesAsTheGlslRoadDoes) {
  for (const RoadCase &c : index_cases)
    expect_same_pixels(c);
}

// Two modules written whole rather than through module_of, since they change the vertex stage or
// add a geometry stage.
TEST_F(SpirVRoad, SamplesInTheVertexStageAndEmitsFromTheGeometryStage) {
  // Outside the fragment stage there are no derivatives, so texture() reads the base level, while
  // textureLod reads level 1.
  const char vertex_texture[] =
      "#version 450\n"
      "layout(binding=0) uniform sampler2D tex;\n"
      "#pragma QEL stage(vertex)\n"
      "layout(location=0) out vec4 shade;\n"
      "void main() {\n"
      "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
      "  shade = texture(tex, p * 0.3) + textureLod(tex, p.yx, 1.0);\n"
      "  gl_Position = vec4(p, 0.0, 1.0);\n"
      "}\n"
      "#pragma QEL stage(fragment)\n"
      "layout(location=0) in vec4 shade;\n"
      "layout(location=0) out vec4 color;\n"
      "void main() { color = shade; }\n";
  // A plain label, as there is no RoadCase text to name the module.
  expect_same_pixels(vertex_texture, "texture in the vertex stage");
  // The geometry stage emits the full triangle, then the same triangle scaled by a quarter in x
  // and y. max_vertices = 6 covers both strips of three. shade holds the vertex index and position
  // for the first strip and (2, k, 0.5, 1) for the second.
  const char geometry[] =
      "#version 450\n"
      "#pragma QEL stage(vertex)\n"
      "void main() {\n"
      "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
      "  gl_Position = vec4(p, 0.0, 1.0);\n"
      "}\n"
      "#pragma QEL stage(geometry)\n"
      "layout(triangles) in;\n"
      "layout(triangle_strip, max_vertices=6) out;\n"
      "layout(location=0) out vec4 shade;\n"
      "void main() {\n"
      "  for (int k = 0; k < 3; ++k) {\n"
      "    gl_Position = gl_in[k].gl_Position;\n"
      "    shade = vec4(float(k), gl_in[k].gl_Position.xy, 1.0);\n"
      "    EmitVertex();\n"
      "  }\n"
      "  EndPrimitive();\n"
      "  for (int k = 0; k < 3; ++k) {\n"
      "    gl_Position = gl_in[k].gl_Position * vec4(0.25, 0.25, 1.0, 1.0);\n"
      "    shade = vec4(2.0, float(k), 0.5, 1.0);\n"
      "    EmitVertex();\n"
      "  }\n"
      "  EndPrimitive();\n"
      "}\n"
      "#pragma QEL stage(fragment)\n"
      "layout(location=0) in vec4 shade;\n"
      "layout(location=0) out vec4 color;\n"
      "void main() { color = shade; }\n";
  // The same road comparison for the module with a geometry stage.
  expect_same_pixels(geometry, "geometry stage");
}

}  // namespace

}  // namespace spirv_road_test
}  // namespace
