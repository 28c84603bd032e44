#ifndef QEL_TESTS_GL_SUPPORT_MODULE_REFLECTION_H
#define QEL_TESTS_GL_SUPPORT_MODULE_REFLECTION_H

// What a module declares, read back from the reflection of its SPIR-V as one line per
// declaration, so that a test compares a module's interface with a table of lines.

#include <set>
#include <string>
#include "gl/core/spirv_module.h"

namespace QelTest {

// The SPIR-V of a module's text for the newest Vulkan target.
Qel::GL::SpirVModule compile_to_spirv(const std::string &source, const std::string &name = "<reflection>");

// A type by its GLSL name; "type <code>" for one the table lacks.
std::string type_name(std::uint32_t type);

// "Name { member: type; ... }", nested structures written out.
std::string describe(const Qel::GL::SpirVModule::Structure &structure);

// One line per block, sampler, push-constant block and vertex input of the module:
// "set 2 block Name { ... }", "push_constant block Name { ... }", "set 0 sampler2D name",
// "location 0 in vec4 vertex".
std::set<std::string> declarations(const Qel::GL::SpirVModule &module);

// The fragment stage's outputs, "location 0 out vec4 frag_color".
std::set<std::string> fragment_outputs(const Qel::GL::SpirVModule &module);

// The stages by name ("vertex", "geometry", "fragment"), and for a geometry stage its
// primitives: "geometry in triangles", "geometry out triangle_strip 18".
std::set<std::string> stages(const Qel::GL::SpirVModule &module);

// The specialisation constants, "bool use_fog = 0".
std::set<std::string> constants(const Qel::GL::SpirVModule &module);

// The lines one to a line, for a readable failure.
std::string listed(const std::set<std::string> &lines);

}  // namespace QelTest

#endif
