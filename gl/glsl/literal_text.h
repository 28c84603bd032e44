#ifndef QEL_GL_GLSL_LITERAL_TEXT_H
#define QEL_GL_GLSL_LITERAL_TEXT_H

#include <cstdint>
#include <string>

namespace Qel::GL::SL {

// The texts that passes give the literals they make. Each reads back, in GLSL and in the
// compiler, as exactly the value it was made from.

// The lowest int has no literal of its own: its magnitude does not fit an int.
std::string int_literal_text(std::int32_t value);
std::string uint_literal_text(std::uint32_t value);
// The shortest decimal text that reads back as the same float, always with a point or
// an exponent; false for infinities and NaN, which have none.
bool float_literal_text(float value, std::string &text);

}  // namespace Qel::GL::SL

#endif
