/*
 * Packs pixel formats and attachment points into the 16-bit FrameAttachment code and unpacks them
 * again. FrameFormat values are built with the comma operator, each step copying the format and
 * changing one attachment.
 */
#include "gl/core/frame_format.h"

#include "gl/except.h"

#include <stdexcept>

namespace Qel::GL {

namespace {

const unsigned depth_point = 62;
const unsigned stencil_point = 63;
// Points 62 and 63 of the 6-bit field are depth and stencil, which leaves 0 to 61 for colour.
const unsigned max_color_point = 61;

bool fits_point(unsigned point, PixelComponents c) {
  if (point == depth_point)
    return c == DEPTH_COMPONENT;
  if (point == stencil_point)
    return c == STENCIL_INDEX;
  return c == RED || c == RG || c == RGB || c == RGBA;
}

}  // namespace

FrameAttachment make_typed_attachment(FrameAttachment a, PixelFormat f) {
  const PixelComponents c = get_components(f);
  if (!fits_point(get_attachment_point(a), c))
    throw std::invalid_argument("make_typed_attachment");
  // Keeps a's point bits and takes the component count. It moves c's bit 5 into the blue-first bit
  // 3 and f's bits 8-11 into the byte field.
  unsigned code = (a & 0xFC00) | (c & 7) | (c & 0x20) >> 2 | ((f >> 8) & 0x0F) << 4;
  if (f & 0x2000)
    code |= 0x100;
  return static_cast<FrameAttachment>(code);
}

FrameAttachment make_indexed_attachment(FrameAttachment a, unsigned i) {
  if (get_attachment_point(a) != 0)
    throw std::invalid_argument("make_indexed_attachment");
  if (i > max_color_point)
    throw std::out_of_range("make_indexed_attachment");
  // E.g. COLOR_ATTACHMENT 0x0014 moved to point 2 becomes 0x0814.
  return static_cast<FrameAttachment>((a & 0x3FF) | i << 10);
}

PixelFormat get_attachment_pixelformat(FrameAttachment a) {
  const unsigned point = get_attachment_point(a);
  // The packing reversed: DEPTH_ATTACHMENT 0xF941 is point 62 and type 4, and its float bit makes
  // that 0x304, FLOAT.
  unsigned components = (a & 7) | (a & 8) << 2;
  if (point == depth_point)
    components = DEPTH_COMPONENT;
  else if (point == stencil_point)
    components = STENCIL_INDEX;
  unsigned type = (a >> 4) & 7;
  if (a & 0x100)
    type |= 0x300;
  return make_pixelformat(static_cast<PixelComponents>(components), static_cast<DataType>(type));
}

FrameFormat::FrameFormat(FrameAttachment a) : count(1), samples(1) { attachments[0] = a; }

FrameFormat FrameFormat::operator,(FrameAttachment a) const {
  if (count >= max_attachments)
    throw invalid_operation("FrameFormat::operator,");
  FrameFormat result = *this;
  result.attachments[result.count++] = a;
  return result;
}

FrameFormat FrameFormat::operator,(PixelFormat f) const {
  FrameFormat result = *this;
  FrameAttachment &a = result.last_attachment();
  a = make_typed_attachment(a, f);
  return result;
}

FrameFormat FrameFormat::operator,(unsigned i) const {
  FrameFormat result = *this;
  FrameAttachment &a = result.last_attachment();
  a = make_indexed_attachment(a, i);
  return result;
}

FrameFormat &FrameFormat::set_samples(unsigned s) {
  samples = s;
  return *this;
}

// Only points are compared, so a differently typed attachment still matches.
int FrameFormat::index(FrameAttachment a) const {
  for (unsigned i = 0; i < count; ++i)
    if (get_attachment_point(attachments[i]) == get_attachment_point(a))
      return i;
  return -1;
}

FrameAttachment &FrameFormat::last_attachment() {
  if (!count)
    throw invalid_operation("FrameFormat::operator,");
  return attachments[count - 1];
}

}  // namespace Qel::GL
