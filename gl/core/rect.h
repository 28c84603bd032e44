#ifndef QEL_GL_CORE_RECT_H
#define QEL_GL_CORE_RECT_H

#include <cstdint>

namespace Qel::GL {

// A rectangle of a framebuffer in pixels from the lower left corner. The default, with
// all-ones extents, reaches past every edge: the whole framebuffer.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0xFFFFFFFF;
  std::uint32_t height = 0xFFFFFFFF;

  bool operator==(const Rect &) const = default;
};

}  // namespace Qel::GL

#endif
