#ifndef QEL_GL_CORE_COLOR_H
#define QEL_GL_CORE_COLOR_H

namespace Qel::GL {

// An RGBA colour of four floats, passed by value.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  Color() = default;
  Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  // The colour with r, g and b taken from sRGB to linear; alpha unchanged.
  Color to_linear() const;

  bool operator==(const Color &) const = default;
};

}  // namespace Qel::GL

#endif
