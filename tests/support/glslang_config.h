#ifndef QEL_TESTS_SUPPORT_GLSLANG_CONFIG_H
#define QEL_TESTS_SUPPORT_GLSLANG_CONFIG_H

#include <string>

namespace QelTest {

// glslangValidator's default limits with the device's texture units, so that bindings
// folded into the device's range pass: a configuration file it takes among its inputs.
std::string glslang_config(unsigned texture_units);

}  // namespace QelTest

#endif
