#ifndef QEL_TESTS_DEMOSCENE_REFERENCE_HELPERS_H
#define QEL_TESTS_DEMOSCENE_REFERENCE_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace QelTest {

// Standard output of a Python reference script of this folder run with the arguments; a
// failing script fails the test.
std::string demo_reference_output(const std::string &script, const std::vector<std::string> &args);

// The bytes of a line of hexadecimal digits.
std::vector<std::uint8_t> hex_bytes(const std::string &hex);

}  // namespace QelTest

#endif
