/*
 * Loads a SPIR-V module into the program. It makes one shader object per entry point and feeds
 * them all the same words in a single binary upload. It then specializes each shader by its entry
 * point's name, using the constants the caller gave values for, and finally links the program.
 * Shader objects come from add_stage, so the program's slot numbering applies. An empty module, or
 * a stage number above 5, throws before the binary upload.
 */
#include <stdexcept>
#include <vector>
#include "gl/backends/opengl/extensions.h"
#include "gl/backends/opengl/program.h"
#include "gl/core/spirv_module.h"
#include "gl/except.h"

namespace Qel::GL {

void OpenGLProgram::add_spirv_stages(const SpirVModule &module, const SpecializationValues &values) {
  static const RequireOnce check_spirv{ARB_gl_spirv};
  static const RequireOnce check_binary{ARB_ES2_compatibility};
  const std::vector<SpirVModule::EntryPoint> &entry_points = module.get_entry_points();
  if (entry_points.empty())
    throw std::invalid_argument("OpenGLProgram::add_spirv_stages");
  std::vector<GLuint> shaders;
  for (const SpirVModule::EntryPoint &entry : entry_points) {
    if (entry.stage > 5)
      throw invalid_operation("OpenGLProgram::add_spirv_stages");
    shaders.push_back(add_stage(entry.stage));
  }
  const std::vector<std::uint32_t> &code = module.get_code();
  // code holds 32-bit words, so the byte length is the word count times 4; 100 words give 400
  // bytes.
  glShaderBinary(static_cast<GLsizei>(shaders.size()), shaders.data(), GL_SHADER_BINARY_FORMAT_SPIR_V_ARB,
                 code.data(), static_cast<GLsizei>(code.size() * 4));

  std::vector<GLuint> constant_ids;
  std::vector<GLuint> constant_values;
  // Only constants that have a value in values are passed, and names in values that the module
  // lacks are ignored. The id and value vectors grow together, so index i of one matches index i
  // of the other.
  for (const SpirVModule::Constant &constant : module.get_spec_constants()) {
    auto value = values.find(constant.name);
    if (value == values.end())
      continue;
    constant_ids.push_back(static_cast<GLuint>(constant.constant_id));
    constant_values.push_back(static_cast<GLuint>(value->second));
  }
  // Each stage by its own entry point's name, so that hand-written modules whose entry
  // points differ in name load too.
  for (std::size_t i = 0; i < shaders.size(); ++i)
    glSpecializeShader(shaders[i], entry_points[i].name.c_str(), static_cast<GLuint>(constant_ids.size()),
                       constant_ids.data(), constant_values.data());
  link(module);
}

}  // namespace Qel::GL
