/*
 * Checks the packed codes of frame attachments, where an attachment point, a pixel layout and
 * flags share one unsigned value, and the comma-operator lists of FrameFormat built from them.
 * make_typed_attachment replaces the layout under the point and get_attachment_pixelformat reads
 * it back, while make_indexed_attachment moves a colour attachment to another point. FrameFormat
 * holds up to seven attachments with a sample count, and index finds one by its point.
 */
#include "gl/core/frame_format.h"

#include "gl/except.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {
namespace frame_format_test {

using namespace Qel::GL;

namespace {

// Codes by hand: point << 10 | bytes << 4 | count, 0x100 for floats, 0x8 for blue first.
struct TypedCase {
  FrameAttachment attachment;
  PixelFormat format;
  // Worked from the layout above: RGBA16F is 0x100 for floats, 2 bytes as 0x20 and 4 channels, so
  // 0x0124.
  unsigned code;
  // What get_attachment_pixelformat gives back for code, which differs from format where the code
  // drops a flag.
  PixelFormat read_back;
};

// The depth codes carry point 62 (0xF941 >> 10) and the stencil code point 63 (0xFC11 >> 10);
// colour attachment 0 is point 0.
const TypedCase typed_cases[] = {
    {COLOR_ATTACHMENT, RGBA8, 0x0014, RGBA8},
    {COLOR_ATTACHMENT, RGBA16F, 0x0124, RGBA16F},
    {COLOR_ATTACHMENT, R32F, 0x0141, R32F},
    {COLOR_ATTACHMENT, RG8, 0x0012, RG8},
    {COLOR_ATTACHMENT, RGB16F, 0x0123, RGB16F},
    // Neither the sRGB flag nor the sign is kept.
    {COLOR_ATTACHMENT, SRGB8_ALPHA8, 0x0014, RGBA8},
    {COLOR_ATTACHMENT, static_cast<PixelFormat>(0x5102), 0x0012, RG8},
    {DEPTH_ATTACHMENT, DEPTH_COMPONENT32F, 0xF941, DEPTH_COMPONENT32F},
    {DEPTH_ATTACHMENT, DEPTH_COMPONENT16, 0xF821, DEPTH_COMPONENT16},
    {DEPTH_ATTACHMENT, DEPTH_COMPONENT24, 0xF831, DEPTH_COMPONENT24},
    {STENCIL_ATTACHMENT, STENCIL_INDEX8, 0xFC11, STENCIL_INDEX8},
    // The point stays where it was.
    {static_cast<FrameAttachment>(0x0C14), RGBA32F, 0x0D44, RGBA32F},
};

TEST(FrameAttachment, TypingReplacesTheFormatAndReadsBack) {
  for (const TypedCase &c : typed_cases) {
    const FrameAttachment typed = make_typed_attachment(c.attachment, c.format);
    EXPECT_EQ(typed, c.code) << std::hex << c.attachment << " " << c.format;
    EXPECT_EQ(get_attachment_pixelformat(typed), c.read_back) << std::hex << c.code;
  }
  // Untyped attachments read back as a default layout for their point.
  EXPECT_EQ(get_attachment_pixelformat(COLOR_ATTACHMENT), RGBA8);
  EXPECT_EQ(get_attachment_pixelformat(DEPTH_ATTACHMENT), DEPTH_COMPONENT32F);
  EXPECT_EQ(get_attachment_pixelformat(STENCIL_ATTACHMENT), STENCIL_INDEX8);
}

// Depth formats at the colour point, colour at depth or stencil, stencil at depth, blue-first
// formats and luminance formats are all refused.
TEST(FrameAttachment, TypingRefusesFormatsThePointCannotHold) {
  const std::pair<FrameAttachment, PixelFormat> bad[] = {
      {DEPTH_ATTACHMENT, RGBA8},         {COLOR_ATTACHMENT, BGRA8},        {COLOR_ATTACHMENT, BGR8},
      {COLOR_ATTACHMENT, LUMINANCE8},    {COLOR_ATTACHMENT, DEPTH_COMPONENT16}, {STENCIL_ATTACHMENT, R8},
      {DEPTH_ATTACHMENT, STENCIL_INDEX8}, {COLOR_ATTACHMENT, LUMINANCE8_ALPHA8},
  };
  for (const auto &[attachment, format] : bad) {
    try {
      make_typed_attachment(attachment, format);
      ADD_FAILURE() << std::hex << attachment << " " << format;
    } catch (const std::invalid_argument &e) {
      // The message is the function's name only, not the pair refused.
      EXPECT_STREQ(e.what(), "make_typed_attachment");
    }
  }
}

TEST(FrameAttachment, IndexingMovesColourAttachmentsOnly) {
  EXPECT_EQ(make_indexed_attachment(COLOR_ATTACHMENT, 61), 0xF414);  // 61 << 10 | 0x14
  // Indexing keeps the layout bits and sets only the point, which get_attachment_point reads back
  // as 3.
  EXPECT_EQ(get_attachment_point(make_indexed_attachment(COLOR_ATTACHMENT, 3)), 3u);
  try {
    // 62 is the depth point in the codes above, and is refused as out of range.
    make_indexed_attachment(COLOR_ATTACHMENT, 62);
    ADD_FAILURE();
  } catch (const std::out_of_range &e) {
    EXPECT_STREQ(e.what(), "make_indexed_attachment");
  }
  try {
    // Only colour attachments are indexed; depth is refused as an invalid argument rather than out
    // of range.
    make_indexed_attachment(DEPTH_ATTACHMENT, 1);
    ADD_FAILURE();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "make_indexed_attachment");
  }
  // An attachment already at point 1 is refused too, so indexing starts from colour attachment 0.
  EXPECT_THROW(make_indexed_attachment(make_indexed_attachment(COLOR_ATTACHMENT, 1), 2), std::invalid_argument);
}

TEST(FrameFormat, CommaListBuildsAttachmentsInOrder) {
  // In a comma list a pixel format types the attachment before it and a bare unsigned re-indexes
  // it, so RGBA16F turns the colour attachment into 0x0124 while DEPTH_ATTACHMENT stays untyped.
  FrameFormat format = (FrameFormat(COLOR_ATTACHMENT), RGBA16F, DEPTH_ATTACHMENT, DEPTH_COMPONENT32F);
  EXPECT_EQ(format.size(), 2u);
  // A format built from an attachment has 1 sample, while a default-constructed one has 0.
  EXPECT_EQ(format.get_samples(), 1u);
  EXPECT_EQ(std::vector<FrameAttachment>(format.begin(), format.end()),
            (std::vector<FrameAttachment>{static_cast<FrameAttachment>(0x0124), DEPTH_ATTACHMENT}));
  EXPECT_EQ(format.set_samples(4).get_samples(), 4u);

  // The unsigned 1 moves the second colour attachment to point 1 before RG16F types it.
  const FrameFormat second = (FrameFormat(COLOR_ATTACHMENT), COLOR_ATTACHMENT, 1u, RG16F);
  EXPECT_EQ(get_attachment_point(*(second.end() - 1)), 1u);
  EXPECT_EQ(get_attachment_pixelformat(*(second.end() - 1)), RG16F);

  const FrameFormat empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.get_samples(), 0u);
}

TEST(FrameFormat, IndexFindsAnAttachmentByPoint) {
  const FrameFormat format = (FrameFormat(COLOR_ATTACHMENT), RGBA16F, COLOR_ATTACHMENT, 2u, DEPTH_ATTACHMENT);
  EXPECT_EQ(format.index(COLOR_ATTACHMENT), 0);
  EXPECT_EQ(format.index(make_indexed_attachment(COLOR_ATTACHMENT, 2)), 1);
  // index compares points only, so a depth attachment typed DEPTH_COMPONENT16 still finds the
  // untyped one at position 2; a missing point gives -1.
  EXPECT_EQ(format.index(make_typed_attachment(DEPTH_ATTACHMENT, DEPTH_COMPONENT16)), 2);
  EXPECT_EQ(format.index(STENCIL_ATTACHMENT), -1);
  EXPECT_EQ(FrameFormat().index(COLOR_ATTACHMENT), -1);
}

TEST(FrameFormat, OperatorsRefuseAnEighthOrAMissingAttachment) {
  FrameFormat full(COLOR_ATTACHMENT);
  for (unsigned i = 1; i < 7; ++i)
    full = (full, COLOR_ATTACHMENT, i);
  ASSERT_EQ(full.size(), 7u);
  const FrameFormat before = full;
  try {
    (void)(full, DEPTH_ATTACHMENT);
    ADD_FAILURE();
  } catch (const invalid_operation &e) {
    EXPECT_STREQ(e.what(), "FrameFormat::operator,");
  }
  // The refused eighth attachment leaves the format holding its seven.
  EXPECT_EQ(full, before);
  // A format or an index with no attachment before it to apply to is refused.
  EXPECT_THROW((void)(FrameFormat(), RGBA8), invalid_operation);
  EXPECT_THROW((void)(FrameFormat(), 1u), invalid_operation);
  // A refused format leaves the operand as it was.
  const FrameFormat depth(DEPTH_ATTACHMENT);
  // The refusal comes as invalid_argument, as from make_typed_attachment, rather than
  // invalid_operation.
  EXPECT_THROW((void)(depth, RGBA8), std::invalid_argument);
  EXPECT_EQ(*depth.begin(), DEPTH_ATTACHMENT);
}

}  // namespace

}  // namespace frame_format_test
}  // namespace
