/*
 * Checks Tag, a 32-bit id computed as the FNV-1a hash of a name's bytes, with 0 for no name. A Tag
 * built from a std::string hashes every byte, including embedded zeros. One built from a char
 * pointer stops at the first zero, and a null pointer gives 0. Equality and ordering use only the
 * id, and the text form prints the id as an unsigned decimal inside Tag(...), which key_error's
 * message wraps in turn.
 */
#include "gl/core/tag.h"

#include "core/except.h"
#include "strings/format.h"
#include "strings/lexical.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {
namespace tag_test {

using Qel::GL::Tag;

namespace {

// Expected ids from a Python FNV-1a over the same bytes:
//   h = 0x811C9DC5; for b in data: h = ((h ^ b) * 16777619) & 0xFFFFFFFF; 0 for no bytes
struct TagCase {
  std::string bytes;
  std::uint32_t id;
};

const TagCase tag_cases[] = {
    {"a", 0xE40C292C},
    {"ab", 0x4D2505CA},
    {"diffuse", 0x546E2A3D},
    {"basic_material.diffuse", 0xDE11E3EF},
    {"light_sources[0].position", 0xEEAA0929},
    {"\x80\xff", 0xD1390020},  // bytes above 0x7F count as unsigned
    {std::string("ab\0cd", 5), 0x5170BA79},
    {"", 0},
};

TEST(Tag, IsTheFnv1aOfTheNameOr0) {
  for (const TagCase &c : tag_cases)
    EXPECT_EQ(Tag(c.bytes).id, c.id) << c.bytes;
  EXPECT_EQ(Tag().id, 0u);
  EXPECT_EQ(Tag(static_cast<const char *>(nullptr)).id, 0u);
  EXPECT_EQ(Tag("").id, 0u);
  EXPECT_EQ(Tag("\x80\xff").id, 0xD1390020u);
}

TEST(Tag, ThePointerFormStopsAtTheFirstZero) {
  const char bytes[] = "ab\0cd";
  EXPECT_EQ(Tag(bytes).id, 0x4D2505CAu);  // "ab"
  // The string form hashes all five bytes, so it differs from the hash of "ab".
  EXPECT_NE(Tag(std::string(bytes, 5)), Tag(bytes));
}

TEST(Tag, ComparesAndOrdersById) {
  EXPECT_EQ(Tag("diffuse"), Tag(std::string("diffuse")));
  EXPECT_NE(Tag("a"), Tag("b"));
  // 0x4D2505CA < 0xE40C292C
  EXPECT_LT(Tag("ab"), Tag("a"));
  EXPECT_FALSE(Tag("a") < Tag("ab"));
  std::map<Tag, int> sorted{{Tag("a"), 1}, {Tag("ab"), 2}};
  // Ordered by id, "ab" comes first.
  EXPECT_EQ(sorted.begin()->second, 2);
}

TEST(Tag, TextShowsTheIdUnsigned) {
  Tag high;
  high.id = 0x80000000;
  // 0x80000000 prints as 2147483648, not as a negative number.
  EXPECT_EQ(to_text(high), "Tag(2147483648)");
  EXPECT_EQ(to_text(Tag("a")), "Tag(3826002220)");
  EXPECT_EQ(to_text(Tag()), "Tag(0)");
  EXPECT_EQ(Qel::lexical_cast<std::string>(high), "Tag(2147483648)");
  EXPECT_EQ(Qel::format("[%s]", Tag("ab")), "[Tag(1294271946)]");
}

TEST(Tag, MissingKeysNameTheTag) {
  Tag key;
  key.id = 42;
  EXPECT_STREQ(Qel::key_error(key).what(), "Qel::GL::Tag(Tag(42))");
}

}  // namespace

}  // namespace tag_test
}  // namespace
