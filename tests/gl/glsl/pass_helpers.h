#ifndef QEL_TESTS_GL_GLSL_PASS_HELPERS_H
#define QEL_TESTS_GL_GLSL_PASS_HELPERS_H

#include <string>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/module_cache.h"

namespace QelTest {

// A parsed module whose stages are ready for the back end's passes, as the compiler
// driver readies them: each stage with the built-in and the shared declarations copied in
// front of its own statements, resolved, and requiring the target's api.
class PreparedModule {
public:
  explicit PreparedModule(const std::string &source, Qel::GL::GraphicsApi api = Qel::GL::OPENGL);

  Qel::GL::SL::Module &module() { return *module_; }
  // The first stage of the type; std::logic_error when there is none.
  Qel::GL::SL::Stage &stage(Qel::GL::SL::Stage::Type type);
  // Resolves every stage again, as the driver does after a pass.
  void resolve();

private:
  Qel::GL::SL::ModuleCache cache;
  Qel::GL::SL::Module *module_ = nullptr;
};

// The stage as the GLSL formatter writes it.
std::string glsl(const Qel::GL::SL::Stage &stage);
// The text after the header's empty line.
std::string glsl_body(const Qel::GL::SL::Stage &stage);

// glslangValidator's verdict on a stage's text: its exit code and what it printed.
struct GlslangResult {
  int exit_code = -1;
  std::string log;
};
GlslangResult run_glslang(const std::string &text, Qel::GL::SL::Stage::Type type);

}  // namespace QelTest

#endif
