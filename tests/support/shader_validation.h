#ifndef QEL_TESTS_SUPPORT_SHADER_VALIDATION_H
#define QEL_TESTS_SUPPORT_SHADER_VALIDATION_H

#include <map>
#include <string>
#include <vector>

namespace QelTest {

// glslangValidator over many files of one directory, a few processes for all of them: the
// files it refuses, named as given, each with its "ERROR:" lines in the order it wrote
// them. The configuration file (see glslang_config) sets its limits.
std::map<std::string, std::string> glslang_refusals(const std::string &dir, const std::vector<std::string> &files,
                                                    const std::string &config);

}  // namespace QelTest

#endif
