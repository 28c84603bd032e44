#ifndef QEL_GL_BACKENDS_OPENGL_PROGRAM_H
#define QEL_GL_BACKENDS_OPENGL_PROGRAM_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "core/noncopyable.h"
#include "gl/core/program_reflection.h"

namespace Qel::GL {

class GlslModule;
class Module;
class SpirVModule;

// The GL half of a Program: the program object, one shader object per stage slot
// (0 vertex, 1 tessellation control, 2 tessellation evaluation, 3 geometry, 4 fragment,
// 5 compute) and the calls that upload the default uniform block.
class OpenGLProgram: public NonCopyable {
public:
  // One upload of the default block: setter(location, count, bytes at 16 × location).
  struct UniformCall {
    std::uint32_t location = 0;
    std::uint32_t slot = 0;  // the first 16-byte slot of its data in the default block
    std::uint32_t count = 0;
    void (*setter)(std::uint32_t location, std::uint32_t count, const void *data) = nullptr;
  };

  using SpecializationValues = std::map<std::string, int>;

  OpenGLProgram();
  OpenGLProgram(OpenGLProgram &&other) noexcept;
  ~OpenGLProgram() override;

  bool has_stages() const;
  std::uint32_t get_id() const { return id; }
  bool is_linked() const { return linked; }
  const std::vector<UniformCall> &get_uniform_calls() const { return uniform_calls; }

  // Runs the upload calls over the default block's bytes.
  // With stored, only the uniforms whose first slot is marked there; without, every one.
  void upload_uniforms(const void *data, const std::uint8_t *stored = nullptr) const;

  // The setter of a uniform type; null for the types that get no upload call (booleans,
  // doubles, samplers, images).
  using Setter = void (*)(std::uint32_t, std::uint32_t, const void *);
  static Setter get_uniform_setter(DataType type);

protected:
  // Creates and attaches the shader object of a slot.
  std::uint32_t add_stage(unsigned slot);
  void compile_stage(const GlslModule &module, std::uint32_t shader);
  void link(const Module &module);
  void add_glsl_stages(const GlslModule &module, const SpecializationValues &values);
  // One shader per entry point, all loaded from the module's words and specialized with
  // the values of the constants the module still declares.
  void add_spirv_stages(const SpirVModule &module, const SpecializationValues &values);

  void query_uniforms();
  void query_uniform_blocks(const std::vector<ProgramReflection::UniformInfo *> &by_gl_index);
  void query_storage_blocks();
  void query_attributes();
  // Builds the upload calls from the default block and sizes its data.
  void finalize_uniforms();

private:
  ProgramReflection &reflection();
  void bind_blocks(const std::map<std::string, std::int32_t> &bindings);
  void bind_textures(const std::map<std::string, std::int32_t> &bindings);
  void sort_blocks();

  std::uint32_t id = 0;
  std::array<std::uint32_t, 6> stage_shaders{};
  bool linked = false;
  std::vector<UniformCall> uniform_calls;
};

}  // namespace Qel::GL

#endif
