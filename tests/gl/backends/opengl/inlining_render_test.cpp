// Fragment shaders drawn into a 4x4 float target twice, once as written and once as the
// shading-language compiler writes them after inlining functions and values and splitting
// aggregates until nothing changes: each fixture sets one trap for those passes, and the
// pixels must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <GL/gl.h>
#include <GL/glext.h>

#include "gl/backends/opengl/extension.h"
#include "gl/glsl/aggregate_dismantler.h"
#include "gl/glsl/expression_inliner.h"
#include "gl/glsl/formatter.h"
#include "gl/glsl/function_inliner.h"
#include "gl/glsl/module_cache.h"
#include "gl/glsl/resolve.h"
#include "tests/gl/support/gl_test.h"

namespace {
namespace inlining_render_test {

namespace {

using namespace Qel::GL::SL;

// Width and height of the target in pixels. 4 x 4 RGBA floats make the 64 values that each draw
// returns and each comparison checks.
constexpr int size = 4;
// Caps the number of pass rounds, so passes that keep reporting changes end the loop and fail the
// check after it instead of hanging the test.
constexpr int max_rounds = 50;

template <typename Function>
Function entry(const char *name) {
  // Looks the entry point up by name on every call and casts it to the pointer type the caller
  // names, so that type must match the GL function.
  return reinterpret_cast<Function>(Qel::GL::get_proc_address(name));
}

// Puts clones of from's top-level statements in front of the stage's own, in from's order. They
// are gathered in a separate block and spliced before begin in one move, where inserting each at
// the front would reverse them. A null from leaves the stage unchanged.
void copy_in_front(Stage &stage, const Stage *from) {
  if (!from)
    return;
  Block copies;
  for (const Qel::RefPtr<Statement> &statement : from->content.body)
    copies.body.emplace_back(statement->clone());
  stage.content.body.splice(stage.content.body.begin(), copies.body);
}

// The fragment stage of the source after the passes, as GLSL 3.30.
std::string optimized(const std::string &source) {
  ModuleCache cache;
  Module &module = cache.add_module("#pragma QEL stage(fragment)\n" + source, "x.glsl");
  Stage &stage = module.stages.front();
  // SHARED is copied in second, so its statements end up ahead of the fragment built-ins, and both
  // end up ahead of the fixture's own code.
  copy_in_front(stage, get_builtins(Stage::FRAGMENT));
  copy_in_front(stage, get_builtins(Stage::SHARED));
  stage.required_features.target_api = Qel::GL::OPENGL;
  // The stage is resolved once before the passes and again after every pass that reports a change,
  // so each pass starts from a resolved stage.
  resolve(stage, RESOLVE_ALL);
  int round = 0;
  // A round runs all three passes in order, and rounds repeat until one round reports no change.
  // round counts the rounds run, the quiet one included: if rounds 1 and 2 change and round 3 does
  // not, round ends at 3. If the quiet round is the fiftieth or never comes, round ends at 50 and
  // the check below fails.
  for (bool changed = true; changed && round < max_rounds; ++round) {
    changed = false;
    // Unary + turns each captureless lambda into a plain function pointer, so the braced list has
    // one element type. Each call builds a fresh pass object.
    for (bool (*pass)(Stage &) : {+[](Stage &s) { return FunctionInliner().apply(s); },
                                  +[](Stage &s) { return AggregateDismantler().apply(s); },
                                  +[](Stage &s) { return ExpressionInliner().apply(s); }})
      if (pass(stage)) {
        resolve(stage, RESOLVE_ALL);
        changed = true;
      }
  }
  EXPECT_LT(round, max_rounds);
  // Set after the passes, so the text is written for GLSL 3.30, the version the raw shader and
  // draw's vertex shader use.
  stage.required_features.glsl_version = Qel::GL::Version(3, 30);
  return Formatter().apply(stage);
}

// Returns the shader even when compiling fails, after adding a test failure with the log (cut at
// 1023 characters) and the text. Linking in draw then fails as well.
GLuint compile(GLenum type, const std::string &text) {
  GLuint shader = entry<PFNGLCREATESHADERPROC>("glCreateShader")(type);
  const char *source = text.c_str();
  entry<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &source, nullptr);
  entry<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
  GLint ok = 0;
  entry<PFNGLGETSHADERIVPROC>("glGetShaderiv")(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    entry<PFNGLGETSHADERINFOLOGPROC>("glGetShaderInfoLog")(shader, sizeof(log), nullptr, log);
    ADD_FAILURE() << log << "\n" << text;
  }
  return shader;
}

// The pixels the fragment shader draws over a target cleared to -1.
std::vector<float> draw(const std::string &fragment) {
  // Needs no vertex attributes. IDs 0, 1 and 2 give p = (0,0), (2,0), (0,2) and positions (-1,-1),
  // (3,-1), (-1,3), one triangle that covers the whole viewport.
  const char *vertex =
      "#version 330\n"
      "void main() { vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2); gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n";
  GLuint program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
  GLuint shaders[] = {compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment)};
  for (GLuint shader : shaders)
    entry<PFNGLATTACHSHADERPROC>("glAttachShader")(program, shader);
  entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
  GLint linked = 0;
  entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv")(program, GL_LINK_STATUS, &linked);
  EXPECT_TRUE(linked) << fragment;

  GLuint texture = 0, framebuffer = 0, vertex_array = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // A float target keeps the -1 clear and shader values outside 0..1 without clamping, such as the
  // loop fixture's sum s = 3 + 3 * p.x.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
  entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
  entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer);
  entry<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                 GL_TEXTURE_2D, texture, 0);
  // Bound because core-profile contexts refuse draws with no vertex array object, even though it
  // holds no attributes.
  entry<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays")(1, &vertex_array);
  entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray")(vertex_array);
  glViewport(0, 0, size, size);
  // Pixels the draw never reaches keep -1 in every channel, which the check after each comparison
  // relies on.
  glClearColor(-1.0f, -1.0f, -1.0f, -1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  entry<PFNGLUSEPROGRAMPROC>("glUseProgram")(program);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<float> pixels(size * size * 4);
  // Reads the 16 pixels, bottom row first and four floats each, into the 64-value vector.
  glReadPixels(0, 0, size, size, GL_RGBA, GL_FLOAT, pixels.data());

  // Everything is unbound and deleted, so the next draw in the loop starts from fresh objects with
  // no program in use.
  entry<PFNGLUSEPROGRAMPROC>("glUseProgram")(0);
  entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray")(0);
  entry<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays")(1, &vertex_array);
  entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, 0);
  entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &framebuffer);
  glDeleteTextures(1, &texture);
  for (GLuint shader : shaders)
    entry<PFNGLDELETESHADERPROC>("glDeleteShader")(shader);
  entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(program);
  return pixels;
}

// trap names the case in failure messages. source is the fragment stage without a #version line,
// which each use either prepends or has the formatter write.
struct Fixture {
  const char *trap;
  const char *source;
};

// Every fixture reads its pixel's position as p, from 0.125 to 0.875.
const Fixture fixtures[] = {
    {"copied names clash with the caller's, and a caller variable hides a global the copy reads",
     "out vec4 color;\nfloat g = 0.75;\n"
     "float scale(float x) { float t = x * g; return t; }\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; float t = p.x; float g = p.y; float x = scale(t + g); "
     "color = vec4(x, t, g, 1.0); }\n"},
    {"a chain of calls and a built-in overload with a body",
     "out vec4 color;\n"
     "float inner(float z) { return z + 1.0; }\n"
     "float outer(float x) { return inner(x) * 2.0; }\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; vec2 m = mod(p, 0.5); color = vec4(outer(m.x), m.y, 0.0, 1.0); }\n"},
    {"an inout parameter must be written back",
     "out vec4 color;\n"
     "void twice(inout float x) { x *= 2.0; }\n"
     "void paint(float v) { color = vec4(v, 0.5, 0.25, 1.0); return; }\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; float y = p.x; twice(y); paint(y); }\n"},
    {"a call in a branch of ?: writes a global only when taken",
     "out vec4 color;\nfloat hits = 0.0;\n"
     "float count(float v) { hits += 1.0; return v; }\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; float a = p.x > 0.5 ? count(p.y) : 0.0; "
     "color = vec4(a, hits, 0.0, 1.0); }\n"},
    {"a discard after && runs only when the left side holds",
     "out vec4 color;\n"
     "bool cut(float v) { discard; return v > 0.0; }\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; bool b = p.y > 0.5 && cut(p.x); color = vec4(p, b ? 1.0 : 0.0, 1.0); }\n"},
    {"a value read after a variable it reads was written",
     "out vec4 color;\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; float b = p.x; float c = p.y; float a = b * c; b = 0.0; "
     "color = vec4(a, b, c, 1.0); }\n"},
    {"a read in a loop before the write that the next round sees",
     "out vec4 color;\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; float a = 3.0; float s = 0.0; "
     "for (int i = 0; i < 4; ++i) { s += a; for (int j = 0; j < 2; ++j) { a = p.x; } } color = vec4(s, a, 0.0, 1.0); }\n"},
    {"a value given in one branch is not there in the other",
     "out vec4 color;\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; float a = p.y; if (p.x > 0.5) { a = 1.0; } else { color.x = a; } "
     "color.yzw = vec3(a, 0.0, 1.0); if (p.x > 0.5) color.x = 0.0; }\n"},
    {"an increment changes the variable's value",
     "out vec4 color;\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; int n = 1; n++; color = vec4(float(n) * p.x, p.y, 0.0, 1.0); }\n"},
    {"a struct built by a constructor and an array read at constant subscripts",
     "out vec4 color;\nstruct Pair { float a; vec2 b; };\n"
     "void main() { vec2 p = gl_FragCoord.xy * 0.25; Pair q = Pair(p.x, p); float w[3]; w[0] = q.a; w[1] = q.b.y; "
     "q.a = 0.5; w[2] = q.a; color = vec4(w[0], w[1], w[2], 1.0); }\n"},
};

using InliningRender = QelTest::GLTest;

// For each fixture, the text after the passes is drawn next to the raw source with #version 330
// put in front. All 64 floats must match exactly, with no tolerance.
TEST_F(InliningRender, DrawsWhatTheSourceDraws) {
  for (const Fixture &fixture : fixtures) {
    std::string text = optimized(fixture.source);
    std::vector<float> want = draw(std::string("#version 330\n") + fixture.source);
    std::vector<float> got = draw(text);
    EXPECT_EQ(got, want) << fixture.trap << "\n" << text;
    // The target was drawn over, so the comparison is about the shader's values.
    EXPECT_NE(want[0], -1.0f) << fixture.trap;
  }
}

}  // namespace

}  // namespace inlining_render_test
}  // namespace
