/*
 * Checks that Version reads driver version text into 16-bit major and minor numbers, refuses text
 * it cannot read as numbers, and compares and prints versions.
 */
#include "gl/version.h"

#include <gtest/gtest.h>

#include <sstream>

#include "strings/lexical.h"

namespace {
namespace version_test {

namespace {

using Qel::GL::Version;

struct ParseCase {
  const char *text;
  unsigned major;
  unsigned minor;
};

// The text is split on dots, empty pieces skipped; the second piece is the minor as a number, so
// "4.60" keeps 60 and "3.00" gives 0.
const ParseCase parse_cases[] = {
    {"4.6", 4, 6},
    {"4.60", 4, 60},    // a GLSL version keeps its minor as written
    {"3.00", 3, 0},
    {"4.6.0", 4, 6},    // pieces past the second are ignored
    {"4..6", 4, 6},     // empty pieces are skipped
    {".4.6", 4, 6},
    {"4", 4, 0},        // a lone major number
    {"4.", 4, 0},
    {"70000.1", 4464, 1},  // 70000 cut to 16 bits is 70000 - 65536
};

TEST(Version, ParsesDriverText) {
  for (const auto &c : parse_cases) {
    Version v(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
  }
}

TEST(Version, RejectsTextWithoutANumber) {
  // "4294967296" is 2^32, one past the 32-bit range, so a number too large to read fails instead
  // of being cut to 16 bits like 70000.
  for (const char *text : {"", ".", "x.1", "4.x", "-4.6", "4294967296.0"})
    EXPECT_THROW(Version{text}, Qel::lexical_error) << text;
}

TEST(Version, ComparesMajorThenMinorAsNumbers) {
  // 4.10 is above 4.6 because minors compare as numbers, 10 > 6, not as text.
  EXPECT_TRUE(Version(4, 10) >= Version(4, 6));
  EXPECT_TRUE(Version(4, 6) >= Version(4, 6));
  EXPECT_TRUE(Version(4, 0) >= Version(3, 30));
  EXPECT_FALSE(Version(3, 3) >= Version(4, 0));
  EXPECT_FALSE(Version(4, 5) >= Version(4, 6));
  EXPECT_EQ(Version("4.6"), Version(4, 6));
  EXPECT_EQ(Version(), Version(0, 0));
}

TEST(Version, CutsNumbersTo16Bits) {
  // Cut to 16 bits, 65537 keeps 1 and 65596 keeps 60.
  EXPECT_EQ(Version(65537, 65536 + 60), Version(1, 60));
}

TEST(Version, WritesMajorDotMinor) {
  std::ostringstream out;
  out << Version(4, 60) << ' ' << Version(3, 0);
  // The minor is printed as a plain number, so 60 stays "60" and 0 gives "3.0".
  EXPECT_EQ(out.str(), "4.60 3.0");
}

}  // namespace

}  // namespace version_test
}  // namespace
