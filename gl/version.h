#ifndef QEL_GL_VERSION_H
#define QEL_GL_VERSION_H

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

namespace Qel::GL {

// Which graphics API a device drives or a shader targets. A plain code, so that values
// outside the known ones can reach the functions that reject them.
using GraphicsApi = std::uint32_t;

inline constexpr GraphicsApi OPENGL = 0;
inline constexpr GraphicsApi OPENGL_ES = 1;
// The API that consumes SPIR-V modules.
inline constexpr GraphicsApi VULKAN = 2;

// An API or shading-language version. The minor number is the whole number written after
// the dot: OpenGL 4.6 is (4, 6), GLSL 4.60 is (4, 60), GLSL ES 3.00 is (3, 0). Versions
// compare major first, then minor, both as numbers (4.10 is after 4.6).
struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;

  Version() = default;
  // Each number is cut to 16 bits.
  Version(unsigned major_number, unsigned minor_number);
  // Reads "major.minor" as a driver writes it: empty pieces between dots are skipped and
  // pieces after the second are ignored ("4.6.0 NVIDIA" cut at its blank reads 4.6); a
  // lone major number gives minor 0. A piece that is no unsigned 32-bit decimal number,
  // or a text without any piece, throws Qel::lexical_error.
  explicit Version(const std::string &text);

  auto operator<=>(const Version &) const = default;
};

// Writes "major.minor" with both numbers in decimal: 4.60, 3.0.
std::ostream &operator<<(std::ostream &out, const Version &version);

}  // namespace Qel::GL

#endif
