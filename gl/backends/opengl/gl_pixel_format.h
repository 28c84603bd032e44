#ifndef QEL_GL_BACKENDS_OPENGL_GL_PIXEL_FORMAT_H
#define QEL_GL_BACKENDS_OPENGL_GL_PIXEL_FORMAT_H

#include "gl/backends/opengl/gl_enums.h"
#include "gl/core/pixel_format.h"

// The GL side of pixel formats: what GL stores, how uploads describe it, and the swizzle
// through which GL keeps layouts it has no internal format for.

namespace Qel::GL {

// RGB_TO_BGR for BGR and BGRA, R_TO_LUMINANCE for LUMINANCE, RG_TO_LUMINANCE_ALPHA for
// LUMINANCE_ALPHA; NO_SWIZZLE for every other code.
ComponentSwizzle get_required_swizzle(PixelComponents);
// The red, green, blue and alpha sources of a swizzle.
const GLenumValue *get_gl_swizzle(ComponentSwizzle);
// The pixel-data format of uploads; only stored components (no BGR or luminance):
// std::invalid_argument "get_gl_components".
GLenumValue get_gl_components(PixelComponents);
// The sized internal format; std::invalid_argument "get_gl_pixelformat" for a format
// GL does not store.
GLenumValue get_gl_pixelformat(PixelFormat);
// Requires, in order, each extension the stored format needs (unsupported_extension);
// std::invalid_argument "require_pixelformat" for a format GL does not store.
void require_pixelformat(PixelFormat);

}  // namespace Qel::GL

#endif
