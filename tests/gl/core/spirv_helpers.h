#ifndef QEL_TESTS_GL_CORE_SPIRV_HELPERS_H
#define QEL_TESTS_GL_CORE_SPIRV_HELPERS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "gl/core/spirv_module.h"

namespace QelTest {

// A fixture that tests/fixtures/make-spirv.py made from tests/fixtures/spirv/<name>.*.
std::unique_ptr<Qel::GL::SpirVModule> load_fixture(const std::string &name);
std::unique_ptr<Qel::GL::SpirVModule> load_words(const std::vector<std::uint32_t> &words);

// What spirv-val says of the code for the environment (OpenGL 4.5 unless given); empty
// when it passes.
std::string validation_errors(const Qel::GL::SpirVModule &module, const char *environment = "opengl4.5");
// The code as spirv-dis writes it, ids named after their OpName where they have one.
std::string disassemble(const Qel::GL::SpirVModule &module);

}  // namespace QelTest

#endif
