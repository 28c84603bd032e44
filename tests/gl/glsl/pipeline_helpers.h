#ifndef QEL_TESTS_GL_GLSL_PIPELINE_HELPERS_H
#define QEL_TESTS_GL_GLSL_PIPELINE_HELPERS_H

#include <list>
#include <map>
#include <string>

#include "gl/glsl/features.h"
#include "gl/glsl/module.h"
#include "gl/glsl/module_cache.h"

namespace QelTest {

// A parsed source taken through the compiler's generation and validation steps in the
// driver's order: each stage generated (declarations copied in, resolved, interfaces
// generated, layouts defaulted, arrays sized), constant ids assigned over the module and
// the locations that explicit ones imply filled in, then each stage validated and the
// global interfaces checked.
class PipelineRun {
public:
  explicit PipelineRun(const std::string &source,
                       const Qel::GL::SL::Features &features = Qel::GL::SL::Features::latest(Qel::GL::OPENGL));

  // The generation steps, the constant ids and the implied locations.
  PipelineRun &generate();
  // Every validator over every stage; generate() must have run.
  PipelineRun &validate();

  Qel::GL::SL::Module &module() { return *module_; }
  // The first stage of the type; std::logic_error when there is none.
  Qel::GL::SL::Stage &stage(Qel::GL::SL::Stage::Type type);
  // The DumpTree text, without colours, of the statements after the copied declarations.
  std::string own_dump(Qel::GL::SL::Stage::Type type);
  // Every stage's diagnostics in the driver's order, one "name:line: message" line each.
  std::string diagnostics();

private:
  void generate(Qel::GL::SL::Stage &stage);

  Qel::GL::SL::Features features;
  Qel::GL::SL::ModuleCache cache;
  Qel::GL::SL::Module *module_;
  std::map<const Qel::GL::SL::Stage *, std::list<Qel::RefPtr<Qel::GL::SL::Statement>>::iterator> last_copied;
};

// Generates and validates the source and gives its diagnostic lines.
std::string diagnose(const std::string &source,
                     const Qel::GL::SL::Features &features = Qel::GL::SL::Features::latest(Qel::GL::OPENGL));

}  // namespace QelTest

#endif
