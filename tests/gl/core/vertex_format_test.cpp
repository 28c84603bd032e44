/*
 * Text names of vertex attributes are parsed into packed codes, those codes are retyped and
 * reindexed, and VertexFormat is built from them with the comma operator and queried for stride,
 * offsets and equality. Each code is a plain unsigned value whose bit fields hold the semantic,
 * the component type and the count, so every check compares against a hand-made code. The format
 * tests depend on the order of the comma operands: an attribute is added, then a following
 * DataType retypes it and a following unsigned indexes it. Parse failures throw lexical_error, and
 * operator misuse throws invalid_operation or invalid_argument.
 */
#include "gl/core/vertex_format.h"

#include "gl/except.h"
#include "strings/lexical.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace vertex_format_test {

using namespace Qel::GL;

namespace {

// Every text goes through lexical_cast, so a refused text surfaces as Qel::lexical_error rather
// than an exception of the attribute code.
VertexAttribute parse(const std::string &text) { return Qel::lexical_cast<VertexAttribute>(text); }

// Codes by hand: semantic << 10 | float 0x100 | signed 0x80 | bytes << 4 | integer 8 | count.
struct AcceptedCase {
  const char *text;
  unsigned code;
};

// A worked row: COLOR4_UBYTE is semantic 1 << 10 = 0x400, plus 1 byte << 4 = 0x10, plus count 4,
// giving 0x0414 with neither float nor signed set. TEXCOORD2_1 is semantic 7 << 10 = 0x1C00 plus
// float 0x100, signed 0x80, 4 bytes << 4 and count 2, giving 0x1DC2.
const AcceptedCase accepted_cases[] = {
    {"VERTEX3", 0x01C3},
    {"COLOR4_UBYTE", 0x0414},
    {"TEXCOORD2_USHORT", 0x1822},
    {"TEXCOORD2_1", 0x1DC2},
    {"GENERIC_I4_INT", 0x28CC},
    {"GROUP4", 0x10CC},
    {"NORMAL3_BYTE", 0x0893},
    {"TEXCOORD2_USHORT_1", 0x1C22},
    {"TEXCOORD2_1_USHORT", 0x1C22},  // parts apply in order; these two commute
    {"TEXCOORD1_3", 0x25C1},         // semantic 9
    {"GENERIC1_52", 0xF9C1},         // semantic 62, the padding one
    {"COLOR4_U", 0x0414},            // UBYTE
    {"COLOR4_UI", 0x0444},           // UINT
    {"COLOR4_S", 0x04A4},            // SHORT
    {"COLOR4_US", 0x0424},           // USHORT
    {"COLOR3_B", 0x0493},            // BYTE
    {"COLOR3_F", 0x05C3},            // FLOAT
    {"COLOR3_I", 0x04C3},            // INT, and no integer flag this late
    {"VERTEX2", 0x01C2},
    {"VERTEX4_FLOAT", 0x01C4},
    {"TANGENT3", 0x0DC3},
    {"WEIGHT1_UBYTE", 0x1411},
    {"GROUP2_USHORT", 0x102A},
    {"GROUP_I1", 0x10C9},  // GROUP is integer already
    {"PADDING3", 0xF813},
    {"PADDING1_FLOAT", 0xF9C1},
    {"GENERIC3_0", 0x29C3},
    {"GENERIC4_UBYTE_7", 0x4414},  // semantic 17
    {"TEXCOORD4_INT_UBYTE", 0x1814},
};

TEST(VertexAttribute, AcceptedTextsGiveTheirCodes) {
  for (const AcceptedCase &c : accepted_cases)
    EXPECT_EQ(parse(c.text), c.code) << c.text;
  // The semantic is the code shifted down by 10. TEXCOORD1_3 gives 0x25C1 >> 10 = 9, which is
  // TEXCOORD's base 6 plus index 3.
  EXPECT_EQ(get_attribute_semantic(parse("TEXCOORD1_3")), 9u);
  EXPECT_EQ(get_attribute_semantic(parse("GENERIC1_52")), PADDING_SEMANTIC);
}

// The refused texts cover counts a semantic cannot take, indexes past the highest for TEXCOORD or
// GENERIC, float types on integer attributes, stray or doubled separators, lowercase, surrounding
// spaces, leading zeros, huge or negative indexes and unknown type names.
const char *const rejected_texts[] = {
    "VERTEX1",          "COLOR2",           "NORMAL4",         "TEXCOORD5",        "VERTEX",
    "TEXCOORD1_4",      "TEXCOORD1_1_1",    "GENERIC1_53",     "GENERIC_I2_FLOAT", "VERTEX3_",
    "VERTEX3X",         "COLOR4_UBYTES",    "",                "vertex3",          "VERTEX33",
    "VERTEX0",          "GROUP4_FLOAT",     "GROUP4_F",        "VERTEX3__FLOAT",   "VERTEX3_1",
    "WEIGHT2_0001",     "PADDING1_1",       "TEXCOORD2_99999999999999999999", "COLOR4_UBYTE_",
    "COLOR4_X",         "COLOR4_1X",        "GENERIC_I",       "GENERIC_X2",       "_VERTEX3",
    "VERTEX3 ",         "COLOR4_INTS",      "GENERIC1_5_",     "TEXCOORD2_-1",     "NORMAL3_DOUBLE",
    // Integers without an integer type would keep GENERIC's float components.
    "GENERIC_I2",       "GENERIC_I4",       "TEXCOORD_I2",     "GENERIC_I2_3",
};

TEST(VertexAttribute, RejectedTextsNameTheWholeText) {
  for (const char *text : rejected_texts) {
    try {
      parse(text);
      ADD_FAILURE() << text;
    } catch (const Qel::lexical_error &e) {
      // The message quotes the whole text, not only the part that failed.
      EXPECT_EQ(e.what(), "conversion of '" + std::string(text) + "' to VertexAttribute");
    }
  }
}

TEST(VertexAttribute, TypingReplacesSizeSignAndFloat) {
  // HALF_FLOAT keeps float and signed, changes the size to 2 bytes and keeps count 3: 0x100 | 0x80
  // | 0x20 | 3 = 0x01A3.
  EXPECT_EQ(make_typed_attribute(VERTEX3, HALF_FLOAT), 0x01A3);  // 0x100 | 0x80 | 2 << 4 | 3
  // GROUP4 is 0x10CC. Retyping to UNSIGNED_BYTE keeps semantic 4 (0x1000), the integer flag 8 and
  // count 4, clears float and signed and sets size 1 (0x10), giving 0x101C.
  EXPECT_EQ(make_typed_attribute(GROUP4, UNSIGNED_BYTE), 0x101C);
  EXPECT_EQ(get_component_type(parse("COLOR4_S")), SHORT);
  EXPECT_EQ(get_component_type(VERTEX3), FLOAT);
  EXPECT_EQ(get_component_type(make_typed_attribute(VERTEX3, HALF_FLOAT)), HALF_FLOAT);
  EXPECT_TRUE(is_integer_attribute(GROUP1));
  EXPECT_FALSE(is_integer_attribute(WEIGHT1));
}

TEST(VertexAttribute, TypingRefusesTypesAnAttributeCannotHold) {
  // Each pair is refused with invalid_argument: vector, matrix, sampler, double and bool types;
  // float types on the integer GROUP; and a DataType value that is none of the named ones.
  const std::pair<VertexAttribute, DataType> bad[] = {
      {VERTEX3, FLOAT_VEC2}, {GROUP4, FLOAT},     {GROUP1, HALF_FLOAT}, {VERTEX3, DOUBLE},
      {COLOR4, BOOL},        {VERTEX2, FLOAT_MAT2}, {TEXCOORD2, SAMPLER_2D}, {VERTEX3, static_cast<DataType>(0x003)},
  };
  for (const auto &[attribute, type] : bad) {
    try {
      make_typed_attribute(attribute, type);
      ADD_FAILURE() << std::hex << attribute << " " << type;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "make_typed_attribute");
    }
  }
}

TEST(VertexAttribute, IndexingMovesTheSemantic) {
  // Indexing adds to the base semantic. TEXCOORD is 6 + 3 = 9, GENERIC is 10 + 52 = 62, and
  // RAW_ATTRIBUTE starts at 0, so index 5 gives 5 << 10 = 0x1400.
  EXPECT_EQ(make_indexed_attribute(TEXCOORD2, 3), 0x25C2);        // 9 << 10
  EXPECT_EQ(make_indexed_attribute(GENERIC4, 52), 0xF9C4);        // 62 << 10
  EXPECT_EQ(make_indexed_attribute(RAW_ATTRIBUTE4, 5), 0x15C4);   // 5 << 10
  EXPECT_EQ(make_indexed_attribute(RAW_ATTRIBUTE4, 0), 0x01C4);
  // The upper bounds are TEXCOORD 3, GENERIC 52 and RAW_ATTRIBUTE 62. An index of 0xFFFFFFFF must
  // be refused rather than wrap into a small semantic.
  EXPECT_THROW(make_indexed_attribute(TEXCOORD2, 4), std::out_of_range);
  EXPECT_THROW(make_indexed_attribute(GENERIC1, 53), std::out_of_range);
  EXPECT_THROW(make_indexed_attribute(RAW_ATTRIBUTE4, 63), std::out_of_range);
  EXPECT_THROW(make_indexed_attribute(GENERIC1, 0xFFFFFFFFu), std::out_of_range);
  try {
    make_indexed_attribute(VERTEX3, 1);
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "make_indexed_attribute");
  }
  // An attribute that already has an index counts as a different attribute and cannot be indexed
  // again.
  EXPECT_THROW(make_indexed_attribute(make_indexed_attribute(TEXCOORD1, 1), 1), std::invalid_argument);
}

TEST(VertexFormat, StrideSumsEveryAttribute) {
  // 3 * 4 + 4 * 1
  EXPECT_EQ((VertexFormat(VERTEX3), COLOR4, UNSIGNED_BYTE).stride(), 16u);
  // 2 * 4 + 2 * 2
  EXPECT_EQ((VertexFormat(VERTEX2), TEXCOORD2, UNSIGNED_SHORT).stride(), 12u);
  // 3 * 4 + 3 (padding counts) + 4 * 4
  EXPECT_EQ((VertexFormat(VERTEX3), PADDING3, GROUP4).stride(), 31u);
  // An empty format has stride 0.
  EXPECT_EQ(VertexFormat().stride(), 0u);
}

TEST(VertexFormat, CommaFormsEqualTheTextForms) {
  // UNSIGNED_BYTE retypes COLOR4, UNSIGNED_SHORT retypes TEXCOORD2, and 1u then indexes that same
  // TEXCOORD2.
  const VertexFormat typed = (VertexFormat(VERTEX3), COLOR4, UNSIGNED_BYTE, TEXCOORD2, UNSIGNED_SHORT, 1u);
  const std::vector<VertexAttribute> want = {parse("VERTEX3"), parse("COLOR4_UBYTE"), parse("TEXCOORD2_USHORT_1")};
  EXPECT_EQ(std::vector<VertexAttribute>(typed.begin(), typed.end()), want);
  EXPECT_EQ(typed.size(), 3u);
}

TEST(VertexFormat, OffsetFindsTheSemanticWithEnoughComponentsOfTheSameType) {
  // offset looks for the first attribute with the asked semantic and answers with its byte offset,
  // or -1. That attribute must have the same component type and at least as many components. Here
  // TEXCOORD3 serves a request for TEXCOORD2.
  const VertexFormat with_texcoord3 = (VertexFormat(VERTEX3), NORMAL3, TEXCOORD3);
  EXPECT_EQ(with_texcoord3.offset(TEXCOORD2), 24);  // after 12 + 12 bytes
  EXPECT_EQ(with_texcoord3.offset(VERTEX3), 0);
  EXPECT_EQ(with_texcoord3.offset(NORMAL3), 12);
  EXPECT_EQ(with_texcoord3.offset(COLOR4), -1);
  EXPECT_EQ((VertexFormat(VERTEX3), TEXCOORD1).offset(TEXCOORD2), -1);
  EXPECT_EQ((VertexFormat(VERTEX3), TEXCOORD2, UNSIGNED_SHORT).offset(TEXCOORD2), -1);
  // The integer flag is not compared; the first attribute of a semantic decides.
  const VertexFormat generic = (VertexFormat(static_cast<VertexAttribute>(GENERIC2 | 8)), GENERIC4);
  EXPECT_EQ(generic.offset(GENERIC2), 0);
  // GENERIC3 needs three components. The first GENERIC has two, and it alone decides, so GENERIC4
  // later in the format is never used.
  EXPECT_EQ(generic.offset(GENERIC3), -1);
  for (VertexAttribute a : {VERTEX2, COLOR4, TEXCOORD1, PADDING1, RAW_ATTRIBUTE4})
    EXPECT_EQ(VertexFormat().offset(a), -1) << std::hex << a;
}

TEST(VertexFormat, EqualityComparesTheAttributesInUse) {
  const VertexFormat one(VERTEX3);
  const VertexFormat two = (VertexFormat(VERTEX3), NORMAL3);
  EXPECT_NE(one, two);
  EXPECT_EQ(one, VertexFormat(VERTEX3));
  EXPECT_EQ(two, (VertexFormat(VERTEX3), NORMAL3));
  EXPECT_NE(two, (VertexFormat(VERTEX3), TANGENT3));
  EXPECT_EQ(VertexFormat(), VertexFormat());
  // A code left behind by a retyped copy never counts.
  VertexFormat retyped = (VertexFormat(VERTEX3), COLOR4);
  // The comma on a copy retypes its last attribute in place. Equality must ignore the code that
  // the retype replaced.
  retyped = (retyped, UNSIGNED_BYTE);
  EXPECT_EQ(retyped, (VertexFormat(VERTEX3), COLOR4, UNSIGNED_BYTE));
}

TEST(VertexFormat, OperatorsRefuseASixteenthOrAMissingAttribute) {
  VertexFormat full;
  // Fifteen GENERIC1 attributes with indexes 0 to 14 fill the format.
  for (unsigned i = 0; i < 15; ++i)
    full = (full, GENERIC1, i);
  ASSERT_EQ(full.size(), 15u);
  const VertexFormat before = full;
  try {
    (void)(full, VERTEX3);
    ADD_FAILURE();
  } catch (const invalid_operation &e) {
    EXPECT_STREQ(e.what(), "VertexFormat::operator,");
  }
  // After the refused sixteenth attribute, the format is left exactly as it was.
  EXPECT_EQ(full, before);
  // A type or an index with no attribute before it has nothing to apply to.
  EXPECT_THROW((void)(VertexFormat(), FLOAT), invalid_operation);
  EXPECT_THROW((void)(VertexFormat(), 1u), invalid_operation);
  const VertexFormat group(GROUP4);
  // Retyping GROUP4 to FLOAT fails inside make_typed_attribute, and the format keeps its original
  // GROUP4.
  EXPECT_THROW((void)(group, FLOAT), std::invalid_argument);
  EXPECT_EQ(*group.begin(), GROUP4);
}

}  // namespace

}  // namespace vertex_format_test
}  // namespace
