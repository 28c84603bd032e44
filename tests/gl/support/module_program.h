#ifndef QEL_TESTS_GL_SUPPORT_MODULE_PROGRAM_H
#define QEL_TESTS_GL_SUPPORT_MODULE_PROGRAM_H

// Programs of the renderer built from a module's text, with the data of their default
// block, for tests that draw through pipeline states. Header-only like gl_test.h.

#include <algorithm>
#include <memory>
#include <string>
#include "gl/core/module.h"
#include "gl/core/program.h"
#include "gl/core/uniform_block.h"

namespace QelTest {

inline std::unique_ptr<Qel::GL::Program> program_from(const std::string &source) {
  Qel::GL::GlslModule module;
  module.set_source(source);
  return std::make_unique<Qel::GL::Program>(module, Qel::GL::Program::SpecializationValues{});
}

inline const Qel::GL::ProgramReflection::UniformBlockInfo &default_block_of(const Qel::GL::Program &program) {
  const auto &blocks = program.get_reflection().uniform_blocks;
  return *std::find_if(blocks.begin(), blocks.end(), [](const auto &b) { return b.bind_point == -1; });
}

// One triangle over the whole viewport, whose vertices follow from the vertex number
// alone (indices 0, 1, 2 without attributes), in the colour of the uniform "tint".
inline const char *const tinted_triangle =
  "#version 330\n"
  "#pragma QEL stage(vertex)\n"
  "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n"
  "#pragma QEL stage(fragment)\n"
  "uniform vec4 tint;\n"
  "out vec4 color;\n"
  "void main() { color = tint; }\n";

// A program with its default block, the tint stored in it.
struct TintedTriangle {
  std::unique_ptr<Qel::GL::Program> program = program_from(tinted_triangle);
  Qel::GL::UniformBlock defaults{default_block_of(*program)};

  TintedTriangle(float r, float g, float b) { set_tint(r, g, b); }

  void set_tint(float r, float g, float b) {
    const float tint[4] = {r, g, b, 1.0f};
    defaults.store(program->get_uniform_info(Qel::GL::Tag("tint")), 1, tint);
  }
};

}  // namespace QelTest

#endif
