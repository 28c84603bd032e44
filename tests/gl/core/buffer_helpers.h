#ifndef QEL_TESTS_GL_CORE_BUFFER_HELPERS_H
#define QEL_TESTS_GL_CORE_BUFFER_HELPERS_H

#include <cstdint>
#include <vector>
#include "gl/core/buffer.h"

namespace QelTest {

// GL's own copy of the whole buffer, read with glGetBufferSubData through a binding point
// the back end leaves alone.
std::vector<std::uint8_t> read_buffer(const Qel::GL::Buffer &buffer);

}  // namespace QelTest

#endif
