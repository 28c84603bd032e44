/*
 * Checks how GL version strings become a major and minor number. A leading prefix is dropped when
 * present, the text is cut at the first blank, and any third component is ignored.
 */
#include <gtest/gtest.h>
#include "gl/backends/opengl/extension.h"
#include "strings/lexical.h"

namespace {
namespace version_text_test {

namespace GL = Qel::GL;

namespace {

struct TextCase { const char *text; const char *prefix; GL::Version want; };
// The prefix is removed only where the text starts with it. The first and fourth cases lack it and
// parse unchanged.
const TextCase text_cases[] = {
  {"4.6.0 NVIDIA 550.54", "OpenGL ES ", {4, 6}},
  {"OpenGL ES 3.2 Mesa 23.2", "OpenGL ES ", {3, 2}},
  {"3.3 (Core Profile) Mesa 23.2.1", "OpenGL ES ", {3, 3}},
  {"4.60 NVIDIA", "OpenGL ES GLSL ES ", {4, 60}},
  {"OpenGL ES GLSL ES 3.00", "OpenGL ES GLSL ES ", {3, 0}},
  {"1.50", "OpenGL ES GLSL ES ", {1, 50}},
};

}  // namespace

TEST(VersionText, DropsThePrefixAndCutsAtTheFirstBlank) {
  for (const auto &c: text_cases)
    EXPECT_EQ(GL::parse_version_text(c.text, c.prefix), c.want) << c.text;
}

TEST(VersionText, MinorsCompareAsNumbers) {
  // Minor 10 against 6: compared as text, "4.10" would sort below "4.6".
  EXPECT_TRUE(GL::parse_version_text("4.10 vendor", "") >= GL::Version(4, 6));
}

TEST(VersionText, TextThatIsNoVersionThrows) {
  EXPECT_THROW(GL::parse_version_text("four.six", ""), Qel::lexical_error);
}

}  // namespace version_text_test
}  // namespace
