#ifndef QEL_GL_MATERIALS_VALUE_CONVERSION_H
#define QEL_GL_MATERIALS_VALUE_CONVERSION_H

#include "gl/core/data_type.h"

#include <vector>

namespace Qel::GL {

constexpr bool is_boolean(DataType type) { return type & 0x400; }

// Converts count elements of one type to another component by component, as a block
// member of the target type reads them: ints, unsigned ints and floats by value, booleans
// as 4 bytes holding 0 or 1. Components the source lacks are zero; those it has beyond
// the target's are dropped. The result replaces the contents of out.
void convert_elements(DataType from, const void *values, DataType to, unsigned count, std::vector<unsigned char> &out);

}  // namespace Qel::GL

#endif
