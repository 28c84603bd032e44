/*
 * Maps pixel-component and pixel-format codes to GL's upload formats, sized internal formats and
 * texture swizzles. It also requires the extensions each sized format depends on. Layouts GL has
 * no format for, such as BGR and luminance, are served by storing a layout GL has and reading it
 * through a swizzle row, which get_required_swizzle selects.
 */
#include "gl/backends/opengl/gl_pixel_format.h"

#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include "gl/backends/opengl/extensions.h"

namespace Qel::GL {

namespace {

// Rows are indexed by ComponentSwizzle code, so their order must follow that enumeration. Each row
// gives the sources for red, green, blue and alpha; e.g. R_TO_LUMINANCE reads red into all three
// colour channels and forces alpha to one.
const GLenumValue swizzles[][4] = {
  {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},  // NO_SWIZZLE
  {GL_RED, GL_RED, GL_RED, GL_ONE},       // R_TO_LUMINANCE
  {GL_RED, GL_RED, GL_RED, GL_GREEN},     // RG_TO_LUMINANCE_ALPHA
  {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA},  // RGB_TO_BGR
  {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},    // RGBA_TO_RGB
};

}  // namespace

ComponentSwizzle get_required_swizzle(PixelComponents components) {
  switch (components) {
  // BGRA shares the BGR row: swapping blue and red leaves alpha where it is.
  case BGR:
  case BGRA: return RGB_TO_BGR;
  case LUMINANCE: return R_TO_LUMINANCE;
  case LUMINANCE_ALPHA: return RG_TO_LUMINANCE_ALPHA;
  default: return NO_SWIZZLE;
  }
}

// The code must be one of the five rows' codes; the four returned values live in static storage.
const GLenumValue *get_gl_swizzle(ComponentSwizzle swizzle) {
  return swizzles[swizzle];
}

GLenumValue get_gl_components(PixelComponents components) {
  switch (components) {
  case RED: return GL_RED;
  case RG: return GL_RG;
  case RGB: return GL_RGB;
  case RGBA: return GL_RGBA;
  case DEPTH_COMPONENT: return GL_DEPTH_COMPONENT;
  case STENCIL_INDEX: return GL_STENCIL_INDEX;
  default: throw std::invalid_argument("get_gl_components");
  }
}

GLenumValue get_gl_pixelformat(PixelFormat format) {
  switch (format) {
  case STENCIL_INDEX8: return GL_STENCIL_INDEX8;
  case R16F: return GL_R16F;
  case RG16F: return GL_RG16F;
  case RGB16F: return GL_RGB16F;
  case RGBA16F: return GL_RGBA16F;
  case R32F: return GL_R32F;
  case RG32F: return GL_RG32F;
  case RGB32F: return GL_RGB32F;
  case RGBA32F: return GL_RGBA32F;
  case DEPTH_COMPONENT32F: return GL_DEPTH_COMPONENT32F;
  case R8: return GL_R8;
  case RG8: return GL_RG8;
  case RGB8: return GL_RGB8;
  case RGBA8: return GL_RGBA8;
  case DEPTH_COMPONENT16: return GL_DEPTH_COMPONENT16;
  case DEPTH_COMPONENT24: return GL_DEPTH_COMPONENT24;
  case DEPTH_COMPONENT32: return GL_DEPTH_COMPONENT32;
  case SRGB8: return GL_SRGB8;
  case SRGB8_ALPHA8: return GL_SRGB8_ALPHA8;
  default: throw std::invalid_argument("get_gl_pixelformat");
  }
}

// Each requirement has a guard of its own, so that one that passed is not tested again
// at its place and one that failed is.
void require_pixelformat(PixelFormat format) {
  switch (format) {
  case STENCIL_INDEX8: {
    static const RequireOnce stencil8{OES_texture_stencil8};
    break;
  }
  // Two-channel float formats need both the two-channel and the float extension, so an unsupported
  // ARB_texture_rg is reported before any float check.
  case R16F:
  case RG16F:
  case R32F:
  case RG32F: {
    static const RequireOnce rg{ARB_texture_rg};
    static const RequireOnce float_rg{ARB_texture_float};
    break;
  }
  case RGB16F:
  case RGBA16F:
  case RGB32F:
  case RGBA32F: {
    static const RequireOnce float_rgb{ARB_texture_float};
    break;
  }
  case DEPTH_COMPONENT32F: {
    static const RequireOnce depth_float{ARB_depth_buffer_float};
    break;
  }
  case R8:
  case RG8: {
    // This guard is separate from the float case's, so ARB_texture_rg is checked again here the
    // first time an 8-bit two-channel format is required.
    static const RequireOnce rg{ARB_texture_rg};
    break;
  }
  case RGB8:
  case RGBA8: {
    static const RequireOnce sized{OES_required_internalformat};
    break;
  }
  case DEPTH_COMPONENT16:
  case DEPTH_COMPONENT24:
  // Sized depth formats need depth textures first, then sized internal formats.
  case DEPTH_COMPONENT32: {
    static const RequireOnce depth{ARB_depth_texture};
    static const RequireOnce sized{OES_required_internalformat};
    break;
  }
  case SRGB8:
  case SRGB8_ALPHA8: {
    static const RequireOnce srgb{EXT_texture_sRGB};
    break;
  }
  default:
    throw std::invalid_argument("require_pixelformat");
  }
}

}  // namespace Qel::GL
