/*
 * Tests UnreachableCodeRemover on main in a small fragment stage. Each table case gives a body,
 * whether apply should report a change, and the body expected afterwards. The result is compared
 * by function dump against a stage built from the expected text.
 */
#include "gl/glsl/unreachable_code_remover.h"

#include <gtest/gtest.h>

#include <string>

#include "optimize_helpers.h"

namespace {
namespace unreachable_code_remover_test {

using namespace Qel::GL::SL;

namespace {

// Wraps a body in main, with an output c to write and a bool uniform u for conditions.
std::string source_with(const std::string &body) {
  return "#pragma QEL stage(fragment)\nout vec4 c; uniform bool u;\nvoid main() { " + body + " }\n";
}

struct UnreachableCase {
  const char *body;
  // The value apply is expected to return for this body.
  bool changed;
  // The body of main the rules leave, written by hand; null when it stays as it is.
  const char *want;
};

const UnreachableCase unreachable_cases[] = {
    {"c = vec4(1.0); return; c = vec4(2.0); c.x = 1.0;", true, "c = vec4(1.0); return;"},
    {"discard; c = vec4(2.0);", true, "discard;"},
    {"for (int i = 0; i < 4; ++i) { c.x = 1.0; break; c = vec4(1.0); }", true,
     "for (int i = 0; i < 4; ++i) { c.x = 1.0; break; }"},
    {"for (int i = 0; i < 4; ++i) { c.x = 1.0; continue; c = vec4(1.0); }", true,
     "for (int i = 0; i < 4; ++i) { c.x = 1.0; continue; }"},
    // A loop that returns does not end reachability after it.
    {"for (int i = 0; i < 4; ++i) { return; } c = vec4(1.0);", false, nullptr},
    {"if (u) return; c = vec4(1.0);", false, nullptr},
    {"if (u) return; else discard; c = vec4(1.0);", true, "if (u) return; else discard;"},
    {"if (u) return; else c = vec4(2.0); c = vec4(1.0);", false, nullptr},
    {"c = vec4(1.0);", false, nullptr},
};

TEST(UnreachableCodeRemover, DeletesWhatFollowsAReturnOrJump) {
  for (const UnreachableCase &c : unreachable_cases) {
    QelTest::ResolvedStage s(source_with(c.body));
    EXPECT_EQ(UnreachableCodeRemover().apply(s.stage()), c.changed) << c.body;
    // A null want means the pass must leave the body as written, so the original body serves as
    // the expected source.
    QelTest::ExpectedStage want(source_with(c.want ? c.want : c.body));
    EXPECT_EQ(s.function_dump(), want.function_dump()) << c.body;
  }
}

// g ends in a return right before main begins, so this checks that the return does not make main's
// statements unreachable.
TEST(UnreachableCodeRemover, StartsEveryFunctionReachable) {
  const std::string source = "#pragma QEL stage(fragment)\nout vec4 c;\nvoid g() { return; }\nvoid main() { c = vec4(1.0); }\n";
  QelTest::ResolvedStage s(source);
  EXPECT_FALSE(UnreachableCodeRemover().apply(s.stage()));
  EXPECT_EQ(s.dump(), QelTest::ExpectedStage(source).dump());
}

}  // namespace

}  // namespace unreachable_code_remover_test
}  // namespace
