/*
 * Tests SourceMap, which maps source indices to names over a contiguous range starting at a base
 * index, and its rewriting of driver error logs. The first tests grow and merge maps. The log
 * tests run a fixed table through a map where index 0 is <generated> and index 1 is lighting.glsl.
 * One test runs glslangValidator on a real shader to check the translation of its actual output.
 */
#include "gl/glsl/source_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/utils.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/subprocess.h"

namespace {
namespace source_map_test {

namespace {

using Qel::GL::SL::SourceMap;
using Names = std::vector<std::string>;

// Setting 3 after 5 moves the base to 3 and fills the gap at 4 with an empty name. Any index
// without a name, inside or outside the range and up to the largest unsigned, reads as empty.
TEST(SourceMap, GrowsAtTheFrontForALowerIndex) {
  SourceMap map;
  map.set_name(5, "a");
  EXPECT_EQ(map.get_base_index(), 5u);
  EXPECT_EQ(map.get_source_names(), Names({"a"}));
  map.set_name(3, "b");
  EXPECT_EQ(map.get_base_index(), 3u);
  EXPECT_EQ(map.get_source_names(), Names({"b", "", "a"}));
  EXPECT_EQ(map.get_name(3), "b");
  EXPECT_EQ(map.get_name(5), "a");
  for (unsigned unnamed : {0u, 2u, 4u, 6u, 0xFFFFFFFFu})
    EXPECT_EQ(map.get_name(unnamed), "") << unnamed;
}

// Indices 1 and 2 were never named, so they come back empty between 0 and 3.
TEST(SourceMap, GrowsAtTheBackAndReplacesANameGivenAgain) {
  SourceMap map;
  map.set_name(0, "<generated>");
  map.set_name(3, "c.glsl");
  map.set_name(3, "d.glsl");
  EXPECT_EQ(map.get_base_index(), 0u);
  EXPECT_EQ(map.get_source_names(), Names({"<generated>", "", "", "d.glsl"}));
}

struct MergeCase {
  const char *what;
  unsigned base;
  Names names;
  unsigned other_base;
  Names other_names;
  unsigned want_base;
  Names want_names;
};

// In the fourth case the base drops from 3 to 1, and index 3's "c" gives way to "c2". The other
// map's empty index 2 stays empty.
const MergeCase merge_cases[] = {
    {"covers the other's whole range; its empty name overwrites nothing", 0, {"<generated>"}, 1, {"main", ""}, 0,
     {"<generated>", "main", ""}},
    {"an empty name never replaces one", 0, {"<generated>", "main"}, 0, {"", ""}, 0, {"<generated>", "main"}},
    {"a named index replaces the name", 1, {"old"}, 1, {"new"}, 1, {"new"}},
    {"a lower base moves this map's base", 3, {"c"}, 1, {"a", "", "c2", "d"}, 1, {"a", "", "c2", "d"}},
    {"the other map's range inside this one's", 0, {"g", "m", "x"}, 1, {"", "i"}, 0, {"g", "m", "i"}},
};

// Each case builds both maps by naming consecutive indices from their bases, empty names included,
// and then merges other into map.
TEST(SourceMap, MergesNamedIndicesOfAnotherMap) {
  for (const auto &c : merge_cases) {
    SourceMap map;
    SourceMap other;
    for (unsigned i = 0; i < c.names.size(); ++i)
      map.set_name(c.base + i, c.names[i]);
    for (unsigned i = 0; i < c.other_names.size(); ++i)
      other.set_name(c.other_base + i, c.other_names[i]);
    map.merge_from(other);
    EXPECT_EQ(map.get_base_index(), c.want_base) << c.what;
    EXPECT_EQ(map.get_source_names(), c.want_names) << c.what;
  }
}

// The compiler's map: index 0 is its own text, 1 the main source.
SourceMap compiler_map() {
  SourceMap map;
  map.set_name(0, "<generated>");
  map.set_name(1, "lighting.glsl");
  return map;
}

struct LogCase {
  const char *log;
  const char *want;
};

// Two patterns are rewritten, "N(L) : " and "ERROR: N:L: ", and both become "name:L: ". An index
// the map lacks, such as 9 here, gives <unknown>. Lines that match neither pattern, such as
// WARNING lines, pass through unchanged.
const LogCase log_cases[] = {
    {"0(17) : error: undefined variable", "<generated>:17: error: undefined variable\n"},
    {"ERROR: 1:5: 'x' : undeclared identifier", "lighting.glsl:5: 'x' : undeclared identifier\n"},
    {"ERROR: 9:5: something", "<unknown>:5: something\n"},
    {"WARNING: 1:2: something", "WARNING: 1:2: something\n"},
    // A blank line between two messages disappears; each message ends in a line feed.
    {"0(1) : first\n\n1(2) : second\n", "<generated>:1: first\nlighting.glsl:2: second\n"},
    {"", ""},
    {"\n\n", ""},
    // Mesa's own style, "source:line(column): ", matches neither pattern (Mesa 22.3
    // llvmpipe's log for "#version 330\n#line 5 1\nvoid main() { x = 1; }\n").
    {"0:5(15): error: `x' undeclared\n0:5(15): error: value of type int cannot be assigned to variable of type error\n",
     "0:5(15): error: `x' undeclared\n0:5(15): error: value of type int cannot be assigned to variable of type error\n"},
    // A number past 32 bits names no source; its line stays as it is and the log goes on.
    {"ERROR: 4294967296:5: huge index\nERROR: 1:4294967296: huge line\n0(99999999999) : huge line\n0(3) : after",
     "ERROR: 4294967296:5: huge index\nERROR: 1:4294967296: huge line\n0(99999999999) : huge line\n"
     "<generated>:3: after\n"},
    {"ERROR: 4294967295:4294967295: largest", "<unknown>:4294967295: largest\n"},
};

TEST(SourceMap, TranslatesDriverLogs) {
  const SourceMap map = compiler_map();
  for (const auto &c : log_cases)
    EXPECT_EQ(map.translate_errors(c.log), c.want) << c.log;
}

// Runs glslangValidator on a fragment shader and returns what it prints.
std::string glslang_log(const std::string &source) {
  // Writes the shader into a scratch directory and runs the validator at its fixed path. stdout
  // and stderr are joined, so a message on either one is seen.
  QelTest::ScratchDir dir;
  std::string path = dir / "shader.frag";
  QelTest::write_bytes(path, source);
  QelTest::ProgramRun run;
  run.program = "/usr/bin/glslangValidator";
  run.args = {"glslangValidator", path};
  QelTest::ProgramResult result = QelTest::run_program(run);
  return result.out + result.err;
}

TEST(SourceMap, NamesTheSourcesOfARealGlslangLog) {
  // "#line 5 1" puts the next line at line 5 of source 1, where x is undeclared.
  std::string log = glslang_log("#version 330\n#line 5 1\nvoid main() { x = 1; }\n");
  const std::string prefix = "ERROR: 1:5: ";
  ASSERT_NE(log.find(prefix + "'x' : undeclared identifier"), std::string::npos) << log;

  std::string want;
  // The expected text rewrites only lines that start with the prefix and ends every line with a
  // line feed. Any other line glslangValidator prints must therefore survive unchanged.
  for (const std::string &line : Qel::split(log, '\n'))
    want += (line.compare(0, prefix.size(), prefix) == 0 ? "lighting.glsl:5: " + line.substr(prefix.size()) : line) + "\n";
  std::string translated = compiler_map().translate_errors(log);
  EXPECT_EQ(translated, want);
  // The leading line feed requires the error line to have at least one line before it.
  EXPECT_NE(translated.find("\nlighting.glsl:5: 'x' : undeclared identifier"), std::string::npos) << translated;
}

}  // namespace

}  // namespace source_map_test
}  // namespace
