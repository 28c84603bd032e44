#ifndef QEL_TESTS_GL_CORE_TEXTURE_HELPERS_H
#define QEL_TESTS_GL_CORE_TEXTURE_HELPERS_H

#include <cstdint>
#include <vector>
#include "gl/core/texture.h"

namespace QelTest {

// GL's copy of one level (of one face target for cubes), tightly packed, in the storage
// format's components and type. It binds the texture itself, after clearing the
// back end's scratch record.
std::vector<std::uint8_t> read_level(const Qel::GL::Texture &texture, unsigned level, std::uint32_t face_target = 0);

// What a fragment shader reads with texelFetch from texel (0, 0) of a 2D texture, as
// RGBA8 drawn into a one-pixel framebuffer.
std::vector<std::uint8_t> sample_in_shader(const Qel::GL::Texture &texture);

// n bytes counting up from first, wrapping.
std::vector<std::uint8_t> counting_bytes(std::size_t n, std::uint8_t first = 0);

}  // namespace QelTest

#endif
