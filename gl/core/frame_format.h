#ifndef QEL_GL_CORE_FRAME_FORMAT_H
#define QEL_GL_CORE_FRAME_FORMAT_H

#include "gl/core/pixel_format.h"

#include <cstdint>

namespace Qel::GL {

// One attachment of a render target with the layout of its texture, in 16 bits:
//   bits 0-2    number of components
//   bit 3       blue-first order
//   bits 4-7    bytes per component
//   bit 8       floating point
//   bits 10-15  attachment point: 0-61 colour attachment of that number, 62 depth, 63 stencil
// The named attachments carry a default format.
enum FrameAttachment : std::uint16_t {
  COLOR_ATTACHMENT = 0x0014,    // colour 0, RGBA8
  DEPTH_ATTACHMENT = 0xF941,    // DEPTH_COMPONENT32F
  STENCIL_ATTACHMENT = 0xFC11,  // STENCIL_INDEX8
};

// The attachment at a's point with the layout of f; the signed and sRGB flags of f are not
// kept. std::invalid_argument "make_typed_attachment" when f does not fit the point: depth
// takes DEPTH_COMPONENT, stencil STENCIL_INDEX, colour RED, RG, RGB or RGBA.
FrameAttachment make_typed_attachment(FrameAttachment a, PixelFormat f);
// a moved to colour point i. std::invalid_argument "make_indexed_attachment" when a is not at
// colour point 0, std::out_of_range "make_indexed_attachment" when i is above 61.
FrameAttachment make_indexed_attachment(FrameAttachment a, unsigned i);
// The (never sRGB) pixel format an attachment stands for.
PixelFormat get_attachment_pixelformat(FrameAttachment a);

inline unsigned get_attachment_point(FrameAttachment a) { return a >> 10; }

// What a render target consists of: up to seven attachments and a sample count, written as a
// comma list, for example
//   (FrameFormat(COLOR_ATTACHMENT), RGBA16F, DEPTH_ATTACHMENT, DEPTH_COMPONENT32F)
// Samples 0 and 1 both mean a single-sampled target.
class FrameFormat {
public:
  static constexpr unsigned max_attachments = 7;

  FrameFormat() = default;
  // One attachment, one sample.
  FrameFormat(FrameAttachment a);

  // Copies with a appended, the last attachment retyped, or the last attachment moved to
  // colour point i. Qel::GL::invalid_operation "FrameFormat::operator," when seven are there
  // already, or when there is no last attachment.
  FrameFormat operator,(FrameAttachment a) const;
  FrameFormat operator,(PixelFormat f) const;
  FrameFormat operator,(unsigned i) const;

  FrameFormat &set_samples(unsigned s);

  // Position of the first attachment at the same point as a, or -1.
  int index(FrameAttachment a) const;

  unsigned size() const { return count; }
  bool empty() const { return count == 0; }
  unsigned get_samples() const { return samples; }
  const FrameAttachment *begin() const { return attachments; }
  const FrameAttachment *end() const { return attachments + count; }

  bool operator==(const FrameFormat &) const = default;

private:
  FrameAttachment &last_attachment();

  std::uint8_t count = 0;
  std::uint8_t samples = 0;
  FrameAttachment attachments[max_attachments] = {};
};

}  // namespace Qel::GL

#endif
