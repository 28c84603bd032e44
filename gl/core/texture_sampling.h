#ifndef QEL_GL_CORE_TEXTURE_SAMPLING_H
#define QEL_GL_CORE_TEXTURE_SAMPLING_H

#include "strings/lexical.h"

#include <cstdint>

namespace Qel::GL {

// How a sampler filters texels; the mipmap forms suit minification only.
enum TextureFilter : std::uint32_t {
  NEAREST = 0,
  LINEAR = 1,
  NEAREST_MIPMAP_NEAREST = 2,
  NEAREST_MIPMAP_LINEAR = 3,
  LINEAR_MIPMAP_NEAREST = 4,
  LINEAR_MIPMAP_LINEAR = 5,
};

// How a sampler treats coordinates outside 0 to 1.
enum TextureWrap : std::uint32_t {
  REPEAT = 0,
  CLAMP_TO_EDGE = 1,
  CLAMP_TO_BORDER = 2,
  MIRRORED_REPEAT = 3,
};

void operator>>(const LexicalBuffer &buffer, TextureFilter &filter);
void operator>>(const LexicalBuffer &buffer, TextureWrap &wrap);

}  // namespace Qel::GL

#endif
