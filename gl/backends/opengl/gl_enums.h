#ifndef QEL_GL_BACKENDS_OPENGL_GL_ENUMS_H
#define QEL_GL_BACKENDS_OPENGL_GL_ENUMS_H

#include "gl/core/blend.h"
#include "gl/core/data_type.h"
#include "gl/core/frame_format.h"
#include "gl/core/predicate.h"
#include "gl/core/primitive_type.h"
#include "gl/core/query_type.h"
#include "gl/core/stencil_test.h"
#include "gl/core/texture_sampling.h"

// The GL enumerants of the renderer's own codes. A code outside its table throws
// std::invalid_argument whose message is the function's name.

namespace Qel::GL {

using GLenumValue = unsigned;

GLenumValue get_gl_filter(TextureFilter);
GLenumValue get_gl_wrap(TextureWrap);
GLenumValue get_gl_blend_equation(BlendEquation);
GLenumValue get_gl_blend_factor(BlendFactor);
GLenumValue get_gl_stencil_op(StencilOp);
GLenumValue get_gl_predicate(Predicate);
GLenumValue get_gl_primitive_type(PrimitiveType);
GLenumValue get_gl_query_type(QueryType);
// Never fails: every point that is neither depth nor stencil is a colour attachment.
GLenumValue get_gl_attachment(FrameAttachment);
// The clear mask of the format's attachments; 0 for none.
GLenumValue get_gl_buffer_bits(const FrameFormat &);

GLenumValue get_gl_type(DataType);
DataType from_gl_type(GLenumValue);
// Requires the extensions a type depends on (non-square and double-precision matrices
// and scalars), each checked once: unsupported_extension.
void require_type(DataType);

}  // namespace Qel::GL

#endif
